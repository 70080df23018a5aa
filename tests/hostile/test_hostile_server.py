"""The Core against a hostile IMAP server (a scripted peer over TLS on
loopback): each way of attacking it fails that command in time with an error
that says why, in bounded memory, and leaves the store as it was; or, where
the mail is only odd, the mail is stored and readable. The limits are lowered
through the Core's settings file, so no test needs gigabytes. Each test
prints the Core process's peak memory and the time the operation took."""

import base64
import json
import threading
import time

import pytest

from core_process import CoreProcess
from imap_peer import ImapPeer, Message

MiB = 1 << 20
PASSWORD = "secret"


def header(n):
    return (b"From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: message %d\r\n"
            b"Date: Mon, 01 Jan 2024 10:00:00 +0000\r\nMessage-ID: <%d@example.org>\r\n\r\n"
            % (n, n))


@pytest.fixture
def peer():
    with ImapPeer(PASSWORD) as server:
        server.add_folder(b"INBOX", uidvalidity=7)
        for uid in (1, 2, 3):
            server.add_message(b"INBOX", uid, header(uid), b"body %d\r\n" % uid)
        yield server


@pytest.fixture
def start_core(tmp_path):
    made = []

    def start(**limits):
        plugin = tmp_path / "plugin"
        (plugin / "settings").mkdir(parents=True)
        (plugin / "settings" / "core.json").write_text(json.dumps(limits))
        made.append(CoreProcess(plugin))
        return made[-1]

    yield start
    for core in made:
        core.__exit__()


def sync(core, seconds=60, **extra):
    return core.call("sync", dict({"name": "test", "password": PASSWORD}, **extra), seconds)


def store_state(core):
    """What the store holds: every message's UID and subject, and each
    folder's highest UID."""
    messages = core.call("list_messages", {"limit": 1000})["result"]
    folders = core.call("list_folders", {"name": "test"})["result"]
    return (sorted((m["folder"], m["uid"], m["subject"]) for m in messages),
            sorted((f["name"], f["highest_uid"]) for f in folders))


def synced(core, peer, **account):
    assert core.call("account_set", peer.account(**account))["ok"]
    reply = sync(core)
    assert reply["ok"], reply
    return store_state(core)


class Measured:
    """The wall time of one operation and the growth of the process's peak
    memory over it, printed, and held to bounds."""

    def __init__(self, core, what):
        self.core, self.what = core, what

    def __enter__(self):
        self.peak = self.core.peak()
        self.started = time.monotonic()
        return self

    def __exit__(self, kind, *_):
        self.seconds = time.monotonic() - self.started
        peak = self.core.peak()
        self.growth = peak - self.peak
        print("%s: %.2f s, peak %.1f MiB (%.1f MiB more)"
              % (self.what, self.seconds, peak / MiB, self.growth / MiB))

    def within(self, seconds, growth):
        assert self.seconds < seconds, self.seconds
        assert self.growth < growth, self.growth / MiB


def flood(session, data, total):
    """Sends `data`, then `total` bytes of "x" in large writes."""
    session.send(data)
    block = b"x" * MiB
    for _ in range(total // MiB):
        session.send(block)
    session.stall()


# (what, limits, the reply's start, bytes sent after it, the limit the error names)
FLOODS = [
    ("a literal just past the limit", {"literal_limit": MiB},
     b"* 4 FETCH (UID 4 BODY[HEADER.FIELDS (FROM)] {%d}\r\n" % (MiB + 1), MiB + 1,
     "literal_limit"),
    ("a literal of 2 GiB", {"literal_limit": 4 * MiB},
     b"* 4 FETCH (UID 4 BODY[HEADER.FIELDS (FROM)] {%d}\r\n" % (2 << 30), 160 * MiB,
     "literal_limit"),
    ("a response that never ends", {"response_limit": 4 * MiB},
     b"* 4 FETCH (UID 4 FLAGS (", 160 * MiB, "response_limit"),
]


@pytest.mark.parametrize("what, limits, start, size, limit", FLOODS, ids=[f[0] for f in FLOODS])
def test_past_a_limit_the_sync_fails_in_bounded_memory(peer, start_core, what, limits, start,
                                                       size, limit):
    core = start_core(**limits)
    before = synced(core, peer)
    peer.add_message(b"INBOX", 4, header(4))
    peer.handlers[b"UID FETCH"] = lambda session, tag, arguments: (
        flood(session, start, size) if arguments.startswith(b"4:") else session.fetch(tag, arguments))
    with Measured(core, what) as measured:
        reply = sync(core)
    assert reply["ok"] is False and limit in reply["error"], reply
    measured.within(20, 48 * MiB)
    assert store_state(core) == before
    del peer.handlers[b"UID FETCH"]
    assert sync(core)["result"]["new"] == 1  # the connection was dropped, the next one works


def trickle_greeting(session):
    session.trickle(b"* OK " + b"x" * 1000 + b"\r\n", 0.05)


def trickle_fetch(session, tag, arguments):
    if not arguments.startswith(b"4:"):
        return session.fetch(tag, arguments)
    session.trickle(b"* 4 FETCH (UID 4 FLAGS (" + b"x" * 100000, 0.05)


@pytest.mark.parametrize("operation, hook", [("account_test", "greeting"), ("sync", "fetch")])
def test_a_trickling_server_misses_the_command_deadline(peer, start_core, operation, hook):
    core = start_core()
    before = synced(core, peer, timeout=2)
    peer.add_message(b"INBOX", 4, header(4))
    if hook == "greeting":
        peer.greeting = trickle_greeting
    else:
        peer.handlers[b"UID FETCH"] = trickle_fetch
    with Measured(core, "%s, one byte every 50 ms" % operation) as measured:
        reply = core.call(operation, {"name": "test", "password": PASSWORD}, 30)
    assert reply["ok"] is False and "did not answer in time" in reply["error"], reply
    assert "2 s" in reply["error"]
    measured.within(6, 16 * MiB)
    assert store_state(core) == before
    # The account's session is free again: the next sync runs at once.
    peer.greeting = b"* OK [CAPABILITY IMAP4rev1 LITERAL+ AUTH=PLAIN] ready"
    peer.handlers.clear()
    started = time.monotonic()
    assert sync(core)["result"]["new"] == 1
    assert time.monotonic() - started < 3


def nested(depth):
    leaf = b'("text" "plain" ("charset" "utf-8" "name" "a.txt") NIL NIL "7bit" 9 1 NIL NIL NIL NIL)'
    return b"(" * depth + leaf + b' "mixed")' * depth


def test_a_structure_nested_10000_deep_is_stored_without_it_and_reads_as_text(peer, start_core):
    core = start_core()
    synced(core, peer)
    peer.add_message(b"INBOX", 4, header(4), b"deep text", structure=nested(10000))
    with Measured(core, "a structure 10,000 deep") as measured:
        reply = sync(core)
    assert reply["ok"] and reply["result"]["new"] == 1, reply
    measured.within(10, 48 * MiB)
    messages = core.call("list_messages", {"limit": 10})["result"]
    deep = next(m for m in messages if m["uid"] == 4)
    assert deep["attachments"] in ([], "[]")
    body = core.call("get_body", {"id": deep["id"], "password": PASSWORD})
    assert body["ok"], body
    assert (body["result"]["type"], body["result"]["text"]) == ("text/plain", "deep text")
    # A structure within the limit still gives its parts.
    peer.add_message(b"INBOX", 5, header(5), b"fine text", structure=nested(20))
    assert sync(core)["result"]["new"] == 1


def test_fetch_replies_for_uids_not_asked_are_ignored_and_logged(peer, start_core):
    core = start_core()
    synced(core, peer)
    peer.add_message(b"INBOX", 4, header(4))
    # Replies the server adds to the one asked: at and above UIDNEXT (5).
    strays = {uid: Message(uid, header(uid), b"", [], None) for uid in (9, 4294967295)}

    def fetch(session, tag, arguments):
        replies = session.fetch_replies(arguments)
        if arguments.startswith(b"4:"):
            items = arguments.partition(b" ")[2]
            replies += [session.fetch_reply(uid, m, items) for uid, m in strays.items()]
        session.send(b"".join(replies) + tag + b" OK done\r\n")

    peer.handlers[b"UID FETCH"] = fetch
    with Measured(core, "replies for UIDs not asked") as measured:
        reply = sync(core)
    assert reply["ok"] and reply["result"]["new"] == 1, reply
    measured.within(10, 16 * MiB)
    messages, folders = store_state(core)
    assert [uid for _, uid, _ in messages] == [1, 2, 3, 4]
    assert folders == [("INBOX", 4)]
    # The highest UID stayed honest: the next message is fetched.
    peer.add_message(b"INBOX", 5, header(5))
    assert sync(core)["result"]["new"] == 1
    log = core.close()
    assert "not asked" in log and "4294967295" in log, log


def test_mailbox_names_that_are_not_modified_utf7_are_named_as_listed(peer, start_core):
    core = start_core()
    names = {b"Entw\xfcrfe": "Entwürfe", b"Caf\xc3\xa9": "Café", b"a&b": "a&b",
             b"Entw&APw-rfe2": "Entwürfe2"}
    for uid, wire in enumerate(names, 1):
        peer.add_folder(wire)
        peer.add_message(wire, uid, header(uid), b"in %s\r\n" % wire)
    with Measured(core, "8-bit mailbox names") as measured:
        state = synced(core, peer)
    measured.within(10, 16 * MiB)
    assert state[1] == sorted([("INBOX", 3)] + [(name, uid) for uid, name in
                                                 enumerate(names.values(), 1)])
    selected = [c.split(b" ", 2)[2] for c in peer.commands if c.split(b" ")[1] == b"SELECT"]
    assert set(selected) >= {b'"Entw&APw-rfe2"', b'"a&b"', b"Entw\xfcrfe", b"Caf\xc3\xa9"}
    # A new connection names the folder the same way when it reads a message.
    assert core.call("account_set", peer.account())["ok"]
    message = next(m for m in core.call("list_messages", {"limit": 100})["result"]
                   if m["folder"] == "Entwürfe")
    body = core.call("get_body", {"id": message["id"], "password": PASSWORD})
    assert body["ok"] and body["result"]["text"] == "in Entw\ufffdrfe\r\n", body


def test_parts_stream_to_their_files_and_a_large_one_is_not_shown(peer, start_core, tmp_path):
    core = start_core(literal_limit=MiB, response_limit=2 * MiB, part_limit=MiB)
    synced(core, peer)
    data = bytes(range(256)) * (96 * 1024)  # 24 MiB
    encoded = base64.encodebytes(data)
    structure = (b'(("text" "plain" ("charset" "utf-8") NIL NIL "7bit" 5 1 NIL NIL NIL NIL)'
                 b'("application" "octet-stream" ("name" "big.bin") NIL NIL "base64" %d NIL '
                 b'("attachment" ("filename" "big.bin")) NIL NIL) "mixed")' % len(encoded))
    peer.add_message(b"INBOX", 4, header(4), encoded, structure=structure)
    assert sync(core)["result"]["new"] == 1
    row = next(m for m in core.call("list_messages", {"limit": 10})["result"] if m["uid"] == 4)
    shown = core.call("get_body", {"id": row["id"], "part": "2", "password": PASSWORD})
    assert shown["ok"], shown
    assert shown["result"]["too_large"] is True and shown["result"]["text"] == ""
    assert "data" not in shown["result"]
    target = tmp_path / "big.bin"
    with Measured(core, "save_attachment of 24 MiB") as measured:
        saved = core.call("save_attachment", {"id": row["id"], "part": "2", "path": str(target),
                                              "password": PASSWORD})
    assert saved["ok"] and saved["result"]["size"] == len(data), saved
    measured.within(20, 24 * MiB)
    assert target.read_bytes() == data
