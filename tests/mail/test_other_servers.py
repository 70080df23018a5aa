"""Forms of servers other than Dovecot, from a scripted IMAP peer over TLS on
loopback (their packages cannot be installed beside Dovecot): a Courier-like
personal namespace "INBOX." with a parent that cannot be opened, a file name
in RFC 2231 continuations passed through as the message has it, and Latin-1
headers."""

import pytest

from imap_peer import ImapPeer

PASSWORD = "secret"
HEADER = (b"From: R\xe9mi Dupr\xe9 <remi@example.org>\r\nTo: ann@example.org\r\n"
          b"Subject: R\xe9sum\xe9 caf\xe9\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\n"
          b"Message-ID: <1@example.org>\r\n\r\n")
STRUCTURE = (b'(("text" "plain" ("charset" "iso-8859-1") NIL NIL "8bit" 6 1 NIL NIL NIL NIL)'
             b'("application" "pdf" NIL NIL NIL "base64" 8 NIL ("attachment" ("filename*0*" '
             b'"utf-8\'\'R%C3%A9sum" "filename*1*" "%C3%A9%20v2" "filename*2" ".pdf")) NIL NIL) '
             b'"mixed" ("boundary" "b") NIL NIL NIL)')


@pytest.fixture
def courier():
    with ImapPeer(PASSWORD) as peer:
        peer.namespace = (b"INBOX.", b".")
        peer.add_folder(b"INBOX", [b"\\HasChildren"], b".")
        peer.add_folder(b"INBOX.Sent", [b"\\HasNoChildren", b"\\Sent"], b".")
        peer.add_folder(b"INBOX.Lists", [b"\\Noselect", b"\\HasChildren"], b".")
        peer.add_folder(b"INBOX.Lists.rust", [b"\\HasNoChildren"], b".")
        peer.add_message(b"INBOX", 1, HEADER, b"caf\xe9\r\n", structure=STRUCTURE)
        yield peer


@pytest.fixture
def synced(core, courier):
    assert core.call("account_set", courier.account())["ok"]
    reply = core.request("sync", {"name": "test", "password": PASSWORD})
    assert reply["ok"], reply
    return core, reply["result"]


def test_the_namespace_prefix_is_shown_without_and_commands_name_the_whole(synced, courier):
    core, result = synced
    # Every command names the server's full mailbox name; the parent is never selected.
    assert [f["name"] for f in result["folders"]] == ["INBOX", "INBOX.Lists.rust", "INBOX.Sent"]
    selected = [c.split(b" ", 2)[2] for c in courier.commands if b" SELECT " in c]
    assert selected == [b'"INBOX"', b'"INBOX.Lists.rust"', b'"INBOX.Sent"']
    folders = core.call("list_folders", {"name": "test"})["result"]
    assert {f["name"]: (f["parent"], f["display_name"], f["selectable"], f["special_use"],
                        f["delimiter"]) for f in folders} == {
        "INBOX": (None, "INBOX", True, None, "."),
        "INBOX.Sent": (None, "Sent", True, "\\Sent", "."),
        "INBOX.Lists": (None, "Lists", False, None, "."),
        "INBOX.Lists.rust": ("INBOX.Lists", "rust", True, None, "."),
    }
    rows = core.call("list_messages", {"folder": "INBOX"})["result"]
    assert [r["folder"] for r in rows] == ["INBOX"]


def test_continued_file_names_and_latin1_headers(synced):
    core, _ = synced
    row, = core.call("list_messages", {"folder": "INBOX"})["result"]
    assert (row["subject"], row["from_name"]) == ("Résumé café", "Rémi Dupré")
    assert [a["filename"] for a in row["attachments"]] == ["Résumé v2.pdf"]
    stored = core.call("get_message", {"id": row["id"]})["result"]
    assert [p["filename"] for p in stored["structure"]] == ["", "Résumé v2.pdf"]
    body = core.request("get_body", {"id": row["id"], "password": PASSWORD})
    assert body["ok"], body
    # the name a saved or opened attachment gets
    assert [(a["filename"], a["safe_name"]) for a in body["result"]["attachments"]] == [
        ("Résumé v2.pdf", "Résumé v2.pdf")]
