"""Replies, reply-all, forwards and drafts: the templates the compose view
starts from, sent and read back."""

import time

from conftest import BOB, CAROL, DAVE, mailbox, send
from dovecot import append

ORIGINAL = (b"From: Bob B <bob@example.org>\r\nTo: ann@example.org, Carol <carol@example.org>\r\n"
            b"Cc: dave@example.org\r\nSubject: Plans\r\nDate: Fri, 1 Jan 2027 10:00:00 +0000\r\n"
            b"Message-ID: <orig@example.org>\r\nReferences: <root@example.org>\r\n"
            b"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
            b"--b\r\nContent-Type: text/plain\r\n\r\nShall we meet?\r\n"
            b"--b\r\nContent-Type: application/octet-stream\r\n"
            b"Content-Disposition: attachment; filename=plan.bin\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\nAAECAwQF\r\n--b--\r\n")


def stored_original(core, dovecot):
    imap = dovecot.client()
    append(imap, "INBOX", ORIGINAL)
    imap.logout()
    assert core.request("sync", {"name": "test", "password": dovecot.password})["ok"]
    row, = core.call("list_messages", {"account": "test", "folder": "INBOX"})["result"]
    return row["id"]


def inbox_flags(dovecot):
    """The flags of the first message in the user's INBOX, the original."""
    imap = dovecot.client()
    imap.select("INBOX")
    _, flags = imap.fetch("1", "(FLAGS)")
    imap.logout()
    return flags[0].decode()


def template(core, dovecot, operation, **args):
    reply = core.request(operation, dict({"password": dovecot.password}, **args))
    assert reply["ok"], reply
    return reply["result"]


def test_reply_and_reply_all_thread_and_leave_the_user_out(core, servers):
    dovecot, _ = servers
    original = stored_original(core, dovecot)
    reply = template(core, dovecot, "reply_template", id=original)
    assert reply["to"] == ["Bob B <bob@example.org>"] and reply["cc"] == []
    assert reply["subject"] == "Re: Plans"
    assert "On Fri, 1 Jan 2027 10:00:00 +0000, Bob B wrote:\n> Shall we meet?" in reply["text"]
    everyone = template(core, dovecot, "reply_template", id=original, all=True)
    assert everyone["to"] == ["Bob B <bob@example.org>", "Carol <carol@example.org>"]
    assert everyone["cc"] == [DAVE]
    sent = send(core, dovecot, **{k: everyone[k] for k in (
        "to", "cc", "subject", "text", "reply_to", "in_reply_to", "references")})
    assert sent["ok"], sent
    for user in (BOB, CAROL, DAVE):
        got, = mailbox(dovecot, user)
        assert got["In-Reply-To"] == "<orig@example.org>"
        assert got["References"].split() == ["<root@example.org>", "<orig@example.org>"]
        assert got["Subject"] == "Re: Plans"
    again = template(core, dovecot, "reply_template", id=original)
    assert again["subject"] == "Re: Plans"
    assert "\\Answered" in inbox_flags(dovecot)


def test_a_forward_carries_the_original_attachments(core, servers):
    dovecot, _ = servers
    original = stored_original(core, dovecot)
    forward = template(core, dovecot, "forward_template", id=original)
    assert forward["subject"] == "Fwd: Plans"
    assert [a["name"] for a in forward["attachments"]] == ["plan.bin"]
    sent = send(core, dovecot, to=[CAROL], subject=forward["subject"], text=forward["text"],
                forward_of=forward["forward_of"],
                attachments=[{"id": a["id"], "part": a["part"]} for a in forward["attachments"]])
    assert sent["ok"], sent
    got, = mailbox(dovecot, CAROL)
    part, = got.iter_attachments()
    assert (part.get_filename(), part.get_content()) == ("plan.bin", bytes(range(6)))
    assert "Shall we meet?" in got.get_body(("plain",)).get_content()
    assert "$Forwarded" in inbox_flags(dovecot)


def test_a_draft_is_saved_replaced_resumed_and_sent(core, servers):
    dovecot, _ = servers
    fields = {"account": "test", "password": dovecot.password, "to": [BOB],
              "bcc": [CAROL], "subject": "Draft", "text": "first words"}
    first = core.request("save_draft", fields)
    assert first["ok"], first
    second = core.request("save_draft", dict(fields, text="more words, now a longer text "
                                             "that goes past the width of one line of mail",
                                             draft_id=first["result"]["draft_id"]))
    assert second["ok"], second
    drafts = mailbox(dovecot, folder="Drafts")
    assert [d["Message-ID"] for d in drafts] == [second["result"]["message_id"]]
    assert "\\Draft" in drafts[0].flags
    assert core.request("sync", {"name": "test", "password": dovecot.password})["ok"]
    row, = core.call("list_messages", {"account": "test", "folder": "Drafts"})["result"]
    resumed = template(core, dovecot, "draft_template", id=row["id"])
    assert resumed["to"] == [BOB] and resumed["bcc"] == [CAROL]
    assert resumed["text"] == ("more words, now a longer text that goes past the width of one "
                               "line of mail")
    sent = send(core, dovecot, to=resumed["to"], bcc=resumed["bcc"], subject=resumed["subject"],
                text=resumed["text"], draft_id=resumed["draft_id"])
    assert sent["ok"], sent
    assert len(mailbox(dovecot, BOB)) == 1
    deadline = time.monotonic() + 5
    while mailbox(dovecot, folder="Drafts", count=0) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert mailbox(dovecot, folder="Drafts", count=0) == []


def test_suggestions_rank_the_addresses_written_to_by_how_often(core, servers):
    dovecot, _ = servers
    for to in ("Carol Builder <%s>" % CAROL, "Bob Builder <%s>" % BOB, CAROL):
        assert send(core, dovecot, to=[to], subject="s", text="t")["ok"]
    suggest = lambda prefix: core.call("address_suggest", {"account": "test",  # noqa: E731
                                                          "prefix": prefix})["result"]
    assert suggest("BUILD") == [{"name": "Carol Builder", "address": CAROL},
                                {"name": "Bob Builder", "address": BOB}]
    assert suggest("bob@") == [{"name": "Bob Builder", "address": BOB}]
    assert suggest("uilder") == [] and suggest("") == []
