"""What a FETCH response carries, from fetchparse's nested lists: the items by
name, BODYSTRUCTURE as a list of leaf parts, and dates as unix times."""

import email.utils
import re

from .headers import content_id, decode_words
from .kept import kept
from .partkinds import mark
from .rfc2231 import extended_value

_MONTHS = {m: i for i, m in enumerate(
    (b"JAN", b"FEB", b"MAR", b"APR", b"MAY", b"JUN", b"JUL", b"AUG", b"SEP", b"OCT", b"NOV",
     b"DEC"), 1)}
_DATE = re.compile(rb"(?:[A-Za-z]{3},\s*)?(\d{1,2})[\s-]+([A-Za-z]{3})[\s-]+(\d{4})\s+"
                   rb"(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([+-]\d{4})?")


def items_of(parsed):
    """(sequence number, {item name: value}) of a parsed "* n FETCH (...)".

    A section such as BODY[HEADER.FIELDS (FROM TO)] reaches us as three
    tokens, "BODY[HEADER.FIELDS", the list and "]"; it is named
    "BODY[HEADER.FIELDS]" here."""
    if len(parsed) < 4 or parsed[2].upper() != b"FETCH" or type(parsed[3]) is not list:
        return None, None
    seq = int(parsed[1]) if parsed[1].isdigit() else None
    items = _plain_items(parsed[3])
    if items is not None:
        return seq, items
    items = {}
    tokens = iter(parsed[3])
    for key in tokens:
        if type(key) is not bytes:
            continue
        if b"[" in key and key[-1:] != b"]":
            # The section's list, then "]" (perhaps with a partial origin).
            for token in tokens:
                if type(token) is bytes and token[:1] == b"]":
                    break
            key += b"]"
        items[key.upper()] = next(tokens, None)
    return seq, items


def _plain_items(tokens):
    """items_of's dictionary, read in bulk, for the usual reply: upper-case
    names and no section but perhaps one at the end; None for any other."""
    count = len(tokens)
    section = None
    if count % 2:
        return None
    if count >= 4 and tokens[count - 2] == b"]":
        section = tokens[count - 4]
        count -= 4
    keys = tokens[0:count:2]
    try:
        names = b"".join(keys)
    except TypeError:
        return None
    if b"[" in names or not names.isupper():
        return None
    items = dict(zip(keys, tokens[1:count:2]))
    if section is not None:
        if type(section) is not bytes or b"[" not in section or section[-1:] == b"]":
            return None
        items[section.upper() + b"]"] = tokens[-1]
    return items


def _days(year, month, day):
    """Days from 1970-01-01 to a date of the proleptic Gregorian calendar."""
    year -= month <= 2
    era = year // 400
    year_of_era = year - era * 400
    day_of_year = (153 * (month - 3 if month > 2 else month + 9) + 2) // 5 + day - 1
    return era * 146097 + year_of_era * 365 + year_of_era // 4 - year_of_era // 100 + \
        day_of_year - 719468


def _day_start(day, month, year):
    """Unix time of 00:00 UTC of a date given as words; None when they are no date."""
    month_number = _MONTHS.get(month.upper())
    if month_number is None or not day.isdigit() or not year.isdigit() or len(year) != 4:
        return None
    return _days(int(year), month_number, int(day)) * 86400


def _zone_offset(zone):
    """Seconds to add to local time for UTC: "+0130" gives -5400; None for no zone."""
    if len(zone) != 5 or zone[:1] not in b"+-" or not zone[1:].isdigit():
        return None
    offset = int(zone[1:3]) * 3600 + int(zone[3:5]) * 60
    return -offset if zone[:1] == b"+" else offset


def _clock(clock):
    """Seconds since midnight of "hh:mm" or "hh:mm:ss"; None for anything else."""
    if len(clock) == 8 and clock[2:3] == b":" and clock[5:6] == b":":
        hours, minutes, seconds = clock[:2], clock[3:5], clock[6:]
        if hours.isdigit() and minutes.isdigit() and seconds.isdigit():
            return int(hours) * 3600 + int(minutes) * 60 + int(seconds)
        return None
    hms = clock.split(b":")
    if len(hms) not in (2, 3) or not all(part.isdigit() for part in hms):
        return None
    return int(hms[0]) * 3600 + int(hms[1]) * 60 + (int(hms[2]) if len(hms) == 3 else 0)


# A mailbox's dates fall on few days and in few zones: their values are kept.
_day_starts = {}
_zone_offsets = {}


def _plain_date(value):
    """The common form, "Mon, 01 Jan 2024 05:19:49 -0000" (or without the
    weekday), read by splitting; None for anything else."""
    words = value.split()
    if words and words[0][-1:] == b",":
        del words[0]
    if len(words) < 5:
        return None
    day, month, year, clock, zone = words[:5]
    start = _day_starts.get((day, month, year))
    if start is None:
        start = kept(_day_starts, (day, month, year), _day_start, day, month, year)
        if start is None:
            return None
    offset = _zone_offsets.get(zone)
    if offset is None:
        offset = kept(_zone_offsets, zone, _zone_offset, zone)
        if offset is None:
            return None
    seconds = _clock(clock)
    if seconds is None:
        return None
    return start + seconds + offset


def unix_time(value):
    """A date header or INTERNALDATE as unix time; None when it cannot be read."""
    if not value:
        return None
    stamp = _plain_date(value)
    if stamp is not None:
        return stamp
    match = _DATE.search(value)
    if match:
        day, month, year, hour, minute, second, zone = match.groups()
        month_number = _MONTHS.get(month.upper())
        if month_number:
            stamp = (_days(int(year), month_number, int(day)) * 86400 + int(hour) * 3600
                     + int(minute) * 60 + int(second or 0))
            if zone:
                offset = int(zone[1:3]) * 3600 + int(zone[3:5]) * 60
                stamp -= offset if zone[:1] == b"+" else -offset
            return stamp
    try:
        return int(email.utils.parsedate_to_datetime(value.decode("latin-1")).timestamp())
    except (TypeError, ValueError, IndexError, OverflowError):
        return None


def _text(value):
    if not isinstance(value, bytes) or (len(value) == 3 and value.upper() == b"NIL"):
        return ""
    return value.decode("utf-8", "replace")


def _params(value):
    """A body parameter list ("name" "value" ...) as {lower-cased name: bytes}."""
    if not isinstance(value, list):
        return {}
    return {name.lower(): item for name, item in zip(value[0::2], value[1::2])
            if isinstance(name, bytes) and isinstance(item, bytes)}


def _filename(params):
    """A file name from name/filename parameters: RFC 2231 or encoded words."""
    for base in (b"filename", b"name"):
        value = extended_value(params, base)
        if value is not None:
            return value
    for key in (b"filename", b"name"):
        raw = params.get(key)
        if raw:
            return decode_words(raw)
    return ""


# Multiparts nested deeper than this are no mail a program wrote: such a
# structure is not read (see leaf_parts).
STRUCTURE_DEPTH = 100


class StructureTooDeep(ValueError):
    """A BODYSTRUCTURE whose multiparts nest deeper than STRUCTURE_DEPTH."""


def leaf_parts(structure, prefix=""):
    """The leaf parts of a BODYSTRUCTURE, depth first, as structure_parts
    gives them, with "attachment" and "embedded" as partkinds.mark decides."""
    return mark(structure_parts(structure, prefix))


def structure_parts(structure, prefix=""):
    """The leaf parts of a BODYSTRUCTURE, depth first: dictionaries with the
    part number, type, charset, encoding, size, file name, its Content-ID
    ("id"), its disposition ("inline", "attachment", ... or "") and whether
    it is in a multipart/related ("related"). Raises StructureTooDeep for a
    structure nested deeper than STRUCTURE_DEPTH; the walk keeps its own
    stack, so no depth costs the thread's."""
    parts = []
    # (structure, part number prefix, inside a multipart/related, depth)
    pending = [(structure, prefix, False, 0)]
    while pending:
        node, number, related, depth = pending.pop()
        children = _children(node)
        if children is None:
            _add_leaf(node, number, parts, related)
            continue
        if depth == STRUCTURE_DEPTH:
            raise StructureTooDeep("the message's parts nest deeper than %d" % STRUCTURE_DEPTH)
        subtype = node[len(children)] if len(node) > len(children) else b""
        inner = isinstance(subtype, bytes) and subtype.lower() == b"related"
        # Reversed onto the stack, so that the first child comes off first.
        for index in range(len(children), 0, -1):
            pending.append((children[index - 1], "%s%d." % (number, index), inner, depth + 1))
    return parts


def _children(structure):
    """A multipart's leading list of parts, or None for anything else."""
    if not isinstance(structure, list) or not structure or not isinstance(structure[0], list):
        return None
    children = []
    for child in structure:
        if not isinstance(child, list):
            break
        children.append(child)
    return children


def _add_leaf(structure, prefix, parts, in_related):
    if not isinstance(structure, list) or not structure:
        return
    if len(structure) < 7:
        return
    kind = (_text(structure[0]) + "/" + _text(structure[1])).lower()
    params = _params(structure[2])
    # Where the disposition sits depends on the type: text has a line count,
    # message/rfc822 an envelope, a body and a line count before the MD5.
    if kind.startswith("text/"):
        disposition_at = 9
    elif kind == "message/rfc822":
        disposition_at = 11
    else:
        disposition_at = 8
    disposition = structure[disposition_at] if len(structure) > disposition_at else None
    disposition_kind = b""
    if isinstance(disposition, list) and disposition:
        disposition_kind = disposition[0].lower() if isinstance(disposition[0], bytes) else b""
        if len(disposition) > 1:
            params = {**params, **_params(disposition[1])}
    filename = _filename(params) if params else ""
    size = structure[6]
    charset = params.get(b"charset")
    part_id = content_id(_text(structure[3]))
    parts.append({
        "part": prefix[:-1] if prefix else "1",
        "type": kind,
        "charset": _text(charset).lower() if charset else "",
        "encoding": _text(structure[5]).lower() or "7bit",
        "size": int(size) if isinstance(size, bytes) and size.isdigit() else 0,
        "filename": filename,
        "id": part_id,
        "disposition": _text(disposition_kind),
        "related": in_related,
    })
