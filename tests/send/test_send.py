"""Messages sent by the Core through a private Postfix, read back from the
recipients' mailboxes over IMAP and compared with what was sent."""

import email.utils
import os
import socket
import time

import pytest

from conftest import BOB, CAROL, mailbox, send, set_account
from dovecot import make_certificates

TEXT = ("Grüße aus Köln – the first line is long enough that it has to be wrapped somewhere "
        "near the seventy-sixth column, and then some more words follow.\n"
        "From the start of a line\n"
        ".a dot first\n"
        "  two spaces first\n"
        "\n"
        "-- \n"
        "Zoë")


# Long enough that its encoded words fold over lines.
LONG_NAME = "Carolina Ñúñez-Øverås de la Peña y Müller-Lüdenscheidt Gräfin von Ärgern"


def unflow(text):
    """RFC 3676 decoding, as a reader would do it."""
    lines, joining = [], False
    for line in text.replace("\r\n", "\n").split("\n"):
        if line.startswith(" "):
            line = line[1:]
        if joining:
            lines[-1] += line
        else:
            lines.append(line)
        joining = line.endswith(" ") and line != "-- "
    return "\n".join(lines)


def addresses(msg, name):
    return email.utils.getaddresses([str(v) for v in msg.get_all(name, [])])


def test_a_message_arrives_as_written_and_its_sent_copy_keeps_bcc(core, servers):
    dovecot, _ = servers
    reply = send(core, dovecot, to=["Bob Bäcker <%s>" % BOB], cc=["%s <%s>" % (LONG_NAME, CAROL)],
                 bcc=[dovecot.user],
                 subject="Grüße – 日本 and a subject long enough to be folded over two lines",
                 text=TEXT)
    assert reply["ok"], reply
    message_id = reply["result"]["message_id"]
    for user in (BOB, CAROL, None):
        got, = mailbox(dovecot, user)
        assert got["Message-ID"] == message_id
        assert addresses(got, "From") == [("Zoë Ånström", dovecot.user)]
        assert addresses(got, "To") == [("Bob Bäcker", BOB)]
        assert addresses(got, "Cc") == [(LONG_NAME, CAROL)]
        assert got["Subject"] == "Grüße – 日本 and a subject long enough to be folded over two lines"
        assert "Bcc" not in got
        assert got.get_content_type() == "text/plain"
        assert got.get_param("format") == "flowed"
        assert got["Content-Transfer-Encoding"] in ("quoted-printable", "8bit")
        assert unflow(got.get_content().rstrip("\r\n")) == TEXT
        assert all(len(line) <= 78 and b"\n" not in line for line in got.raw.split(b"\r\n"))
        assert got.raw.isascii()
    sent, = mailbox(dovecot, folder="Sent")
    assert sent["Message-ID"] == message_id
    assert addresses(sent, "Bcc") == [("", dovecot.user)]
    assert "\\Seen" in sent.flags
    assert core.call("list_outbox")["result"] == []


def test_attachments_arrive_byte_for_byte(core, servers, tmp_path):
    dovecot, _ = servers
    files = {"data.bin": os.urandom(5 << 20), "Übersicht – März 2027.pdf": b"%PDF-1.4 tiny",
             "notes.txt": b"line one\r\n.line two\n"}
    paths = []
    for name, data in files.items():
        path = tmp_path / name
        path.write_bytes(data)
        paths.append({"path": str(path)})
    reply = send(core, dovecot, to=[BOB], subject="files", text="See the files.",
                 attachments=paths)
    assert reply["ok"], reply
    got, = mailbox(dovecot, BOB)
    received = {part.get_filename(): part.get_content() for part in got.iter_attachments()}
    received = {name: data.encode() if isinstance(data, str) else data
                for name, data in received.items()}
    assert received.keys() == files.keys()
    assert received["data.bin"] == files["data.bin"]
    assert received["Übersicht – März 2027.pdf"] == files["Übersicht – März 2027.pdf"]
    assert received["notes.txt"].replace(b"\r\n", b"\n") == b"line one\n.line two\n"
    assert got.get_body(("plain",)).get_content().strip() == "See the files."


@pytest.mark.parametrize("fields, words", [
    ({"to": ["not an address"]}, "not an address"),
    ({"to": ["Bob <bob@example.org"], "cc": []}, "not an address"),
    ({"to": []}, "no recipient"),
    ({"to": [BOB], "subject": "two\r\nBcc: x@example.org"}, "line break"),
    ({"to": [BOB], "attachments": [{"path": "/nonexistent/file.pdf"}]}, "cannot read"),
])
def test_what_cannot_be_sent_is_refused_before_anything_is_sent(core, servers, fields, words):
    dovecot, postfix = servers
    reply = send(core, dovecot, **fields)
    assert not reply["ok"]
    assert words in reply["error"]
    assert core.call("list_outbox")["result"] == []
    # Nobody logged in: the Core did not even connect.
    assert "auth=" not in postfix.log()


def test_a_refused_recipient_sends_nothing_and_is_named(core, servers):
    dovecot, postfix = servers
    reply = send(core, dovecot, to=[BOB, "nobody@example.org"], subject="x", text="x")
    assert not reply["ok"]
    assert "nobody@example.org" in reply["error"] and "550" in reply["error"]
    assert core.call("list_outbox")["result"] == []
    assert mailbox(dovecot, BOB, count=1, timeout=1) == []


def test_account_test_logs_in_to_the_outgoing_server_and_tells_its_failure(core, servers):
    dovecot, postfix = servers
    tested = core.request("account_test", {"name": "test", "password": dovecot.password})
    assert tested == {"ok": True, "result": {"ok": True, "outgoing": True}}
    assert "ehlo=1 auth=1 quit=1" in postfix.log()
    postfix.stop()
    tested = core.request("account_test", {"name": "test", "password": dovecot.password})
    assert tested["ok"] and tested["result"]["outgoing"] is False
    assert "refused" in tested["result"]["outgoing_error"].lower()


def test_starttls_submission_delivers(core, servers):
    dovecot, postfix = servers
    set_account(core, dovecot, postfix, **postfix.account("starttls"))
    reply = send(core, dovecot, to=[BOB], subject="over STARTTLS", text="x")
    assert reply["ok"], reply
    assert [m["Subject"] for m in mailbox(dovecot, BOB)] == ["over STARTTLS"]


def test_a_certificate_of_another_authority_is_refused_and_nothing_is_queued(
        core, servers, tmp_path):
    dovecot, postfix = servers
    other = make_certificates(str(tmp_path), name="other")
    set_account(core, dovecot, postfix, ca_file=other)
    # send reaches the outgoing server first; its certificate is not of that authority.
    reply = send(core, dovecot, to=[BOB], subject="x", text="x")
    assert not reply["ok"] and "certificate" in reply["error"]
    assert core.call("list_outbox")["result"] == []


def test_a_server_that_never_greets_times_out_and_the_message_waits(core, servers):
    dovecot, postfix = servers
    silent = socket.create_server(("127.0.0.1", 0))  # accepts in the kernel, says nothing
    try:
        set_account(core, dovecot, postfix, smtp_port=silent.getsockname()[1], timeout=1)
        started = time.monotonic()
        reply = send(core, dovecot, to=[BOB], subject="x", text="x")
        assert reply["ok"] and reply["result"]["queued"], reply
        assert "in time" in reply["result"]["reason"]
        assert time.monotonic() - started < 10
    finally:
        silent.close()
