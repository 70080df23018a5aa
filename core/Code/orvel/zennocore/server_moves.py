"""Moving, flagging and removing a selection of one folder on the server, one
command per folder (or a few for a long UID set), pipelined.

A move is UID MOVE (RFC 6851) where the server offers it; else UID COPY, the
originals flagged \\Deleted, and UID EXPUNGE of exactly those (UIDPLUS). A
server with neither keeps the originals flagged \\Deleted: a plain EXPUNGE
would also remove messages another client marked deleted, so the originals
are only left out of the store."""

import re

from . import fetchitems
from . import mailsync
from . import uid_batches
from .imap import ImapError, parse_reply


def _run(client, lines, on_untagged=None):
    """Sends the lines at once and reads their completions; their texts."""
    tags = [client.send(line) for line in lines]
    texts = []
    try:
        for tag in tags:
            texts.append(client.collect(tag, on_untagged))
    except ImapError:
        # Completions of the later commands are still on their way: the
        # session starts over rather than read them as another's.
        client.close()
        raise
    return texts


def _select(client, folder):
    if client.selected != folder:
        client.select(folder)


def status(client, folder):
    """{"uidnext", "uidvalidity", "messages"} of the folder (STATUS)."""
    found = {}

    def on_status(data):
        if data[:9].upper() != b"* STATUS ":
            return
        for word in (b"UIDNEXT", b"UIDVALIDITY", b"MESSAGES"):
            match = re.search(word + rb" (\d+)", data, re.I)
            if match:
                found[word.decode().lower()] = int(match.group(1))

    client.command(b"STATUS %s (UIDNEXT UIDVALIDITY MESSAGES)" % client.mailbox_argument(folder),
                   on_status)
    return found


def move(client, folder, uids, target, before=None):
    """Moves the UIDs of `folder` to `target`; {old UID: new UID} as COPYUID
    said, or None when the server did not say (a message missing from the
    answer is gone from the folder). `before`, when given, is a list that
    gets the target's STATUS from before the move."""
    if before is not None:
        before.append(status(client, target))
    _select(client, folder)
    mapping = {}
    said = []

    def on_untagged(data):
        if b"[COPYUID " in data[:40].upper():
            said.append(True)
            uid_batches.copied(data, mapping)

    mailbox = client.mailbox_argument(target)
    if "MOVE" in client.capabilities:
        texts = _run(client, uid_batches.commands(b"UID MOVE", uids, mailbox), on_untagged)
    else:
        texts = _run(client, uid_batches.commands(b"UID COPY", uids, mailbox), on_untagged)
        flag(client, folder, uids, b"+", b"\\Deleted")
        if "UIDPLUS" in client.capabilities:
            _run(client, uid_batches.commands(b"UID EXPUNGE", uids), lambda data: None)
    for text in texts:
        if b"[COPYUID " in text.upper():
            said.append(True)
            uid_batches.copied(text, mapping)
    return mapping if said or "UIDPLUS" in client.capabilities else None


def flag(client, folder, uids, sign, flags):
    """UID STORE sign FLAGS.SILENT (flags) on the UIDs; sign b"+", b"-" or b""
    (set exactly)."""
    _select(client, folder)
    _run(client, uid_batches.commands(b"UID STORE", uids, sign + b"FLAGS.SILENT (" + flags + b")"),
         lambda data: None)


def present(client, folder, uids):
    """The UIDs of the list that the folder still holds."""
    _select(client, folder)
    found = set()

    def on_search(data):
        if data[:9].upper() == b"* SEARCH ":
            found.update(int(word) for word in data[9:].split() if word.isdigit())

    lines = uid_batches.commands(b"UID SEARCH UID", uids)
    _run(client, lines, on_search)
    return found & set(uids)


def delete_for_good(client, folder, uids):
    """Flags the UIDs \\Deleted and expunges exactly those where UIDPLUS
    allows; else they stay flagged (and out of the store)."""
    flag(client, folder, uids, b"+", b"\\Deleted")
    if "UIDPLUS" in client.capabilities:
        _run(client, uid_batches.commands(b"UID EXPUNGE", uids), lambda data: None)


def flags_of(client, folder, uids):
    """{UID: flags text as the store keeps it} of those UIDs the folder holds."""
    _select(client, folder)
    found = {}

    def on_fetch(data):
        _, items = fetchitems.items_of(parse_reply(data, None))
        if items and isinstance(items.get(b"FLAGS"), list) and items.get(b"UID", b"").isdigit():
            found[int(items[b"UID"])] = mailsync.flags_text(items[b"FLAGS"])

    _run(client, uid_batches.commands(b"UID FETCH", uids, b"(UID FLAGS)"), on_fetch)
    return found


def all_uids(client, folder):
    client.select(folder)
    found = []

    def on_search(data):
        if data[:9].upper() == b"* SEARCH ":
            found.extend(int(word) for word in data[9:].split() if word.isdigit())

    client.command(b"UID SEARCH ALL", on_search)
    return found
