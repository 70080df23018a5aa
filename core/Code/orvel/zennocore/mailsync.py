"""Syncing one folder of a logged-in IMAP session into the store.

The store keeps each folder's UIDVALIDITY and highest UID. A sync checks the
flags and UIDs of the known messages in one UID FETCH (flag changes and
expunges), then fetches what lies above the highest UID in batches, all
batches sent at once so that the server keeps writing while replies are
parsed and stored. The whole folder is one step of the store: a sync that
fails leaves the folder as it was.
"""

import json

import mimehdr

from . import fetchitems
from .headers import addresses, decode_words
from .imap import ImapError

BATCH = 500
HEADER_FIELDS = b"FROM TO CC SUBJECT DATE MESSAGE-ID"
FETCH_ITEMS = (b"(UID FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE "
               b"BODY.PEEK[HEADER.FIELDS (" + HEADER_FIELDS + b")])")
_HEADER_KEY = b"BODY[HEADER.FIELDS]"
_SEEN = "\\Seen"
_FLAGGED = "\\Flagged"


def flags_text(flags):
    return " ".join(sorted(flag.decode("utf-8", "replace") for flag in flags
                           if isinstance(flag, bytes) and flag != b"\\Recent"))


def _first(headers, name):
    values = headers.get(name)
    return values[0] if values else b""


def _addresses(headers, names):
    out = []
    for name in names:
        for value in headers.get(name, ()):
            out.extend(addr for _, addr in addresses(value))
    return ", ".join(out)


def message_row(account, folder, items):
    """The store's row of one fetched message, or None when the reply lacks
    what a row needs."""
    uid = items.get(b"UID")
    if uid is None or not uid.isdigit():
        return None
    flags = items.get(b"FLAGS")
    flags = flags_text(flags) if isinstance(flags, list) else ""
    block = items.get(_HEADER_KEY)
    headers = mimehdr.parse_header(block, True) if isinstance(block, bytes) else {}
    sender = _first(headers, b"from")
    senders = addresses(sender) if sender else ()
    sender_name, sender_addr = senders[0] if senders else ("", "")
    date = _first(headers, b"date").strip()
    sent_at = fetchitems.unix_time(date) or fetchitems.unix_time(items.get(b"INTERNALDATE"))
    size = items.get(b"RFC822.SIZE")
    parts = fetchitems.leaf_parts(items.get(b"BODYSTRUCTURE"))
    attachments = [{"filename": p["filename"], "type": p["type"], "size": p["size"],
                    "part": p["part"]} for p in parts if p["attachment"]]
    words = flags.split()
    return (account, folder, int(uid), flags, _SEEN in words, _FLAGGED in words,
            _first(headers, b"message-id").strip().decode("utf-8", "replace"),
            decode_words(_first(headers, b"subject").strip()),
            sender_name, sender_addr,
            _addresses(headers, (b"to", b"cc")), date.decode("utf-8", "replace"), sent_at,
            int(size) if isinstance(size, bytes) and size.isdigit() else 0,
            json.dumps(attachments), json.dumps(parts))


def _uid_ranges(low, high):
    while low <= high:
        top = min(high, low + BATCH - 1)
        yield low, top
        low = top + 1


def sync_folder(client, store, account, folder):
    """Brings one folder of the store up to date; returns counts of what
    changed: messages (now stored), new, changed, removed."""
    status = client.select(folder)
    uidvalidity = status["uidvalidity"]
    uidnext = status["uidnext"]
    with store.writing() as cursor:
        state = store.folder_state(account, folder)
        highest = state["highest_uid"] if state else 0
        if state is None or state["uidvalidity"] != uidvalidity:
            # The server renumbered the folder: what we hold means nothing now.
            store.reset_folder(cursor, account, folder)
            highest = 0
        changed = removed = 0
        if highest and status["exists"]:
            changed, removed = _check_known(client, store, cursor, account, folder, highest)
        elif highest:
            known = store.known_flags(cursor, account, folder)
            store.remove_uids(cursor, account, folder, list(known))
            removed = len(known)
        new, top = _fetch_new(client, store, cursor, account, folder, highest, uidnext,
                              status["exists"])
        store.set_folder_state(cursor, account, folder, uidvalidity, uidnext, max(highest, top))
        messages = cursor.execute("SELECT COUNT(*) FROM messages WHERE account = ? AND "
                                  "folder = ?", (account, folder)).fetchall()[0][0]
    return {"messages": messages, "new": new, "changed": changed, "removed": removed,
            "since_uid": highest}


def _check_known(client, store, cursor, account, folder, highest):
    """Flag changes and expunges among the UIDs up to `highest`."""
    known = store.known_flags(cursor, account, folder)
    seen_uids = set()
    changes = []

    def on_fetch(response):
        data = response.data
        if b"FETCH" not in data[:40]:
            return
        _, items = fetchitems.items_of(response.parsed())
        if not items:
            return
        uid = items.get(b"UID")
        flags = items.get(b"FLAGS")
        if uid is None or not uid.isdigit() or not isinstance(flags, list):
            return
        uid = int(uid)
        seen_uids.add(uid)
        text = flags_text(flags)
        if uid in known and known[uid] != text:
            words = text.split()
            changes.append((text, _SEEN in words, _FLAGGED in words, uid))

    client.command(b"UID FETCH 1:%d (UID FLAGS)" % highest, on_fetch)
    gone = [uid for uid in known if uid not in seen_uids]
    store.update_flags(cursor, account, folder, changes)
    store.remove_uids(cursor, account, folder, gone)
    return len(changes), len(gone)


def _fetch_new(client, store, cursor, account, folder, highest, uidnext, exists):
    """Fetches and stores the messages above `highest`; returns (count, top UID)."""
    if not exists:
        return 0, highest
    if uidnext is not None and uidnext <= highest + 1:
        return 0, highest
    if uidnext is not None:
        commands = [b"UID FETCH %d:%d %s" % (low, high, FETCH_ITEMS)
                    for low, high in _uid_ranges(highest + 1, uidnext - 1)]
    else:
        commands = [b"UID FETCH %d:* %s" % (highest + 1, FETCH_ITEMS)]
    rows = []
    counters = {"new": 0, "top": highest}

    def on_fetch(response):
        if b"FETCH" not in response.data[:40]:
            return
        _, items = fetchitems.items_of(response.parsed())
        if not items or b"BODYSTRUCTURE" not in items:
            return  # an unsolicited flag update; the next sync sees it
        row = message_row(account, folder, items)
        if row is None or row[2] <= highest:
            return  # "n:*" always answers with the last message
        rows.append(row)
        if row[2] > counters["top"]:
            counters["top"] = row[2]
        if len(rows) >= BATCH:
            store.insert_rows(cursor, rows)
            counters["new"] += len(rows)
            rows.clear()

    tags = [client.send(command) for command in commands]
    try:
        for tag in tags:
            client.collect(tag, on_fetch)
    except ImapError:
        client.close()  # the pipeline is out of step: the session starts over
        raise
    if rows:
        store.insert_rows(cursor, rows)
        counters["new"] += len(rows)
    return counters["new"], counters["top"]
