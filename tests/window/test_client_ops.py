"""The Core's operations for the mail window: search, unread counts per
folder, attachments saved or written for opening, and the inline parts of
HTML mail."""

import base64
import json
import os
import stat

import apsw
import pytest

import mailgen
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
    ("presso", []),                                # a word's start, not its middle
    ("_", []),
])
@pytest.mark.parametrize("indexed", [True, False], ids=["index", "row by row"])
def test_search_over_sender_and_subject(synced, monkeypatch, indexed, query, subjects):
    if not indexed:
        # As while the index of a store of an older version is being filled,
        # or on an SQLite built without FTS5.
        from zennocore.mailstore import MailStore
        monkeypatch.setattr(MailStore, "_search_index_ready", lambda self: False)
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


def test_parts_named_alike_are_opened_as_files_of_their_own(synced, server, tmp_path):
    imap = server.client()
    append(imap, "INBOX", mailgen.mixed_mail("Three reports", "All attached.", [
        ("report.pdf", b"first"), ("report\u202e.pdf", b"second"), ("report.pdf", b"third"),
        ("\U0001f600" * 150 + ".pdf", b"fourth")]))
    imap.logout()
    ok(synced.call("sync", {"name": "test", "password": server.password}))
    row = message_with(synced, "Three reports")

    def opened(part):
        return ok(synced.call("open_attachment", {"id": row["id"], "part": part,
                                                  "password": server.password}))["path"]

    paths = [opened(part) for part in ("2", "3", "4", "5")]
    folder = tmp_path / "plugin" / "Attachments" / str(row["id"])
    assert [os.path.dirname(path) for path in paths] == [str(folder)] * 4
    assert [os.path.basename(path) for path in paths[:3]] == [
        "report.pdf", "report (2).pdf", "report (3).pdf"]
    assert os.path.basename(paths[3]) == "\U0001f600" * 62 + ".pdf"
    assert [open(path, "rb").read() for path in paths] == [b"first", b"second", b"third",
                                                            b"fourth"]
    # A part opened again is written to its own name, whatever was opened between.
    assert opened("3") == paths[1] and open(paths[0], "rb").read() == b"first"
    # The page is told those names, for the save dialog to offer.
    body = ok(synced.call("get_body", {"id": row["id"], "password": server.password}))
    assert [a["safe_name"] for a in body["attachments"]] == [os.path.basename(p) for p in paths]
    assert stat.S_IMODE(os.stat(folder).st_mode) == 0o700
    assert {stat.S_IMODE(os.stat(path).st_mode) for path in paths} == {0o600}


def test_control_characters_of_encoded_words_are_stored_as_replacement_characters(synced,
                                                                                   server,
                                                                                   tmp_path):
    sender = base64.b64encode("Eve\x07\u0085".encode()).decode()
    imap = server.client()
    append(imap, "INBOX", ("From: =?utf-8?b?%s?= <eve@example.org>\r\n"
                           "Subject: =?utf-8?q?a=01b=09c=0D=0Ad?= =?iso-8859-1?q?e=85f=9Bg?=\r\n"
                           "Date: Wed, 04 Mar 2026 09:00:00 +0000\r\n\r\nx\r\n"
                           % sender).encode())
    imap.logout()
    ok(synced.call("sync", {"name": "test", "password": server.password}))
    store = apsw.Connection(str(tmp_path / "plugin" / "mail.db"))
    stored = store.execute("SELECT subject, from_name FROM messages WHERE from_addr = ?",
                           ("eve@example.org",)).fetchall()
    store.close()
    assert stored == [("a\ufffdb c de\ufffdf\ufffdg", "Eve\ufffd\ufffd")]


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


LOGO = mailgen.png(4, 3, (200, 20, 120))


@pytest.fixture
def inline_mail(synced, server, tmp_path):
    """An HTML mail whose image parts the HTML shows through cid: URLs, synced."""
    imap = server.client()
    append(imap, "INBOX", mailgen.related_mail(
        "Inline logo", '<p><img src="cid:logo@x"></p>',
        [{"id": "logo@x", "data": LOGO, "filename": "logo.png"},
         {"id": "chart@x", "data": b"GIF89a", "type": "image/gif", "filename": "chart.gif",
          "disposition": "attachment"}]))
    imap.logout()
    ok(synced.call("sync", {"name": "test", "password": server.password}))
    return message_with(synced, "Inline logo")


def test_inline_parts_keep_their_content_id_and_are_fetched(synced, server, inline_mail):
    body = ok(synced.call("get_body", {"id": inline_mail["id"], "password": server.password}))
    assert body["type"] == "text/html" and 'src="cid:logo@x"' in body["text"]
    parts = ok(synced.call("get_message", {"id": inline_mail["id"]}))["structure"]
    assert [(p["part"], p["type"], p["id"], p["disposition"]) for p in parts] == [
        ("1", "text/html", "", ""), ("2", "image/png", "logo@x", "inline"),
        ("3", "image/gif", "chart@x", "attachment")]
    # The list's attachment mark counts the file, not the logo the HTML shows.
    assert [a["filename"] for a in inline_mail["attachments"]] == ["chart.gif"]
    image = ok(synced.call("get_body", {"id": inline_mail["id"], "part": "2",
                                        "password": server.password}))
    assert (image["type"], image["size"]) == ("image/png", len(LOGO))
    assert base64.b64decode(image["data"]) == LOGO


def test_structure_stored_without_content_ids_is_read_again(synced, server, inline_mail,
                                                            tmp_path):
    # As a store written before parts kept their Content-ID and disposition.
    store = apsw.Connection(str(tmp_path / "plugin" / "mail.db"))
    parts = json.loads(store.execute("SELECT structure FROM messages WHERE id = ?",
                                     (inline_mail["id"],)).fetchall()[0][0])
    from zennocore.partkinds import mark
    old = [{k: v for k, v in p.items() if k not in ("id", "disposition", "related", "embedded")}
           for p in mark(parts)]
    store.execute("UPDATE messages SET structure = ? WHERE id = ?",
                  (json.dumps(old), inline_mail["id"]))
    stored = ok(synced.call("get_message", {"id": inline_mail["id"]}))["structure"]
    assert [p.get("id") for p in stored] == [None, None, None]

    # A part of it is still fetched by number; the structure is read again meanwhile.
    image = ok(synced.call("save_attachment", {"id": inline_mail["id"], "part": "3",
                                               "password": server.password,
                                               "path": str(tmp_path / "chart.gif")}))
    assert image["size"] == 6
    parts = ok(synced.call("get_message", {"id": inline_mail["id"]}))["structure"]
    assert [p["id"] for p in parts] == ["", "logo@x", "chart@x"]
    assert json.loads(store.execute("SELECT structure FROM messages WHERE id = ?",
                                    (inline_mail["id"],)).fetchall()[0][0]) == parts
    store.close()


def test_mail_that_arrived_while_watched_is_read_by_the_session_that_read_before(synced,
                                                                                 server):
    # The session has the folder selected from before each message arrives.
    earlier = message_with(synced, "Quarterly numbers")
    ok(synced.request("get_body", {"id": earlier["id"], "password": server.password}))
    ok(synced.request("watch", {"name": "test", "password": server.password, "folder": "INBOX"}))

    def arrives(subject):
        imap = server.client()
        append(imap, "INBOX", b"From: bo@example.org\r\nSubject: %s\r\n\r\nHello.\r\n"
               % subject.encode())
        imap.logout()
        synced.receive_until(lambda name, reply, rid: name == b"new_mail", timeout=30)
        return message_with(synced, subject)["id"]

    flags = ok(synced.request("set_flags", {"id": arrives("Just arrived"), "flagged": True,
                                            "password": server.password}))
    assert flags["flagged"] is True
    body = ok(synced.request("get_body", {"id": arrives("Then this"),
                                          "password": server.password}))
    assert body["text"].strip() == "Hello."
