"""Reading with the server gone: what was read opens again from the store,
attachments with it once they were opened; what was not read says it needs
the server. And the first message opened after the server dropped the held
session opens on a fresh one."""

import json
import time

import apsw
import pytest

from conftest import MESSAGES


def synced_rows(core, server):
    assert core.call("account_set", server.account())["ok"]
    assert core.request("sync", {"name": "test", "password": server.password})["ok"]
    rows = core.call("list_messages", {"folder": "INBOX", "limit": 1000})["result"]
    assert rows
    return rows


def open_message(core, server, message_id):
    return core.request("open_message", {"id": message_id, "password": server.password})


def test_a_message_read_opens_with_the_server_down(core, server):
    rows = synced_rows(core, server)
    with_files = [row for row in rows if row["attachments"]]
    plain = next(row for row in rows if row not in with_files)
    assert with_files
    first = open_message(core, server, with_files[0]["id"])["result"]
    part = first["attachments"][0]["part"]
    assert not first["attachments"][0]["kept"]
    opened = core.request("open_attachment", {"id": with_files[0]["id"], "part": part,
                                              "password": server.password})
    assert opened["ok"], opened
    with open(opened["result"]["path"], "rb") as handle:
        attachment = handle.read()
    assert open_message(core, server, plain["id"])["ok"]
    server.stop()

    again = open_message(core, server, with_files[0]["id"])
    assert again["ok"], again
    assert again["result"]["body"] == first["body"]
    assert again["result"]["attachments"][0]["kept"] is True
    reopened = core.request("open_attachment", {"id": with_files[0]["id"], "part": part})
    with open(reopened["result"]["path"], "rb") as handle:
        assert handle.read() == attachment
    assert open_message(core, server, plain["id"])["ok"]
    # Never read: it needs the server.
    unread = next(row for row in rows if row["id"] not in (plain["id"], with_files[0]["id"]))
    reply = open_message(core, server, unread["id"])
    assert not reply["ok"] and "cannot be reached" in reply["error"], reply
    assert core.call("count_messages")["result"] == MESSAGES


@pytest.mark.parametrize("seen_before_use", [True, False], ids=["checked", "retried"])
def test_the_first_message_opened_after_a_drop_opens(core, server, monkeypatch,
                                                     seen_before_use):
    from zennocore import session
    if not seen_before_use:
        # The closed socket goes unnoticed: the read fails and runs again.
        monkeypatch.setattr(session, "_readable", lambda client: False)
    rows = synced_rows(core, server)
    # The held session's server goes away and comes back.
    server.stop()
    server.start()
    reply = open_message(core, server, rows[0]["id"])
    assert reply["ok"], reply
    assert reply["result"]["body"]["type"]


def test_kept_bodies_stay_within_their_limit(core, server, tmp_path):
    settings = tmp_path / "plugin" / "settings"
    settings.mkdir()
    limit = 1200
    (settings / "core.json").write_text(json.dumps({"kept_limit": limit}))
    rows = synced_rows(core, server)
    texts = [row for row in rows if not row["attachments"]][:10]
    sizes = []
    for row in texts:
        reply = open_message(core, server, row["id"])
        sizes.append(reply["result"]["body"]["size"])
    assert sum(sizes) > limit
    server.stop()
    opens = [open_message(core, server, row["id"])["ok"] for row in texts]
    # The newest reads are kept, the oldest were dropped for them.
    assert opens[-1] and not opens[0], opens
    assert opens == sorted(opens), opens
    assert sum(size for size, kept in zip(sizes, opens) if kept) <= limit


def test_a_watch_fetches_the_newest_texts_ahead(core, server, tmp_path):
    settings = tmp_path / "plugin" / "settings"
    settings.mkdir()
    # Every generated message counts as recent.
    (settings / "core.json").write_text(json.dumps({"prefetch_days": 100000}))
    assert core.call("account_set", server.account())["ok"]
    assert core.request("watch", {"name": "test", "password": server.password,
                                  "folder": "INBOX"})["ok"]
    store = apsw.Connection(str(tmp_path / "plugin" / "mail.db"),
                            flags=apsw.SQLITE_OPEN_READONLY)
    deadline = time.monotonic() + 30
    last = None
    while time.monotonic() < deadline:
        # Every message has a part kept, and no more parts come.
        kept, parts = store.cursor().execute(
            "SELECT count(DISTINCT message), count(*) FROM kept_parts").fetchall()[0]
        if kept == MESSAGES and parts == last:
            break
        last = parts
        time.sleep(0.5)
    store.close()
    assert kept == MESSAGES, kept
    server.stop()
    rows = core.request("list_messages", {"limit": 1000})["result"]
    for row in rows:
        reply = open_message(core, server, row["id"])
        assert reply["ok"] and reply["result"]["body"]["type"].startswith("text/"), reply
