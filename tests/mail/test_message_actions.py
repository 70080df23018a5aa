"""Moving, trashing, archiving, junking and flagging selections against the
private Dovecot, checked on the server with imaplib, with their undo; the path
of a server without MOVE and UIDPLUS; folders made, renamed and deleted."""

import re
import time

import pytest

from dovecot import Dovecot

INBOX_SIZE = 1010
UNTOUCHED = "<keep@test>"


def raw_message(n, folder="INBOX"):
    return (b"From: Sender %d <s%d@example.org>\r\nTo: ann@example.org\r\n"
            b"Subject: message %d\r\nMessage-ID: <m%d@test>\r\n"
            b"Date: Mon, 4 Jan 2027 10:%02d:00 +0000\r\n\r\nbody %d\r\n" % (
                n, n, n, n, n % 60, n))


def mailbox(size=INBOX_SIZE):
    messages = [("INBOX", raw_message(n), "S" if n % 3 == 0 else "", 1800000000 + n)
                for n in range(size)]
    keep = (b"From: k@example.org\r\nSubject: keep\r\nMessage-ID: " + UNTOUCHED.encode() +
            b"\r\n\r\nx\r\n")
    messages.append(("INBOX", keep, "F", 1800000000))
    messages.append(("Work", raw_message(9000), "", 1800000000))
    return messages


class PlainDovecot(Dovecot):
    """A Dovecot that offers neither MOVE nor UIDPLUS."""

    def _write_config(self):
        super()._write_config()
        with open(self.config, "a") as conf:
            conf.write("protocol imap {\n  imap_capability = IMAP4rev1 LITERAL+ SASL-IR "
                       "LOGIN-REFERRALS ID ENABLE IDLE NAMESPACE SPECIAL-USE\n}\n")


def start(kind=Dovecot, size=INBOX_SIZE):
    server = kind()
    server.fill(mailbox(size))
    server.start()
    return server


@pytest.fixture
def server():
    with start() as dovecot:
        yield dovecot


def on_server(server, folder):
    """{Message-ID: set of flags} of a folder as imaplib sees it."""
    imap = server.client()
    try:
        status, _ = imap.select('"%s"' % folder)
        if status != "OK":
            return None
        status, data = imap.uid("FETCH", "1:*", "(FLAGS BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])")
        found = {}
        for item in data:
            if not isinstance(item, tuple):
                continue
            flags = set(re.search(rb"FLAGS \(([^)]*)\)", item[0]).group(1).decode().split())
            message_id = item[1].decode().split(":", 1)[1].strip()
            flags.discard("\\Recent")
            found[message_id] = flags
        return found
    finally:
        imap.logout()


def folders_on_server(server):
    imap = server.client()
    try:
        _, data = imap.list()
        return {line.decode().rsplit(' "/" ', 1)[1].strip('"') for line in data}
    finally:
        imap.logout()


def call(core, operation, **args):
    reply = core.request(operation, args)
    assert reply["ok"], reply
    return reply["result"]


def synced(core, server):
    call(core, "account_set", **server.account())
    call(core, "sync", name="test", password=server.password)
    return {row["subject"]: row for row in core.call(
        "list_messages", {"limit": 5000, "order": "id", "folder": "INBOX"})["result"]}


def ids_of(rows, numbers):
    return [rows["message %d" % n]["id"] for n in numbers]


def message_ids(numbers):
    return {"<m%d@test>" % n for n in numbers}


ACTIONS = [
    ("move_messages", {"folder": "Work"}, "Work", None),
    ("trash_messages", {}, "Trash", None),
    ("archive_messages", {}, "Archive", None),
    ("junk_messages", {"junk": True}, "Junk", "$Junk"),
]


@pytest.mark.parametrize("count", [1, 500])
@pytest.mark.parametrize("operation, extra, target, keyword", ACTIONS)
def test_action_moves_the_selection_on_the_server_and_undo_puts_it_back(
        core, server, sent_commands, operation, extra, target, keyword, count):
    rows = synced(core, server)
    numbers = list(range(0, 2 * count, 2))  # scattered: every other message
    before = on_server(server, "INBOX")
    del sent_commands[:]
    answer = call(core, operation, ids=ids_of(rows, numbers), password=server.password, **extra)
    assert (answer["folder"], answer["moved"], answer["pending"]) == (target, count, False)
    # One command for the whole selection, however large.
    moves = [c for c in sent_commands if c.startswith((b"UID MOVE", b"UID COPY"))]
    assert len(moves) == 1

    inbox, moved = on_server(server, "INBOX"), on_server(server, target)
    assert set(before) - set(inbox) == message_ids(numbers)
    assert all(inbox[m] == before[m] for m in inbox)  # nothing else touched
    assert set(moved) >= message_ids(numbers)
    for message_id in message_ids(numbers):
        want = set(before[message_id]) | ({keyword} if keyword else set())
        assert moved[message_id] == want
    # The store knows where each went, without a sync.
    listed = core.call("list_messages", {"folder": target, "limit": 5000})["result"]
    assert {r["subject"] for r in listed} >= {"message %d" % n for n in numbers}
    assert all(r["uid"] for r in listed)
    # Nor does the next sync take them for new mail.
    assert call(core, "sync", name="test", password=server.password)["new"] == 0
    again = core.call("list_messages", {"folder": target, "limit": 5000})["result"]
    assert {r["id"] for r in again} == {r["id"] for r in listed}

    assert call(core, "undo", token=answer["undo"], password=server.password)["undone"] == count
    assert on_server(server, "INBOX") == before
    assert not set(on_server(server, target) or {}) & message_ids(numbers)
    back = core.call("list_messages", {"folder": "INBOX", "limit": 5000})["result"]
    assert len(back) == len(before)


def test_flags_of_a_selection_and_mark_all_read_with_their_undo(core, server):
    rows = synced(core, server)
    numbers = [1, 2, 4, 300]
    before = on_server(server, "INBOX")
    flagged = call(core, "set_flags", ids=ids_of(rows, numbers), flagged=True,
                   password=server.password)
    after = on_server(server, "INBOX")
    assert all("\\Flagged" in after[m] for m in message_ids(numbers))
    assert call(core, "undo", token=flagged["undo"], password=server.password)
    assert on_server(server, "INBOX") == before

    read = call(core, "mark_all_read", folder="INBOX", password=server.password)
    assert read["changed"] == sum(1 for flags in before.values() if "\\Seen" not in flags)
    assert all("\\Seen" in flags for flags in on_server(server, "INBOX").values())
    assert core.call("unread_counts", {})["result"]["folders"]["INBOX"] == 0
    call(core, "undo", token=read["undo"], password=server.password)
    assert on_server(server, "INBOX") == before
    unread = core.call("unread_counts", {})["result"]["folders"]["INBOX"]
    assert unread == sum(1 for flags in before.values() if "\\Seen" not in flags)


def test_undo_lapses_after_another_action_on_the_messages_or_after_ten_seconds(core, server):
    rows = synced(core, server)
    first = call(core, "set_flags", ids=ids_of(rows, [1, 2]), flagged=True,
                 password=server.password)
    second = call(core, "set_flags", ids=ids_of(rows, [2]), seen=True, password=server.password)
    state = on_server(server, "INBOX")
    reply = core.request("undo", {"token": first["undo"], "password": server.password})
    assert reply == {"ok": False, "error": "nothing to undo"}
    assert on_server(server, "INBOX") == state

    book = core.core._operations["undo"][1].__self__.undo_book
    clock = [time.monotonic()]
    book._clock = lambda: clock[0]
    late = call(core, "archive_messages", ids=ids_of(rows, [5]), password=server.password)
    clock[0] += 10.5
    assert core.request("undo", {"token": late["undo"]})["ok"] is False
    assert core.request("undo", {"token": second["undo"]})["ok"] is False
    assert "<m5@test>" in on_server(server, "Archive")


def test_trash_in_the_trash_deletes_for_good_only_once_confirmed(core, server):
    rows = synced(core, server)
    moved = call(core, "trash_messages", ids=ids_of(rows, [7, 8]), password=server.password)
    in_trash = moved["ids"]
    asked = call(core, "trash_messages", ids=in_trash, password=server.password)
    assert asked["needs_confirm"] == 2 and len(on_server(server, "Trash")) == 2
    gone = call(core, "trash_messages", ids=in_trash, confirmed=True, password=server.password)
    assert gone["deleted"] == 2 and on_server(server, "Trash") == {}
    assert UNTOUCHED in on_server(server, "INBOX")


def test_without_move_or_uidplus_the_originals_stay_flagged_and_others_deleted_survive(
        core, sent_commands):
    with start(PlainDovecot, size=30) as server:
        imap = server.client()
        imap.select("INBOX")
        status, data = imap.uid("SEARCH", None, "HEADER", "Message-ID", UNTOUCHED)
        imap.uid("STORE", data[0].decode(), "+FLAGS", "(\\Deleted)")
        imap.logout()
        rows = synced(core, server)
        del sent_commands[:]
        answer = call(core, "move_messages", ids=ids_of(rows, [3, 4, 5]), folder="Work",
                      password=server.password)
        assert answer["moved"] == 3
        assert not [c for c in sent_commands if c.startswith((b"UID MOVE", b"EXPUNGE",
                                                             b"UID EXPUNGE"))]
        inbox = on_server(server, "INBOX")
        assert inbox[UNTOUCHED] == {"\\Deleted", "\\Flagged"}
        assert all("\\Deleted" in inbox[m] for m in message_ids([3, 4, 5]))
        assert set(on_server(server, "Work")) >= message_ids([3, 4, 5])
        # The originals are out of the store, and a sync does not bring them back.
        call(core, "sync", name="test", password=server.password)
        listed = {r["subject"] for r in core.call(
            "list_messages", {"folder": "INBOX", "limit": 100})["result"]}
        assert not listed & {"message 3", "message 4", "message 5"}
        call(core, "undo", token=answer["undo"], password=server.password)
        assert not set(on_server(server, "Work")) - {"<m9000@test>"} - {
            m for m, f in on_server(server, "Work").items() if "\\Deleted" in f}
        assert on_server(server, "INBOX")[UNTOUCHED] == {"\\Deleted", "\\Flagged"}


def test_folders_are_made_renamed_and_deleted_with_their_messages_and_undone(core, server):
    synced(core, server)
    made = call(core, "create_folder", name="Projects", password=server.password)
    assert made["folder"] == "Projects" and "Projects" in folders_on_server(server)
    below = call(core, "create_folder", name="Old", parent="Projects", password=server.password)
    assert below["folder"] == "Projects/Old"
    refused = core.request("delete_folder", {"folder": "Projects", "password": server.password})
    assert refused["ok"] is False and "Projects" in folders_on_server(server)
    call(core, "undo", token=below["undo"], password=server.password)
    assert "Projects/Old" not in folders_on_server(server)

    renamed = call(core, "rename_folder", folder="Work", name="Jobs", password=server.password)
    assert renamed["folder"] == "Jobs"
    assert "<m9000@test>" in on_server(server, "Jobs")
    assert [r["folder"] for r in core.call("list_messages", {"folder": "Jobs"})["result"]] == \
        ["Jobs"]
    call(core, "undo", token=renamed["undo"], password=server.password)
    assert "Work" in folders_on_server(server) and "Jobs" not in folders_on_server(server)

    deleted = call(core, "delete_folder", folder="Work", password=server.password)
    assert deleted["messages"] == 1 and "Work" not in folders_on_server(server)
    assert "<m9000@test>" in on_server(server, "Trash")
    call(core, "undo", token=deleted["undo"], password=server.password)
    assert on_server(server, "Work") == {"<m9000@test>": set()}
    assert "<m9000@test>" not in on_server(server, "Trash")


def test_not_junk_takes_a_message_out_of_the_junk_folder_with_the_keyword(core, server):
    rows = synced(core, server)
    junked = call(core, "junk_messages", ids=ids_of(rows, [6]), password=server.password)
    back = call(core, "junk_messages", ids=junked["ids"], junk=False, password=server.password)
    assert back["folder"] == "INBOX" and on_server(server, "Junk") == {}
    assert on_server(server, "INBOX")["<m6@test>"] == {"\\Seen", "$NotJunk"}
