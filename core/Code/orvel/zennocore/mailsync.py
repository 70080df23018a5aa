"""Syncing one folder of a logged-in IMAP session into the store.

The store keeps each folder's UIDVALIDITY, highest UID and, where the server
has CONDSTORE, its HIGHESTMODSEQ. A sync learns the flag changes and expunges
among the known messages: with QRESYNC from the SELECT itself (the changes
since the stored HIGHESTMODSEQ, RFC 7162), with CONDSTORE alone from a UID
FETCH of the flags changed since then, else from one UID FETCH of every known
message's flags; so where the server offers them, a resync costs what
changed, not what the folder holds. Then it fetches what lies above the highest UID in batches, all
batches sent at once so that the server keeps writing while replies are
parsed and stored. The whole folder is one step of the store: a sync that
fails leaves the folder as it was. Only replies for the UIDs asked are
stored: a server's reply for any other UID is logged and left out, so it can
neither add a message nor move the folder's highest UID.
"""

import contextlib
import gc
import json
import re

import fetchparse
import mimehdr

from . import fetchitems
from .core_log import log
from .headers import addresses, decode_words, printable
from .imap import ImapError
from .kept import kept
from .rowfields import FROM_NAME, SUBJECT, UID, row as named_row
from .windows1252 import header_text

BATCH = 500
HEADER_FIELDS = b"FROM TO CC SUBJECT DATE MESSAGE-ID"
FETCH_ITEMS = (b"(UID FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE "
               b"BODY.PEEK[HEADER.FIELDS (" + HEADER_FIELDS + b")])")
_HEADER_KEY = b"BODY[HEADER.FIELDS]"
_parse = fetchparse.ParenReplyParser().parse
_native_row = fetchparse.message_row
_parse_header = mimehdr.parse_header
_parse_addresses = mimehdr.parse_addresses
_unix_time = fetchitems.unix_time
_NONE = (b"",)


def flags_text(flags):
    """The flags as the store keeps them: sorted, without the session's \\Recent."""
    try:
        return _flag_texts[tuple(flags)]
    except KeyError:
        pass
    except TypeError:  # a list among the flags: no plain flag list
        return _flags_text(flags)
    text = _flags_text(flags)
    if len(_flag_texts) < 256:
        _flag_texts[tuple(flags)] = text
    return text


# A mailbox holds few combinations of flags: their texts are kept.
_flag_texts = {}


def _flags_text(flags):
    if b"\\Recent" in flags:
        flags = [flag for flag in flags if flag != b"\\Recent"]
    if not all(isinstance(flag, bytes) for flag in flags):
        flags = [flag for flag in flags if isinstance(flag, bytes)]
    return b" ".join(sorted(flags)).decode("utf-8", "replace")


_json = json.JSONEncoder(ensure_ascii=False, separators=(",", ":")).encode
# A BODYSTRUCTURE without these words has no named part and no attachment.
# RFC 2231 forms (name*, name*0, name*0*, ...) count as names.
_PART_MARKERS = re.compile(rb'"(?:attachment"|(?:file)?name[*"]|message" "rfc822")', re.I)


def _recipients(values):
    """The addresses of every value of To (or of Cc) joined by ", " (mimehdr:
    the addresses themselves are ASCII)."""
    if not values:
        return ""
    if len(values) == 1:
        return _addresses_of(values[0]).decode("utf-8", "replace")
    out = [_addresses_of(value) for value in values]
    return b", ".join([piece for piece in out if piece]).decode("utf-8", "replace")


def header_recipients(block, name):
    """The addresses of one recipient field (b"to", b"cc") of a header block,
    as the row keeps them."""
    return _recipients(_parse_header(block, True).get(name))


def _addresses_of(value):
    """The addresses of one address header's value, joined by ", "."""
    return b", ".join([addr for _, addr in _parse_addresses(b"To: " + value)])


def _sender(value):
    if not value:
        return "", ""
    return kept(_senders, value, _read_sender, value)


# Most of a mailbox comes from few senders: their decoded addresses are kept.
_senders = {}


def _read_sender(value):
    if value.isascii():
        found = _parse_addresses(b"From: " + value)
        return (decode_words(found[0][0]), found[0][1].decode()) if found else ("", "")
    found = addresses(value)
    return found[0] if found else ("", "")


def _structure(data, items):
    """(attachments, structure) as the store keeps them: ("[]", None) for a
    message without named parts (it keeps no structure: get_body reads it
    when it is needed), else None, which the store decides from the parts
    when it reads the row, and the parts as JSON."""
    start = data.find(b"BODYSTRUCTURE")
    end = data.find(b"BODY[", start)
    if start < 0 or not _PART_MARKERS.search(data, start, end if end > 0 else len(data)):
        return "[]", None
    try:
        parts = fetchitems.structure_parts(items.get(b"BODYSTRUCTURE"))
    except fetchitems.StructureTooDeep:
        return "[]", None  # read as plain text when it is opened
    return None, _json(parts)


def message_row(account, folder, items, data):
    """The store's row of one fetched message (data: the whole reply, items:
    its parsed items), or None when the reply lacks what a row needs."""
    uid = items.get(b"UID")
    if uid is None or not uid.isdigit():
        return None
    flags = items.get(b"FLAGS")
    flags = flags_text(flags) if flags else ""
    block = items.get(_HEADER_KEY)
    headers = _parse_header(block, True) if block else {}
    get = headers.get
    sender_name, sender_addr = _sender((get(b"from") or _NONE)[0])
    date = (get(b"date") or _NONE)[0].strip()
    size = items.get(b"RFC822.SIZE")
    attachments, structure = _structure(data, items)
    return named_row(
        account=account, folder=folder, uid=int(uid), flags=flags, seen="\\Seen" in flags,
        flagged="\\Flagged" in flags,
        message_id=header_text((get(b"message-id") or _NONE)[0].strip()),
        subject=decode_words((get(b"subject") or _NONE)[0].strip()), from_name=sender_name,
        from_addr=sender_addr, to_addrs=_recipients(get(b"to")), cc=_recipients(get(b"cc")),
        date=header_text(date),
        sent_at=_unix_time(date) or _unix_time(items.get(b"INTERNALDATE")),
        size=int(size) if size and size.isdigit() else 0, attachments=attachments,
        structure=structure)


def reply_row(account, folder, data):
    """The row of one "* n FETCH" reply that carries a BODYSTRUCTURE, or None.
    fetchparse builds the usual reply's row natively; any other reply is read
    here item by item, which gives the same row value for value."""
    row = _native_row(data, account, folder)
    if row is not None:
        return row
    return python_row(account, folder, data)


def python_row(account, folder, data):
    """reply_row read through fetchitems and message_row only."""
    _, items = fetchitems.items_of(_parse(data, None))
    if not items or b"BODYSTRUCTURE" not in items:
        return None  # an unsolicited flag update; the next sync sees it
    return message_row(account, folder, items, data)


def stored_row(row):
    """A reply's row as the store keeps it: its subject and sender's name
    without control characters. Both readings of a reply give the decoded
    text as it is; the store and everything shown from it get it printable."""
    subject, name = row[SUBJECT], row[FROM_NAME]
    if subject.isprintable() and name.isprintable():
        return row
    values = list(row)
    values[SUBJECT], values[FROM_NAME] = printable(subject), printable(name)
    return tuple(values)


def _log_strays(folder, uids):
    if uids:
        log("%s: ignored FETCH replies for %d UIDs that were not asked (%s)" % (
            folder, len(uids), ", ".join(str(uid) for uid in uids[:10])))


def _uid_ranges(low, high):
    while low <= high:
        top = min(high, low + BATCH - 1)
        yield low, top
        low = top + 1


def sync_folder(client, store, account, folder):
    """Brings one folder of the store up to date; returns counts of what
    changed: messages (now stored), new, changed, removed."""
    mode = client.enable_modseq()
    state = store.folder_state(account, folder)
    since = _stored_modseq(state) if mode else None
    reported = []  # what the server told of the changes since `since`
    if mode == "qresync" and since is not None:
        status = client.select(folder, qresync=(state["uidvalidity"], since),
                               on_change=reported.append)
    else:
        status = client.select(folder, condstore=mode is not None)
    uidvalidity = status["uidvalidity"]
    uidnext = status["uidnext"]
    modseq = status["highestmodseq"]
    with store.writing() as cursor:
        highest = state["highest_uid"] if state else 0
        if state is None or state["uidvalidity"] != uidvalidity:
            # The server renumbered the folder: what we hold means nothing now.
            store.reset_folder(cursor, account, folder)
            highest = 0
            since = None
        changed = removed = 0
        if since is not None and modseq is not None and highest:
            if mode != "qresync":
                client.command(b"UID FETCH 1:%d (UID FLAGS) (CHANGEDSINCE %d)" % (highest, since),
                               reported.append)
            changed, removed = _apply_changes(store, cursor, account, folder, highest, reported)
        elif highest and status["exists"]:
            changed, removed = _check_known(client, store, cursor, account, folder, highest)
        elif highest:
            known = store.known_flags(cursor, account, folder)
            store.remove_uids(cursor, account, folder, list(known))
            removed = len(known)
        new, top = _fetch_new(client, store, cursor, account, folder, highest, uidnext,
                              status["exists"])
        messages = cursor.execute("SELECT COUNT(*) FROM messages WHERE account = ? AND "
                                  "folder = ?", (account, folder)).fetchall()[0][0]
        if mode == "condstore" and since is not None and messages != status["exists"]:
            # CONDSTORE alone tells no expunges: the UIDs the server holds do.
            gone = _expunged(client, store, cursor, account, folder, highest)
            removed += gone
            messages -= gone
        store.set_folder_state(cursor, account, folder, uidvalidity, uidnext, max(highest, top))
        store.set_folder_modseq(cursor, account, folder, modseq)
    return {"messages": messages, "new": new, "changed": changed, "removed": removed,
            "since_uid": highest}


def _stored_modseq(state):
    if state is None or not state["uidvalidity"]:
        return None
    return state.get("highestmodseq") or None


def _uid_set(text):
    """The UIDs of a sequence set such as b"1:3,7" (no "*")."""
    uids = []
    for piece in text.split(b","):
        low, _, high = piece.partition(b":")
        if not low.isdigit() or (high and not high.isdigit()):
            continue
        low, high = int(low), int(high or low)
        if low > high:
            low, high = high, low
        uids.extend(range(low, high + 1))
    return uids


def _flag_update(data):
    """(uid, flags text) of a FETCH response that carries both, else None."""
    _, items = fetchitems.items_of(_parse(data, None))
    if not items:
        return None
    uid = items.get(b"UID")
    flags = items.get(b"FLAGS")
    if uid is None or not uid.isdigit() or not isinstance(flags, list):
        return None
    return int(uid), flags_text(flags)


def _apply_changes(store, cursor, account, folder, highest, reported):
    """Stores the flag changes and expunges the server reported (FETCH and
    VANISHED responses) among the UIDs up to `highest`; (changed, removed)."""
    flags = {}
    gone = []
    for data in reported:
        if data[2:11].upper() == b"VANISHED ":
            rest = data[11:].strip()
            if rest.upper().startswith(b"(EARLIER)"):
                rest = rest[9:].strip()
            gone.extend(uid for uid in _uid_set(rest) if uid <= highest)
            continue
        update = _flag_update(data)
        if update is not None and update[0] <= highest:
            flags[update[0]] = update[1]
    stored = store.flags_of(cursor, account, folder, list(flags))
    changes = [(text, "\\Seen" in text, "\\Flagged" in text, uid)
               for uid, text in flags.items() if uid in stored and stored[uid] != text]
    store.update_flags(cursor, account, folder, changes)
    removed = len(store.flags_of(cursor, account, folder, gone))
    store.remove_uids(cursor, account, folder, gone)
    return len(changes), removed


def _expunged(client, store, cursor, account, folder, highest):
    """Removes the stored messages up to `highest` that the server no longer
    holds; how many."""
    present = set()

    def on_search(data):
        if data[2:9].upper() == b"SEARCH ":
            present.update(int(word) for word in data[9:].split() if word.isdigit())

    client.command(b"UID SEARCH UID 1:%d" % highest, on_search)
    gone = [uid for uid in store.known_flags(cursor, account, folder)
            if uid <= highest and uid not in present]
    store.remove_uids(cursor, account, folder, gone)
    return len(gone)


def _check_known(client, store, cursor, account, folder, highest):
    """Flag changes and expunges among the UIDs up to `highest`."""
    known = store.known_flags(cursor, account, folder)
    seen_uids = set()
    changes = []
    strays = []

    def on_fetch(data):
        if b"FETCH" not in data[:40]:
            return
        _, items = fetchitems.items_of(_parse(data, None))
        if not items:
            return
        uid = items.get(b"UID")
        flags = items.get(b"FLAGS")
        if uid is None or not uid.isdigit() or not isinstance(flags, list):
            return
        uid = int(uid)
        if uid > highest:
            strays.append(uid)
            return
        seen_uids.add(uid)
        text = flags_text(flags)
        if uid in known and known[uid] != text:
            changes.append((text, "\\Seen" in text, "\\Flagged" in text, uid))

    client.command(b"UID FETCH 1:%d (UID FLAGS)" % highest, on_fetch)
    _log_strays(folder, strays)
    gone = [uid for uid in known if uid not in seen_uids]
    store.update_flags(cursor, account, folder, changes)
    store.remove_uids(cursor, account, folder, gone)
    return len(changes), len(gone)


@contextlib.contextmanager
def _collector_paused():
    """The cycle collector off while a folder's replies are read: they make
    hundreds of thousands of short-lived lists, and each full collection would
    walk every row kept so far."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if enabled:
            gc.enable()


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
    # The UIDs asked: above the highest known, below UIDNEXT.
    below = uidnext if uidnext is not None else 1 << 32
    strays = []
    rows = []
    stored = [0, highest]  # messages stored, highest UID
    inserting = []  # the batch a worker thread is storing

    def store_rows():
        # SQLite stores one batch while the next one is parsed.
        if inserting:
            inserting[0].wait()
            inserting.clear()
        inserting.append(store.start_insert(cursor, rows[:]))
        stored[0] += len(rows)
        rows.clear()

    def on_fetch(data):
        if b"FETCH" not in data[:40]:
            return
        row = _native_row(data, account, folder) or python_row(account, folder, data)
        if row is None:
            return
        if not highest < row[UID] < below:
            if row[UID] != highest or uidnext is not None:
                strays.append(row[UID])
            return  # "n:*" answers with the last message, whatever its UID
        row = stored_row(row)
        rows.append(row)
        if row[UID] > stored[1]:
            stored[1] = row[UID]
        if len(rows) >= BATCH:
            store_rows()

    tags = [client.send(command) for command in commands]
    try:
        try:
            with _collector_paused():
                for tag in tags:
                    client.collect(tag, on_fetch)
        except ImapError:
            client.close()  # the pipeline is out of step: the session starts over
            raise
    except BaseException:
        # The worker's rows belong to this step: they must be in before the
        # step is rolled back, or they would outlive it.
        for job in inserting:
            with contextlib.suppress(Exception):
                job.wait()
        raise
    for job in inserting:
        job.wait()
    _log_strays(folder, strays)
    if rows:
        store.insert_rows(cursor, rows)
        stored[0] += len(rows)
    return stored[0], stored[1]
