"""The Core's sessions on a private Dovecot: the capabilities it reads after
login, flags set to what the server already holds, the folder tree LIST gives,
and LOGOUT at the end of every session."""

import os
import re
import time

import gevent
import pytest

from conftest import MESSAGES  # noqa: F401
from test_sync import all_rows, sync


@pytest.fixture
def synced(core, server):
    assert core.call("account_set", server.account())["ok"]
    sync(core, server)
    return core


def test_capabilities_after_login_are_the_servers_list(server):
    from zennocore.imap import ImapClient

    def login():
        client = ImapClient(server.host, server.imaps_port, "tls", server.ca_file).connect()
        before = set(client.capabilities)
        client.login(server.user, server.password)
        after = set(client.capabilities)
        client.logout()
        return before, after

    before, after = gevent.spawn(login).get(timeout=30)
    assert {"IMAP4REV1", "AUTH=PLAIN"} <= before
    # Logged in, Dovecot names what it offers then; the CAPABILITY command's
    # completion text ("Capability completed (0.001 + 0.000 secs).") is no list.
    assert {"IMAP4REV1", "IDLE", "NAMESPACE", "UIDPLUS", "MOVE"} <= after
    assert not [word for word in after if not re.fullmatch(r"[A-Z0-9=+.\-]+", word)], after


def server_flags(server, uid, change=None):
    imap = server.client()
    imap.select("INBOX")
    if change:
        imap.uid("STORE", str(uid), *change)
    _, data = imap.uid("FETCH", str(uid), "(FLAGS)")
    imap.logout()
    return data[0].decode()


@pytest.mark.parametrize("ask, change", [
    ({"seen": True}, ("+FLAGS", "(\\Seen)")),
    ({"flagged": False, "seen": False}, ("-FLAGS", "(\\Seen \\Flagged)")),
])
def test_a_flag_the_server_already_has_is_set_on_a_stale_store(synced, server, ask, change):
    # Read on another device before the next sync: the store still says otherwise.
    core = synced
    row = next(r for r in all_rows(core, "INBOX") if r["seen"] != ask.get("seen", r["seen"]))
    server_flags(server, row["uid"], change)
    reply = core.request("set_flags", dict(ask, id=row["id"], password=server.password))
    assert reply["ok"], reply
    for key, value in ask.items():
        assert reply["result"][key] is value
    stored = core.call("get_message", {"id": row["id"]})["result"]
    assert all(stored[key] is value for key, value in ask.items())


def test_a_message_gone_from_the_server_is_still_told(synced, server):
    core = synced
    row = all_rows(core, "INBOX")[0]
    server_flags(server, row["uid"], ("+FLAGS", "(\\Deleted)"))
    imap = server.client()
    imap.select("INBOX")
    imap.expunge()
    imap.logout()
    reply = core.request("set_flags", {"id": row["id"], "password": server.password,
                                       "seen": True})
    assert reply == {"ok": False, "error": "the message is no longer on the server"}


def test_folders_come_with_their_place_in_the_tree(synced):
    folders = {f["name"]: f for f in synced.call("list_folders")["result"]}
    assert {name: (f["parent"], f["display_name"], f["selectable"], f["special_use"])
            for name, f in folders.items()} == {
        "INBOX": (None, "INBOX", True, None),
        "Archive": (None, "Archive", True, None),
        "Sent": (None, "Sent", True, "\\Sent"),
        # Dovecot lists the parent of Lists/Announce as one that cannot be opened
        "Lists": (None, "Lists", False, None),
        "Lists/Announce": ("Lists", "Announce", True, None),
    }
    assert folders["Lists"]["messages"] == 0 and folders["Lists/Announce"]["messages"] > 0


def test_every_session_ends_with_logout(core, server):
    assert core.call("account_set", server.account())["ok"]
    assert core.request("account_test", {"password": server.password})["ok"]
    sync(core, server, folders=["INBOX"])
    assert core.request("watch", {"password": server.password, "folder": "INBOX"})["ok"]
    # a held session given up when the account's settings change
    assert core.call("account_set", server.account())["ok"]
    sync(core, server, folders=["INBOX"])
    core.disconnect()

    def ends():
        """How each IMAP session of the server ended, as its log says."""
        with open(os.path.join(server.root, "dovecot.log"), errors="replace") as log:
            return re.findall(r"imap\(.*Disconnected: ([^,\n]*?)(?: in=|\n)", log.read())

    deadline = time.monotonic() + 10
    while len(ends()) < 4 and time.monotonic() < deadline:
        time.sleep(0.1)
    # account_test, the first session, the watch's and the second session
    assert ends() == ["Logged out"] * 4
