"""APPEND of a message from a file, sent in pieces (a literal of its size,
without waiting for the server's go-ahead where LITERAL+ allows), and removal
of a message by UID (UID EXPUNGE where UIDPLUS allows)."""

import re

from .imap import ImapError

_APPENDUID = re.compile(rb"\[APPENDUID \d+ (\d+)\]", re.I)
_PIECE = 1 << 20


def append_file(client, folder, flags, head, handle, size):
    """Appends head + the rest of `handle` (size bytes) to the folder with
    the flags (bytes such as b"\\Seen"); the new UID when the server says it."""
    total = len(head) + size
    plus = "LITERAL+" in client.capabilities
    command = b"APPEND " + client._mailbox(folder) + b" (" + flags + b") {%d%s}" % (
        total, b"+" if plus else b"")
    tag = client.send(command)
    if not plus:
        client._start_deadline()
        response = client._read_response()
        if not response.startswith(b"+"):
            client._finish_failed(tag, response)
    client._write(head)
    while True:
        piece = handle.read(_PIECE)
        if not piece:
            break
        client._write(piece)
    client._write(b"\r\n")
    text = client.collect(tag)
    found = _APPENDUID.search(text)
    return int(found.group(1)) if found else None


def remove_uid(client, folder, uid):
    """Removes one message from the folder by UID."""
    if client.selected != folder:
        client.select(folder)
    client.command(b"UID STORE %d +FLAGS.SILENT (\\Deleted)" % uid)
    if "UIDPLUS" in client.capabilities:
        client.command(b"UID EXPUNGE %d" % uid)
    else:
        raise ImapError("the server cannot remove one message alone (no UIDPLUS)")


def add_flag(client, folder, uid, flag):
    if client.selected != folder:
        client.select(folder)
    client.command(b"UID STORE %d +FLAGS.SILENT (%s)" % (uid, flag))
