"""What mail holds besides text and files, through open_message against a
private Dovecot: invitations, forwarded messages with parts of their own,
signed mail; and the opened attachments' private copies, which go when the
client quits."""

import os
import pathlib

import pytest

import contents_mail
from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from core_connection import Connection
from dovecot import Dovecot

FILE = b"\x00\x01 a file \xff" * 40


def nested_twice():
    """A forwarded message (2) that forwards one more (2.2), a single part
    whose body is its section 2.2.1."""
    innermost = ("From: cy@example.org\nSubject: The first\nContent-Type: text/plain\n\n"
                 "Where it began.\n")
    middle = ("From: bo@example.org\nSubject: The second\nMIME-Version: 1.0\n"
              'Content-Type: multipart/mixed; boundary="=_m"\n\n--=_m\n'
              "Content-Type: text/plain\n\nSee the first.\n--=_m\n"
              "Content-Type: message/rfc822\n\n%s\n--=_m--\n" % innermost)
    return ("From: ann@example.org\nSubject: Fwd: Fwd: chain\nMIME-Version: 1.0\n"
            'Content-Type: multipart/mixed; boundary="=_o"\n\n--=_o\n'
            "Content-Type: text/plain\n\nThe chain.\n--=_o\n"
            "Content-Type: message/rfc822\n\n%s\n--=_o--\n" % middle).encode()


@pytest.fixture(scope="module")
def server():
    mail = [contents_mail.invitation_mail(), contents_mail.forwarded_mail(),
            contents_mail.signed_mail("smime", "Signed by S/MIME", [("plan.bin", FILE)]),
            contents_mail.signed_mail("openpgp", "Signed by OpenPGP"), nested_twice(),
            ("From: ann@example.org\nSubject: Calendar alone\nContent-Type: text/calendar\n\n"
             + contents_mail.INVITATION).encode()]
    with Dovecot() as dovecot:
        dovecot.fill([("INBOX", raw, "", 1772960000 + n) for n, raw in enumerate(mail)])
        dovecot.start()
        yield dovecot


@pytest.fixture
def core(server, tmp_path):
    plugin = tmp_path / "plugin"
    plugin.mkdir()
    connection = Connection(plugin)
    connection.plugin = plugin
    try:
        assert connection.call("account_set", server.account())["ok"]
        assert connection.request("sync", {"name": "test", "password": server.password})["ok"]
        rows = connection.call("list_messages", {"folder": "INBOX", "limit": 10})["result"]
        connection.ids = {row["subject"]: row["id"] for row in rows}
        yield connection
    finally:
        if connection.thread.is_alive():
            connection.disconnect()


def answer(core, server, operation, subject, **args):
    reply = core.request(operation, dict(args, id=core.ids[subject], password=server.password))
    assert reply["ok"], reply
    return reply["result"]


def test_an_invitation_comes_as_a_card_and_opens_as_ics(core, server):
    opened = answer(core, server, "open_message", "Invitation: Quarterly review")
    card = opened["invitation"]
    assert card == {
        "kind": "request", "summary": "Quarterly review, with numbers and a title long enough "
        "to be folded", "location": "Room 4; second floor",
        "organizer": {"name": "Lee, Ann", "address": "ann@example.org"},
        "start": "2026-03-10T14:30:00+01:00", "end": "2026-03-10T15:30:00+01:00",
        "all_day": False, "status": "", "replies": [], "part": "2"}
    assert opened["body"]["text"].strip() == "You are invited."
    written = answer(core, server, "open_attachment", "Invitation: Quarterly review",
                     part=card["part"])
    assert written["path"].endswith("/attachment-2.ics") and written["type"] == "text/calendar"
    assert pathlib.Path(written["path"]).read_bytes() == contents_mail.INVITATION.encode()


def test_a_calendar_past_the_part_limit_gives_no_card(core, server):
    settings = core.plugin / "settings"
    settings.mkdir()
    (settings / "core.json").write_text('{"part_limit": %d}' % (len(contents_mail.INVITATION) - 1))
    opened = answer(core, server, "open_message", "Invitation: Quarterly review")
    assert opened["invitation"] is None
    assert opened["body"]["text"].strip() == "You are invited."


def test_a_calendar_alone_shows_as_its_card_not_its_text(core, server):
    opened = answer(core, server, "open_message", "Calendar alone")
    assert opened["invitation"]["summary"].startswith("Quarterly review")
    assert (opened["body"]["type"], opened["body"]["text"]) == ("text/calendar", "")


def test_a_forwarded_message_is_answered_as_a_message(core, server):
    inner = answer(core, server, "open_message", "Fwd: Budget", part="2")
    assert inner["part"] == "2"
    assert {k: v for k, v in inner["headers"].items() if k != "date"} == {
        "subject": "Budget", "from_name": "Zo\u00eb Caf\u00e9", "from_addr": "zoe@cafe.example",
        "to": "jo@example.org, cy@example.org", "cc": contents_mail.CC_ADDRESSES}
    assert inner["headers"]["date"] == "Thu, 05 Mar 2026 08:00:00 +0000"
    assert [p["part"] for p in inner["structure"]] == ["2.1", "2.2"]
    assert (inner["body"]["part"], inner["body"]["text"].strip()) == \
        ("2.1", "The budget, as promised.")
    assert [(a["part"], a["safe_name"]) for a in inner["attachments"]] == [("2.2", "report.bin")]
    # Opened first, the forwarded text is no preview of the message that holds it.
    outer = answer(core, server, "open_message", "Fwd: Budget")
    assert outer["headers"]["cc"] == contents_mail.CC_ADDRESSES
    assert [(a["part"], a["type"]) for a in outer["attachments"]] == [("2", "message/rfc822")]
    assert outer["invitation"] is None and outer["signed"] is None
    [row] = [r for r in core.call("list_messages", {"folder": "INBOX", "limit": 10})["result"]
             if r["subject"] == "Fwd: Budget"]
    assert "budget, as promised" not in (row.get("preview") or "")


def test_a_forwarded_messages_file_is_saved_and_opened_byte_for_byte(core, server, tmp_path):
    saved = tmp_path / "report.bin"
    answer(core, server, "save_attachment", "Fwd: Budget", part="2.2", path=str(saved))
    assert saved.read_bytes() == contents_mail.REPORT
    written = answer(core, server, "open_attachment", "Fwd: Budget", part="2.2")
    assert pathlib.Path(written["path"]).name == "report.bin"
    assert pathlib.Path(written["path"]).read_bytes() == contents_mail.REPORT


def test_a_message_forwarded_inside_a_forwarded_one_is_answered_too(core, server, tmp_path):
    middle = answer(core, server, "open_message", "Fwd: Fwd: chain", part="2")
    assert [(p["part"], p["type"]) for p in middle["structure"]] == \
        [("2.1", "text/plain"), ("2.2", "message/rfc822")]
    innermost = answer(core, server, "open_message", "Fwd: Fwd: chain", part="2.2")
    assert innermost["headers"]["subject"] == "The first"
    assert [p["part"] for p in innermost["structure"]] == ["2.2.1"]
    assert innermost["body"]["text"].strip() == "Where it began."
    saved = tmp_path / "first.txt"
    answer(core, server, "save_attachment", "Fwd: Fwd: chain", part="2.2.1", path=str(saved))
    assert saved.read_bytes().strip() == b"Where it began."


@pytest.mark.parametrize("part, error", [
    ("1", "is no message"), ("9", "has no part 9"), ("2.9", "has no part 2.9"),
    ("2.x", "has no part"), ("0", "has no part"),
])
def test_parts_that_hold_no_forwarded_message_are_refused(core, server, part, error):
    reply = core.request("open_message", {"id": core.ids["Fwd: Budget"], "part": part,
                                          "password": server.password})
    assert not reply["ok"] and error in reply["error"]
    reply = core.request("save_attachment", {"id": core.ids["Fwd: Budget"], "part": part + ".1",
                                             "path": "/tmp/never", "password": server.password})
    assert not reply["ok"]


@pytest.mark.parametrize("subject, kind, listed", [
    ("Signed by S/MIME", "smime", ["plan.bin"]),
    ("Signed by OpenPGP", "openpgp", []),
])
def test_signed_mail_is_marked_and_its_signature_is_no_attachment(core, server, subject, kind,
                                                                   listed):
    opened = answer(core, server, "open_message", subject)
    assert opened["signed"] == kind
    assert [a["safe_name"] for a in opened["attachments"]] == listed
    # Nor does the list mark a signature as a file.
    [row] = [r for r in core.call("list_messages", {"folder": "INBOX", "limit": 10})["result"]
             if r["subject"] == subject]
    assert [a["filename"] for a in row["attachments"]] == listed
    assert opened["body"]["text"].strip() == "Signed words."


def test_opened_copies_go_when_the_client_quits_and_after_a_crash(core, server, tmp_path):
    private = core.plugin / "Attachments"
    written = answer(core, server, "open_attachment", "Fwd: Budget", part="2.2")
    saved = tmp_path / "kept.bin"
    answer(core, server, "save_attachment", "Fwd: Budget", part="2.2", path=str(saved))
    assert pathlib.Path(written["path"]).exists()
    core.disconnect()
    assert not private.exists() and saved.read_bytes() == contents_mail.REPORT

    # What a run that crashed left: gone when the next Core starts, and a
    # link put in the folder's place is removed, not followed.
    (private / "7").mkdir(parents=True)
    (private / "7" / "left.pdf").write_bytes(b"%PDF")
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "keep.txt").write_text("mine")
    later = Connection(core.plugin)
    later.disconnect()
    assert not private.exists()
    os.symlink(outside, private)
    later = Connection(core.plugin)
    later.disconnect()
    assert not os.path.lexists(private) and (outside / "keep.txt").read_text() == "mine"
