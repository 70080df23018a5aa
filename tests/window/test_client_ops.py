"""The Core's operations for the mail window: search, unread counts per
folder, and attachments saved or written for opening."""

import os
import stat

import pytest

from conftest import HOSTILE_NAME, fixture_messages
from dovecot import append


def ok(reply):
    assert reply["ok"], reply
    return reply["result"]


def message_with(core, subject):
    rows = ok(core.call("search", {"query": subject}))
    return next(r for r in rows if r["subject"] == subject)


@pytest.mark.parametrize("query, subjects", [
    ("espresso", ["Espresso machine"]),
    ("ESPR", ["Espresso machine"]),                # a prefix, any case
    ("zoe cafe", ["Espresso machine"]),            # the sender's name, diacritics folded
    ("zoe@cafe.example", ["Espresso machine"]),    # an address's words
    ("quarterly ann", ["Quarterly numbers"]),      # sender and subject together
    ("espresso quarterly", []),                    # every word must match
    ('"* OR x NEAR(', []),                         # query syntax stays text
    ("   ", []),
])
@pytest.mark.parametrize("fts5", [True, False], ids=["fts5", "like"])
def test_search_over_sender_and_subject(synced, monkeypatch, fts5, query, subjects):
    if not fts5:
        # As on an SQLite built without FTS5.
        from zennocore import client_ops
        monkeypatch.setattr(client_ops.ClientOperations, "_has_fts5", lambda self, store: False)
    rows = ok(synced.call("search", {"query": query}))
    assert sorted(r["subject"] for r in rows) == subjects


def test_search_follows_the_store_and_orders_newest_first(synced, server):
    imap = server.client()
    append(imap, "INBOX", b"From: x@example.org\r\nSubject: espresso beans\r\n"
           b"Date: Wed, 04 Mar 2026 09:00:00 +0000\r\n\r\nx\r\n")
    assert ok(synced.call("sync", {"name": "test", "password": server.password}))["new"] == 1
    rows = ok(synced.call("search", {"query": "espresso"}))
    assert [r["subject"] for r in rows] == ["espresso beans", "Espresso machine"]
    assert set(rows[0]) >= {"id", "from_addr", "date", "size", "seen", "flagged", "attachments"}
    # A message expunged on the server goes from the results with its row.
    imap.select("INBOX")
    typ, data = imap.uid("SEARCH", None, "SUBJECT", "beans")
    imap.uid("STORE", data[0].decode(), "+FLAGS", "(\\Deleted)")
    imap.expunge()
    imap.logout()
    ok(synced.call("sync", {"name": "test", "password": server.password}))
    assert [r["subject"] for r in ok(synced.call("search", {"query": "espresso"}))] == [
        "Espresso machine"]
    assert ok(synced.call("search", {"query": "espresso", "folder": "Archive"})) == []


def test_unread_counts_per_folder(synced, server):
    counts = ok(synced.call("unread_counts", {"name": "test"}))
    folders = {f["name"]: f["unseen"] for f in ok(synced.call("list_folders", {"name": "test"}))}
    assert counts["folders"] == folders and counts["total"] == sum(folders.values())
    quarterly = message_with(synced, "Quarterly numbers")
    ok(synced.call("set_flags", {"id": quarterly["id"], "password": server.password,
                                 "seen": True}))
    after = ok(synced.call("unread_counts", {}))
    assert after["folders"]["INBOX"] == counts["folders"]["INBOX"] - 1
    assert synced.call("unread_counts", {"name": "nobody"}) == {
        "ok": False, "error": "no account nobody"}


def test_attachment_saved_where_asked_and_opened_from_a_private_folder(synced, server, tmp_path):
    _, blob = fixture_messages()
    row = message_with(synced, "Quarterly numbers")
    part = row["attachments"][0]["part"] if row["attachments"] else "2"
    target = tmp_path / "saved.bin"
    saved = ok(synced.call("save_attachment", {"id": row["id"], "part": part,
                                               "password": server.password,
                                               "path": str(target)}))
    assert saved == {"path": str(target), "size": len(blob)}
    assert target.read_bytes() == blob

    opened = ok(synced.call("open_attachment", {"id": row["id"], "part": part,
                                                "password": server.password}))
    private = tmp_path / "plugin" / "Attachments"
    path = opened["path"]
    # The mail's file name cannot leave the message's folder or hide the file.
    assert os.path.dirname(path) == str(private / str(row["id"]))
    assert os.path.basename(path) == HOSTILE_NAME.replace("/", "_").replace("\x07", "_").lstrip(".")
    assert open(path, "rb").read() == blob
    assert stat.S_IMODE(os.stat(private).st_mode) == 0o700
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o600


@pytest.mark.parametrize("change, error", [
    ({"part": "9"}, "has no part 9"),
    ({"part": "1 BODY[]"}, "has no part"),
    ({"path": "relative.bin"}, "absolute path"),
    ({"path": "/nonexistent-dir/x.bin"}, "no folder"),
])
def test_attachment_requests_that_fail(synced, server, tmp_path, change, error):
    row = message_with(synced, "Quarterly numbers")
    args = {"id": row["id"], "part": "2", "password": server.password,
            "path": str(tmp_path / "x.bin")}
    args.update(change)
    reply = synced.call("save_attachment", args)
    assert not reply["ok"] and error in reply["error"]
    assert not (tmp_path / "x.bin").exists()
