"""Writing mail in the window, as a person would: a new message, a reply, a
refused recipient and the outbox while the outgoing server is away, against a
private Postfix that delivers into the private Dovecot. Screenshots of each,
light and dark, go to build/test-artifacts/window/."""

import email
import email.policy
import time

import pytest

from dovecot import Dovecot, append
from postfix import Postfix
from window_session import Window, write_config
from xvfb import private_display

BOB = "bob@example.org"
CAROL = "carol@example.org"
QUESTION = (b"From: Bob Stone <bob@example.org>\r\nTo: ann@example.org\r\n"
            b"Subject: Lunch on Friday?\r\nDate: Wed, 04 Mar 2026 09:00:00 +0000\r\n"
            b"Message-ID: <lunch@example.org>\r\n\r\nShall we meet at noon?\r\n")


@pytest.fixture(scope="module")
def servers():
    with Dovecot(delivery=True, more_users={BOB: "pw-bob", CAROL: "pw-carol"}) as dovecot:
        dovecot.start()
        imap = dovecot.client()
        append(imap, "INBOX", QUESTION)
        imap.logout()
        with Postfix(dovecot) as postfix:
            postfix.start()
            yield dovecot, postfix


def bobs_mail(dovecot, count, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        imap = dovecot.client(BOB)
        imap.select("INBOX")
        found = imap.search(None, "ALL")[1][0].split()
        messages = [email.message_from_bytes(imap.fetch(n, "(BODY.PEEK[])")[1][0][1],
                                             policy=email.policy.default) for n in found]
        imap.logout()
        if len(messages) >= count or time.monotonic() > deadline:
            return messages
        time.sleep(0.2)


def new_message(run, to, subject):
    """c, then the address and the subject typed in."""
    run.key("c")
    run.wait("compose-open", lambda d: d["kind"] == "new")
    run.type(to)
    run.key("Tab", "Tab", "Tab")
    run.type(subject)


def click(run, box):
    run.click(box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)


@pytest.mark.parametrize("scheme", ["light", "dark"])
def test_compose_reply_refusal_and_outbox(tmp_path, servers, scheme):
    dovecot, postfix = servers
    before = len(bobs_mail(dovecot, 0, timeout=0))
    with private_display() as display:
        run = Window(tmp_path, display, dark=scheme == "dark")
        account = dovecot.account(name="test")
        account.update(postfix.account(), from_name="Ann Lee",
                       signature="Ann Lee, Example Ltd")
        write_config(run.plugin, account, dovecot.password)
        try:
            run.start()
            run.wait("synced", timeout=60)
            run.wait("rows", lambda d: "Lunch on Friday?" in d["subjects"])
            run.focus()

            # A new message: c, the fields, Ctrl+Enter.
            new_message(run, BOB, "Plans for März")
            run.key("Tab")
            run.type("See you there.")
            run.screenshot("compose-" + scheme)
            run.key("ctrl+Return")
            sent = run.wait("sent", timeout=30)
            assert sent["message_id"]
            got = bobs_mail(dovecot, before + 1)[-1]
            assert got["Subject"] == "Plans for März"
            assert got["Message-ID"] == sent["message_id"]
            assert "See you there.\n\n-- \nAnn Lee, Example Ltd" in \
                got.get_content().replace("\r\n", "\n")

            # A reply to the selected message: r, then Ctrl+Enter.
            run.key("j", "r")
            reply = run.wait("compose-open", lambda d: d["kind"] == "reply")
            assert reply["to"] == ["Bob Stone <bob@example.org>"]
            assert reply["subject"] == "Re: Lunch on Friday?"
            run.type("Noon is fine.")
            run.screenshot("reply-" + scheme)
            run.key("ctrl+Return")
            run.wait("sent", timeout=30)
            answer = bobs_mail(dovecot, before + 2)[-1]
            assert answer["In-Reply-To"] == "<lunch@example.org>"
            assert answer.get_content().replace("\r\n", "\n").startswith("Noon is fine.")

            # A recipient the server refuses: the text stays, the address is named.
            new_message(run, "nobody@example.org", "To nobody")
            run.key("ctrl+Return")
            refused = run.wait("send-refused", timeout=30)
            assert "nobody@example.org" in refused["error"]
            run.screenshot("refused-send-" + scheme)
            run.key("Escape")
            run.wait("compose-closed", lambda d: d["subject"] == "To nobody")
            # What was typed stays, as a draft on the server.
            assert run.wait("draft-saved", lambda d: d["subject"] == "To nobody")["draft_id"]

            # The server away: the message waits in the Outbox, then goes.
            postfix.stop()
            new_message(run, BOB, "While the server is away")
            run.key("ctrl+Return")
            assert run.wait("sent", timeout=30)["queued"] is True
            waiting = run.wait("outbox", lambda d: d["count"] == 1 and d["entry"])
            click(run, waiting["entry"])
            run.wait("outbox-shown")
            run.screenshot("outbox-" + scheme)
            postfix.start()
            run.wait("outbox", lambda d: d["count"] == 0, timeout=90)
            late = bobs_mail(dovecot, before + 3)
            assert [m["Subject"] for m in late[before:]].count("While the server is away") == 1
        finally:
            run.close()
            if postfix.process is None:
                postfix.start()


def test_a_second_mailto_opens_beside_the_first_and_files_attach_from_the_dialog(
        tmp_path, servers):
    dovecot, postfix = servers
    before = len(bobs_mail(dovecot, 0, timeout=0))
    attached = tmp_path / "Plan für März.bin"
    attached.write_bytes(bytes(range(256)) * 40)
    with private_display() as display:
        run = Window(tmp_path, display, options=[
            "--open-dialog", str(attached),
            "--send", 'Zenno.OpenComposerWindow.Request:["mailto:%s?subject=First&body=kept"]'
            % BOB,
            "--send", 'Zenno.OpenComposerWindow.Request:["mailto:%s?cc=%s&subject=Second"]'
            % (CAROL, BOB)])
        account = dovecot.account(name="test")
        account.update(postfix.account())
        write_config(run.plugin, account, dovecot.password)
        try:
            run.start()
            first = run.wait("compose-open", lambda d: d["subject"] == "First")
            second = run.wait("compose-open", lambda d: d["subject"] == "Second")
            assert (first["tabs"], second["tabs"]) == (1, 2)
            assert second["cc"] == [BOB]
            run.wait("synced", timeout=60)
            run.focus()
            run.screenshot("compose-two-mailto-light")
            # The second is shown: its Attach button, answered by the dialog.
            click(run, second["attach"])
            assert run.wait("attached")["names"] == [attached.name]
            run.key("ctrl+Return")
            run.wait("sent", timeout=30)
            # The first is shown again as it was, and goes too.
            run.key("ctrl+Return")
            run.wait("sent", timeout=30)
            got = bobs_mail(dovecot, before + 2)[before:]
            by_subject = {m["Subject"]: m for m in got}
            assert set(by_subject) == {"First", "Second"}
            assert by_subject["First"].get_content().strip() == "kept"
            part, = by_subject["Second"].iter_attachments()
            assert (part.get_filename(), part.get_content()) == (attached.name,
                                                                 attached.read_bytes())
        finally:
            run.close()
