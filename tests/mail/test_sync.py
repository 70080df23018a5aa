"""The reference Core against a private Dovecot: first and second sync,
changes made on the server, flags stored back, bodies read and decoded."""

import base64
import email
import email.policy
import email.utils

import apsw
import pytest

import mailgen
from conftest import MESSAGES
from dovecot import append


def expected_mail():
    """What the store should hold of each generated message, by Message-ID,
    read with the standard library's own parser."""
    out = {}
    for folder, raw, flags, _ in mailgen.mailbox(MESSAGES, seed=7):
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        name, addr = email.utils.parseaddr(str(msg["From"]))
        out[msg["Message-ID"]] = {
            "folder": folder, "subject": str(msg["Subject"]), "from_name": name,
            "from_addr": addr, "seen": "S" in flags, "flagged": "F" in flags,
            "attachments": sorted(part.get_filename() for part in msg.iter_attachments()),
            "to": ", ".join(a for _, a in email.utils.getaddresses(msg.get_all("To", []))),
            "cc": ", ".join(a for _, a in email.utils.getaddresses(msg.get_all("Cc", []))),
            "message": msg,
        }
    return out


def sync(core, server, **extra):
    reply = core.request("sync", dict({"name": "test", "password": server.password}, **extra))
    assert reply["ok"], reply
    return reply["result"]


def all_rows(core, folder=None):
    args = {"limit": 1000, "order": "id"}
    if folder:
        args["folder"] = folder
    return core.call("list_messages", args)["result"]


@pytest.fixture
def synced(core, server):
    assert core.call("account_set", server.account())["ok"]
    first = sync(core, server)
    return core, server, first


def test_first_sync_stores_every_message_as_the_parsers_read_it(synced):
    core, server, first = synced
    expected = expected_mail()
    by_folder = {}
    for entry in expected.values():
        by_folder[entry["folder"]] = by_folder.get(entry["folder"], 0) + 1
    assert first["new"] == first["messages"] == MESSAGES
    assert {f["name"]: f["messages"] for f in first["folders"]} == by_folder
    assert first["folders"][0]["name"] == "INBOX"

    rows = []
    for folder in by_folder:
        rows += all_rows(core, folder)
    assert len(rows) == MESSAGES
    shapes = {"encoded": 0, "attachments": 0, "unicode names": 0, "cc": 0}
    for row in rows:
        stored = core.call("get_message", {"id": row["id"]})["result"]
        want = expected[stored["message_id"]]
        assert (row["folder"], row["subject"], row["from_name"], row["from_addr"], row["seen"],
                row["flagged"]) == (want["folder"], want["subject"], want["from_name"],
                                    want["from_addr"], want["seen"], want["flagged"]), row
        assert sorted(a["filename"] for a in row["attachments"]) == want["attachments"]
        # To and Cc each hold their own addresses.
        assert (stored["to_addrs"], stored["cc"], row["cc"]) == (want["to"], want["cc"], want["cc"])
        assert row["uid"] > 0 and row["size"] > 0 and stored["sent_at"] > 0
        shapes["encoded"] += not row["subject"].isascii()
        shapes["attachments"] += bool(row["attachments"])
        shapes["unicode names"] += any(not a["filename"].isascii() for a in row["attachments"])
        shapes["cc"] += bool(row["cc"])
    assert all(shapes.values()), shapes

    folders = {f["name"]: f for f in core.call("list_folders", {"name": "test"})["result"]}
    assert folders["INBOX"]["messages"] == by_folder["INBOX"]
    assert folders["INBOX"]["unseen"] == sum(
        1 for e in expected.values() if e["folder"] == "INBOX" and not e["seen"])
    assert folders["Lists"]["messages"] == 0  # a \Noselect parent
    # Without a folder, the listing covers the account's folders.
    assert core.call("count_messages")["result"] == MESSAGES


def test_second_sync_with_nothing_new_is_one_select_a_folder(synced, sent_commands):
    core, server, first = synced
    second = sync(core, server)
    assert (second["new"], second["changed"], second["removed"]) == (0, 0, 0)
    assert second["messages"] == MESSAGES
    verbs = [c.split(b" ")[0] for c in sent_commands]
    folders = len(first["folders"])
    # The session of the first sync is kept: no second login; QRESYNC tells
    # with each SELECT that nothing changed.
    assert verbs == [b"LIST"] + [b"SELECT"] * folders, sent_commands


def test_changes_on_the_server_reach_the_store(synced):
    core, server, _ = synced
    imap = server.client()
    imap.select("INBOX")
    _, data = imap.uid("SEARCH", None, "ALL")
    uids = [int(u) for u in data[0].split()]
    imap.uid("STORE", str(uids[0]), "+FLAGS", "(\\Flagged)")
    imap.uid("STORE", str(uids[1]), "+FLAGS", "(\\Deleted)")
    imap.expunge()
    added = append(imap, "INBOX", b"From: New Sender <new@example.org>\r\n"
                   b"Subject: =?utf-8?q?Fr=C3=BChst=C3=BCck?=\r\n\r\nHallo\r\n")
    imap.logout()

    result = sync(core, server, folders=["INBOX"])
    assert [f["name"] for f in result["folders"]] == ["INBOX"]
    assert (result["new"], result["changed"], result["removed"]) == (1, 1, 1)
    rows = {row["uid"]: row for row in all_rows(core, "INBOX")}
    assert uids[1] not in rows
    assert rows[uids[0]]["flagged"] is True
    assert rows[added]["subject"] == "Frühstück" and rows[added]["seen"] is False
    assert sync(core, server, folders=["INBOX"])["new"] == 0


def test_a_renumbered_folder_is_fetched_again(synced):
    core, server, _ = synced
    imap = server.client()
    imap.create("Projects")
    append(imap, "Projects", b"Subject: one\r\n\r\n1\r\n")
    assert sync(core, server, folders=["Projects"])["new"] == 1
    imap.delete("Projects")
    imap.create("Projects")
    append(imap, "Projects", b"Subject: two\r\n\r\n2\r\n")
    append(imap, "Projects", b"Subject: three\r\n\r\n3\r\n")
    imap.logout()
    result = sync(core, server, folders=["Projects"])
    assert (result["new"], result["messages"]) == (2, 2)
    assert sorted(r["subject"] for r in all_rows(core, "Projects")) == ["three", "two"]


def test_set_flags_stores_the_flag_on_the_server(synced):
    core, server, _ = synced
    row = next(r for r in all_rows(core, "INBOX") if not r["seen"])
    reply = core.request("set_flags", {"id": row["id"], "password": server.password,
                                       "seen": True, "flagged": True})
    assert reply["result"]["seen"] is True and reply["result"]["flagged"] is True
    imap = server.client()
    imap.select("INBOX")
    _, data = imap.uid("FETCH", str(row["uid"]), "(FLAGS)")
    assert b"\\Seen" in data[0] and b"\\Flagged" in data[0]
    imap.logout()
    stored = core.call("get_message", {"id": row["id"]})["result"]
    assert (stored["seen"], stored["flagged"]) == (True, True)
    reply = core.request("set_flags", {"id": row["id"], "password": server.password,
                                       "flagged": False})
    assert reply["result"]["flags"] == ["\\Seen"]
    assert sync(core, server)["changed"] == 0  # the server agrees with the store

    bad = core.request("set_flags", {"id": row["id"], "password": server.password, "seen": 1})
    assert bad["ok"] is False


def test_get_body_decodes_the_text_and_lists_attachments(synced):
    core, server, _ = synced
    expected = expected_mail()
    checked = {"attachments": 0, "html": 0}
    for row in all_rows(core, "INBOX"):
        stored = core.call("get_message", {"id": row["id"]})["result"]
        msg = expected[stored["message_id"]]["message"]
        body = core.request("get_body", {"id": row["id"], "password": server.password})
        assert body["ok"], body
        body = body["result"]
        text_part = msg.get_body(preferencelist=("plain", "html"))
        assert body["type"] == text_part.get_content_type()
        assert body["text"] == text_part.get_content()
        assert [a["filename"] for a in body["attachments"]] == [
            p.get_filename() for p in msg.iter_attachments()]
        for attachment in body["attachments"][:1]:
            data = core.request("get_body", {"id": row["id"], "part": attachment["part"],
                                             "password": server.password})["result"]
            wanted = next(msg.iter_attachments()).get_content()
            assert data["size"] == len(wanted)
            assert base64.b64decode(data["data"]) == wanted
            checked["attachments"] += 1
        html = msg.get_body(preferencelist=("html",))
        if html is not None and not body["attachments"]:
            part = next(p["part"] for p in core.call("get_message", {"id": row["id"]})[
                "result"]["structure"] if p["type"] == "text/html")
            reply = core.request("get_body", {"id": row["id"], "part": part,
                                              "password": server.password})["result"]
            assert reply["text"] == html.get_content() and reply["text"].startswith("<html>")
            checked["html"] += 1
    assert all(checked.values()), checked
    # Reading a body fills the message's preview.
    assert all_rows(core, "INBOX")[0]["preview"]


def test_cc_of_a_message_stored_before_it_was_kept_is_read_with_the_body(synced, tmp_path):
    core, server, _ = synced
    # As a store of the version before holds them once upgraded: Cc not known.
    store = apsw.Connection(str(tmp_path / "plugin" / "mail.db"))
    store.execute("UPDATE messages SET cc = NULL")
    expected = expected_mail()
    rows = all_rows(core, "INBOX")[:12]
    assert {core.call("get_message", {"id": r["id"]})["result"]["cc"] for r in rows} == {None}
    for row in rows:
        assert core.request("get_body", {"id": row["id"], "password": server.password})["ok"]
        stored = core.call("get_message", {"id": row["id"]})["result"]
        assert stored["cc"] == expected[stored["message_id"]]["cc"]
    assert any(r[0] for r in store.execute("SELECT cc FROM messages WHERE cc IS NOT NULL"))
    store.close()
