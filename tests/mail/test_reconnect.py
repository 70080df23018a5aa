"""Staying in touch with a server that goes away: the watch tries again with
a backoff (its cap lowered to 2 s here), tells the page its connection state,
and once the server is back syncs what arrived and watches on; a server down
from the start is synced once it is up; a refused login is not retried; a
second folder's mail arrives through the STATUS round."""

import json
import time

import pytest

import mailgen
from dovecot import Dovecot, append
from test_watch import wait_unsolicited
from withheld import dovecot_without


@pytest.fixture
def quick(core, tmp_path):
    """The Core with a backoff cap of 2 s and a STATUS round every second."""
    settings = tmp_path / "plugin" / "settings"
    settings.mkdir(exist_ok=True)
    (settings / "core.json").write_text(json.dumps({"backoff_cap": 2, "status_interval": 1}))
    return core


def watch(core, server):
    reply = core.request("watch", {"name": "test", "password": server.password,
                                   "folder": "INBOX"})
    assert reply["ok"], reply
    return reply["result"]


def states(core, want, timeout=20):
    """The connection states the Core tells until `want`."""
    seen = []
    deadline = time.monotonic() + timeout
    while not seen or seen[-1]["state"] != want:
        seen.append(wait_unsolicited(core, "connection", deadline - time.monotonic())["result"])
    return seen


def pending(core, operation):
    """The answers of `operation` the Core has sent so far, in order."""
    while True:
        message = core.from_core.receiveMessage()
        if message is None:
            break
        core.unsolicited.append((message[0], json.loads(message[1])))
    found = [entry[1]["result"] for entry in core.unsolicited if entry[0] == operation.encode()]
    core.unsolicited[:] = [entry for entry in core.unsolicited
                           if entry[0] != operation.encode()]
    return found


def test_a_watch_outlives_a_server_restart(quick, server):
    core = quick
    assert core.call("account_set", server.account())["ok"]
    assert watch(core, server) == {"watching": "INBOX"}
    assert states(core, "online")[-1]["last_sync"] > time.time() - 60
    server.stop()
    dropped = states(core, "connecting")[-1]
    assert dropped["next_try"] > time.time() - 1 and dropped["error"]
    time.sleep(8)
    # While it is down the waits stay at the cap: a try every 2 s at most.
    tries = [dropped["next_try"]] + [
        state["next_try"] for state in pending(core, "connection")]
    assert len(tries) >= 4 and max(b - a for a, b in zip(tries, tries[1:])) < 2.5, tries
    server.start()
    assert states(core, "online")
    imap = server.client()
    uid = append(imap, "INBOX", b"Subject: after the restart\r\n\r\nx\r\n")
    imap.logout()
    news = wait_unsolicited(core, "new_mail", 15)["result"]
    assert news["folder"] == "INBOX" and news["notify"] is True
    assert [m["uid"] for m in news["messages"]] == [uid]


def test_a_server_down_at_start_is_synced_once_it_is_up(quick):
    core = quick
    with Dovecot() as server:
        server.fill(mailgen.mailbox(20, seed=3))
        assert core.call("account_set", server.account())["ok"]
        assert watch(core, server) == {"watching": "INBOX", "connection": "connecting"}
        assert states(core, "connecting")[-1]["last_sync"] is None
        server.start()
        assert states(core, "online")[-1]["last_sync"]
        folders = core.call("list_folders", {"name": "test"})["result"]
        stored = sum(f["messages"] for f in folders)
        assert stored == 20 and core.call("count_messages")["result"] == 20


def test_try_now_cuts_the_wait_short(core, tmp_path):
    # The default backoff: without "Try now" the third try would be 2 to 4 s away.
    with Dovecot() as server:
        server.fill(mailgen.mailbox(5, seed=3))
        assert core.call("account_set", server.account())["ok"]
        watch(core, server)
        for _ in range(2):
            states(core, "connecting")
            core.unsolicited.clear()
        server.start()
        started = time.monotonic()
        reply = core.call("connection_try", {"name": "test"})
        assert reply["ok"] and reply["result"]["state"] == "connecting"
        states(core, "online")
        assert time.monotonic() - started < 2


def test_a_refused_login_is_not_retried(quick, server):
    core = quick
    assert core.call("account_set", server.account())["ok"]
    # The page's way: the Core holds the password, the watch carries none.
    assert core.call("account_unlock", {"name": "test", "password": server.password})["ok"]
    assert core.request("watch", {"name": "test", "folder": "INBOX"})["ok"]
    states(core, "online")
    # The password changes on the server; the watch's next login is refused.
    server.password = "changed"
    server._write_config()
    server.stop()
    server.start()
    offline = states(core, "offline")[-1]
    assert "Authentication failed" in offline["error"]
    ended = wait_unsolicited(core, "watch_ended")["result"]
    assert ended["folder"] == "INBOX"
    wait_unsolicited(core, "auth_needed")
    time.sleep(3)
    assert pending(core, "connection") == []


def test_a_watch_cut_off_mid_sync_keeps_the_last_good_state_and_completes(quick, server,
                                                                         relay):
    core = quick
    assert core.call("account_set", server.account())["ok"]
    assert core.request("sync", {"name": "test", "password": server.password})["ok"]
    before = core.request("count_messages", {"folder": "INBOX"})["result"]
    imap = server.client()
    for n in range(20):
        append(imap, "INBOX", b"Subject: later %d\r\n\r\n%s\r\n" % (n, b"x" * 2000))
    imap.logout()
    # Every connection is cut at the first of the new messages.
    cut = relay(server.imap_port, after=b"BODYSTRUCTURE")
    assert core.call("account_set", server.account(security="none", port=cut.port))["ok"]
    assert watch(core, server)["connection"] == "connecting"
    states(core, "connecting")
    assert core.request("count_messages", {"folder": "INBOX"})["result"] == before
    cut.after = None  # the next try goes through
    states(core, "online")
    assert core.request("count_messages", {"folder": "INBOX"})["result"] == before + 20


@pytest.mark.parametrize("notify", [True, False], ids=["notify", "status-round"])
def test_mail_delivered_to_another_folder_reaches_the_store(core, tmp_path, notify):
    # With NOTIFY the server tells at once: no STATUS round would come in time.
    settings = tmp_path / "plugin" / "settings"
    settings.mkdir(exist_ok=True)
    (settings / "core.json").write_text(json.dumps({"status_interval": 3600 if notify else 1}))
    with dovecot_without(() if notify else ("NOTIFY",)) as server:
        assert core.call("account_set", server.account())["ok"]
        watch(core, server)
        imap = server.client()
        uid = append(imap, "Archive", b"Subject: filed away\r\n\r\nx\r\n")
        imap.logout()
        news = wait_unsolicited(core, "new_mail", 15)["result"]
        assert (news["folder"], news["new"], news["notify"]) == ("Archive", 1, False)
        assert [m["uid"] for m in news["messages"]] == [uid]
        rows = core.request("list_messages", {"folder": "Archive", "limit": 1000})["result"]
        assert uid in [row["uid"] for row in rows]
        # The watched folder is still watched.
        imap = server.client()
        append(imap, "INBOX", b"Subject: and one more\r\n\r\nx\r\n")
        imap.logout()
        assert wait_unsolicited(core, "new_mail", 15)["result"]["folder"] == "INBOX"
