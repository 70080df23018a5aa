"""What mail holds, in the window: the Cc line, an invitation's card, a
forwarded message shown inline with its own headers, text and files, the
signed mark; light and dark screenshots in build/test-artifacts/window/."""

import pathlib
import time

import pytest

import contents_mail
import mailgen
from dovecot import Dovecot
from test_window import fake_opener, wait_for_file
from window_session import Window, write_config
from xvfb import private_display

# Away from the event's own zone (Berlin): 14:30 there is 09:30 here.
ZONE = {"TZ": "America/New_York"}


@pytest.fixture(scope="module")
def server():
    mail = [contents_mail.forwarded_html_mail(), contents_mail.invitation_mail(),
            contents_mail.forwarded_mail(),
            contents_mail.signed_mail("smime", "Signed by S/MIME", [("plan.bin", b"plan")])]
    with Dovecot() as dovecot:
        dovecot.fill(mailgen.mailbox(4, seed=9, folders=False) +
                     [("INBOX", raw, "", 1772960000 + n) for n, raw in enumerate(mail)])
        dovecot.start()
        yield dovecot


class Reading:
    """A window on the server's inbox, opening messages by subject."""

    def __init__(self, root, display, server, dark=False, saved=None, timeout=120):
        options = ["--save-dialog", str(saved)] if saved else []
        self.run = Window(root, display, dark=dark, extra_env=ZONE, options=options,
                          timeout=timeout)
        self.opened_files = fake_opener(root, "calendar", ["text/calendar"])
        write_config(self.run.plugin, server.account(name="contents"), server.password)
        self.run.start()
        self.subjects = self.run.wait("rows", lambda d: d["total"] == 8, timeout=60)["subjects"]
        self.selected = -1

    def open(self, subject):
        target = self.subjects.index(subject)
        moves = target - self.selected
        self.run.key(*(["j"] * moves if moves > 0 else ["k"] * -moves), "Return")
        self.selected = target
        return self.run.wait("opened", lambda d: d["subject"] == subject)


def centre(rect):
    return rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2


@pytest.fixture(scope="module")
def reading(tmp_path_factory, server):
    root = tmp_path_factory.mktemp("contents")
    with private_display() as display:
        window = Reading(root, display, server, saved=root / "saved-report.bin")
        window.saved = root / "saved-report.bin"
        try:
            yield window
        finally:
            window.run.close()


def test_cc_names_with_commas_show_as_their_addresses(reading):
    shown = reading.open("Fwd: Budget")
    assert shown["cc"] == contents_mail.CC_ADDRESSES
    assert [(v["text"], v["kind"]) for v in shown["ccValues"] if v["kind"]] == \
        [(address, "addr") for address in contents_mail.CC_ADDRESSES.split(", ")]
    assert shown["to"] == "ann@example.org"


def test_the_forwarded_message_shows_inline_with_its_own_file(reading):
    shown = reading.open("Fwd: Budget")
    # Shown as a message, not listed as a file.
    assert shown["attachments"] == []
    forwarded = reading.run.wait("forwarded", lambda d: d["part"] == "2")
    assert {key: forwarded[key] for key in ("subject", "from", "to", "cc")} == {
        "subject": "Budget", "from": "Zo\u00eb Caf\u00e9 <zoe@cafe.example>",
        "to": "jo@example.org, cy@example.org", "cc": contents_mail.CC_ADDRESSES}
    assert forwarded["text"].strip() == "The budget, as promised."
    assert forwarded["rect"]["y"] > shown["pane"]["y"]
    [report] = forwarded["attachments"]
    assert report["name"] == "report.bin"
    reading.run.screenshot("forwarded-light")
    reading.run.click(*centre(report["save"]))
    assert reading.run.wait("saved")["path"] == str(reading.saved)
    assert reading.saved.read_bytes() == contents_mail.REPORT


def test_a_forwarded_html_message_opens_in_the_pane_and_leads_back(reading):
    reading.open("Fwd: Newsletter")
    forwarded = reading.run.wait("forwarded", lambda d: d["subject"] == "Newsletter")
    assert forwarded["show"] is not None and "News in" not in forwarded["text"]
    reading.run.click(*centre(forwarded["show"]))
    shown = reading.run.wait("forwarded-opened")
    assert (shown["subject"], shown["from"]) == ("Newsletter", "News <news@example.org>")
    assert shown["type"] == "text/html" and shown["frame"] is not None
    reading.run.screenshot("forwarded-html-light")
    reading.run.click(*centre(shown["back"]))
    back = reading.run.wait("opened", lambda d: d["subject"] == "Fwd: Newsletter")
    assert back["text"].strip() == "Have a look."
    assert reading.run.wait("forwarded", lambda d: d["subject"] == "Newsletter")


def test_the_invitation_shows_as_a_card_in_the_users_zone(reading):
    shown = reading.open("Invitation: Quarterly review")
    card = shown["invitation"]
    assert card["kind"] == "Invitation"
    assert card["title"].startswith("Quarterly review, with numbers")
    assert "9:30" in card["when"] and "10:30" in card["when"] and "March" in card["when"]
    assert (card["where"], card["organizer"]) == ("Room 4; second floor",
                                                  "Lee, Ann <ann@example.org>")
    reading.run.screenshot("invitation-light")
    reading.run.click(*centre(card["open"]))
    written = reading.run.wait("attachment-opened")
    assert wait_for_file(reading.opened_files), reading.run.helper_log()
    path = reading.opened_files.read_text().split("\n")[0]
    assert path in (written["path"], "file://" + written["path"])
    assert path.endswith(".ics")
    assert pathlib.Path(written["path"]).read_bytes() == contents_mail.INVITATION.encode()


def test_signed_mail_is_marked_and_lists_no_signature(reading):
    shown = reading.open("Signed by S/MIME")
    assert shown["signed"].startswith("Signed with S/MIME")
    assert [a["name"] for a in shown["attachments"]] == ["plan.bin"]
    assert shown["invitation"] is None and shown["cc"] is None
    reading.run.screenshot("signed-light")


def test_the_invitation_and_the_forwarded_message_in_the_dark(tmp_path, server):
    with private_display() as display:
        window = Reading(tmp_path, display, server, dark=True)
        try:
            assert window.open("Invitation: Quarterly review")["invitation"]
            window.run.screenshot("invitation-dark")
            window.open("Fwd: Budget")
            window.run.wait("forwarded")
            window.run.screenshot("forwarded-dark")
        finally:
            window.run.close()


def test_an_opened_copy_is_gone_once_the_window_has_quit(tmp_path, server):
    """The window's run ends (its --timeout quits it as closing it does): the
    Core removes the copies it wrote for opening."""
    with private_display() as display:
        window = Reading(tmp_path, display, server, timeout=15)
        try:
            card = window.open("Invitation: Quarterly review")["invitation"]
            window.run.click(*centre(card["open"]))
            written = pathlib.Path(window.run.wait("attachment-opened")["path"])
            assert written.exists()
            assert window.run.process.wait(timeout=60) == 3
            # The web process may end a moment after the shell.
            deadline = time.monotonic() + 20
            while (window.run.plugin / "Attachments").exists() and time.monotonic() < deadline:
                time.sleep(0.1)
            assert not (window.run.plugin / "Attachments").exists()
        finally:
            window.run.close()
