"""Watching a folder: the IDLE session tells the page of each change with an
unsolicited new_mail answer (request id 0), the messages already stored."""

import json
import time

from dovecot import append


def wait_unsolicited(core, operation, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for entry in core.unsolicited:
            if entry[0] == operation.encode():
                core.unsolicited.remove(entry)
                return entry[1]
        try:
            name, reply, rid = core.receive(max(0.01, deadline - time.monotonic()))
        except AssertionError:
            break
        assert rid == 0, (name, reply, rid)
        core.unsolicited.append((name, json.loads(reply)))
    raise AssertionError("no %s from the Core" % operation)


def test_watch_reports_new_and_changed_mail_until_unwatched(core, server):
    core.call("account_set", server.account())
    password = server.password
    watch = core.request("watch", {"name": "test", "password": password, "folder": "INBOX"})
    assert watch == {"ok": True, "result": {"watching": "INBOX"}}
    # The watch brought the folder up to date before it began.
    stored = core.call("count_messages", {"folder": "INBOX"})["result"]
    assert stored > 0

    imap = server.client()
    uid = append(imap, "INBOX", b"From: =?utf-8?q?Zo=C3=AB?= <zoe@example.org>\r\n"
                 b"Subject: Lunch?\r\n\r\nAt noon.\r\n")
    news = wait_unsolicited(core, "new_mail")
    assert news["ok"] is True
    result = news["result"]
    assert (result["folder"], result["new"]) == ("INBOX", 1)
    assert [(m["uid"], m["from_name"], m["subject"]) for m in result["messages"]] == [
        (uid, "Zoë", "Lunch?")]
    rows = core.call("list_messages", {"folder": "INBOX", "limit": 1000})["result"]
    assert len(rows) == stored + 1
    assert result["unseen"] == sum(1 for r in rows if not r["seen"])

    # Other requests go on while the folder is watched.
    assert core.call("count_messages", {"folder": "INBOX"})["result"] == stored + 1
    imap.select("INBOX")
    imap.uid("STORE", str(uid), "+FLAGS", "(\\Seen)")
    changed = wait_unsolicited(core, "new_mail")["result"]
    assert (changed["new"], changed["changed"], changed["unseen"]) == (
        0, 1, result["unseen"] - 1)

    assert core.call("unwatch", {"name": "test", "folder": "INBOX"})["ok"]
    append(imap, "INBOX", b"Subject: unwatched\r\n\r\nx\r\n")
    imap.logout()
    time.sleep(1.5)
    assert core.from_core.receiveMessage() is None
    assert core.call("count_messages", {"folder": "INBOX"})["result"] == stored + 1


def test_watch_of_a_missing_folder_or_with_a_wrong_password_fails(core, server):
    core.call("account_set", server.account())
    for args, error in [({"folder": "Nowhere"}, "Mailbox doesn't exist"),
                        ({"folder": "INBOX", "password": "wrong"}, "Authentication failed")]:
        request = dict({"name": "test", "password": server.password}, **args)
        reply = core.request("watch", request)
        assert reply["ok"] is False and error in reply["error"], reply
