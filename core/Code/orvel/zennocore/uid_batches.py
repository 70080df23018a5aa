"""Commands on a whole selection of UIDs: UID sets packed into as few command
lines as fit in MAX_LINE bytes (servers refuse longer ones; 8 KiB is the
common floor), and the COPYUID response code (RFC 4315) read back into where
each message went."""

import re

MAX_LINE = 8192
# The tag, the spaces and CRLF around a command's words.
_FRAME = 24
_COPYUID = re.compile(rb"\[COPYUID (\d+) ([0-9:,]+) ([0-9:,]+)\]", re.I)


def _ranges(uids):
    ordered = sorted(set(uids))
    start = previous = None
    for uid in ordered:
        if previous is not None and uid == previous + 1:
            previous = uid
            continue
        if start is not None:
            yield start, previous
        start = previous = uid
    if start is not None:
        yield start, previous


def uid_sets(uids, room):
    """UID set texts (b"1:5,9") of the UIDs, each at most `room` bytes."""
    pieces = []
    length = 0
    for low, high in _ranges(uids):
        piece = b"%d" % low if low == high else b"%d:%d" % (low, high)
        if pieces and length + 1 + len(piece) > room:
            yield b",".join(pieces)
            pieces, length = [], 0
        length += len(piece) + (1 if pieces else 0)
        pieces.append(piece)
    if pieces:
        yield b",".join(pieces)


def commands(verb, uids, tail=b""):
    """`verb SET tail` command lines covering the UIDs, each within MAX_LINE."""
    room = MAX_LINE - _FRAME - len(verb) - len(tail)
    if room < 32:
        raise ValueError("a folder name too long for a command line")
    return [verb + b" " + uid_set + (b" " + tail if tail else b"")
            for uid_set in uid_sets(uids, room)]


def expand(uid_set):
    out = []
    for piece in uid_set.split(b","):
        low, _, high = piece.partition(b":")
        low = int(low)
        high = int(high) if high else low
        out.extend(range(min(low, high), max(low, high) + 1))
    return out


def copied(text, into):
    """Adds {source UID: new UID} of each COPYUID code in `text` to `into`."""
    for match in _COPYUID.finditer(text):
        sources, targets = expand(match.group(2)), expand(match.group(3))
        if len(sources) == len(targets):
            into.update(zip(sources, targets))
    return into
