"""What an invitation (a text/calendar part, RFC 5545) says, for the reading
pane's card: its first event's title, place, organizer and times, and
whether it asks (REQUEST), answers (REPLY) or calls off (CANCEL).

A small reader of its own: content lines unfolded, parameters with quoted
values, escaped text, DTSTART/DTEND in UTC, with a TZID (an IANA name through
zoneinfo, else the calendar's VTIMEZONE), floating or all day. The part
reaches here within the Core's part limit; the reader is linear in it and
keeps at most a few short texts."""

import datetime
import re
import zoneinfo

# One text shown on the card; what a sender writes past this is cut.
TEXT_LIMIT = 2000
# Components nested deeper than this are no calendar a program wrote.
DEPTH_LIMIT = 16
# STANDARD and DAYLIGHT rules of one time zone that are read.
RULE_LIMIT = 64

_KINDS = {"REQUEST": "request", "REPLY": "reply", "CANCEL": "cancel", "PUBLISH": "publish",
          "COUNTER": "counter", "REFRESH": "refresh", "ADD": "add",
          "DECLINECOUNTER": "declinecounter"}
_UNESCAPE = {"\\": "\\", ";": ";", ",": ",", "n": "\n", "N": "\n"}
_DATE = re.compile(r"(\d{4})(\d{2})(\d{2})\Z")
_DATE_TIME = re.compile(r"(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)\Z", re.IGNORECASE)
_OFFSET = re.compile(r"([+-])(\d{2})(\d{2})(\d{2})?\Z")
_DURATION = re.compile(r"\+?P(?:(\d{1,6})W|(?:(\d{1,6})D)?(?:T(?:(\d{1,6})H)?(?:(\d{1,6})M)?"
                       r"(?:(\d{1,6})S)?)?)\Z", re.IGNORECASE)
_WEEKDAYS = {"MO": 0, "TU": 1, "WE": 2, "TH": 3, "FR": 4, "SA": 5, "SU": 6}
_BYDAY = re.compile(r"([+-]?\d{1,2})?(MO|TU|WE|TH|FR|SA|SU)\Z")


def unfolded_lines(text):
    """The content lines of `text`: a line that starts with a space or a tab
    continues the one before it, less that one character."""
    lines = []
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        if line[:1] in (" ", "\t") and lines:
            lines[-1].append(line[1:])
        elif line:
            lines.append([line])
    return ["".join(pieces) for pieces in lines]


def _param_value(text):
    """RFC 6868's ^n, ^' and ^^ in a parameter value."""
    if "^" not in text:
        return text
    return re.sub(r"\^([n'^])", lambda m: {"n": "\n", "'": '"', "^": "^"}[m.group(1)], text)


def content_line(line):
    """(upper-case name, {upper-case parameter: value}, value) of one line;
    None for a line without a colon outside quotes."""
    index, length = 0, len(line)
    while index < length and line[index] not in ";:":
        index += 1
    if index == length:
        return None
    name = line[:index].strip().upper()
    params = {}
    while line[index] == ";":
        start = index + 1
        equals = line.find("=", start)
        # Only up to the "=": a search to the line's end for each parameter
        # would make a line of many parameters cost their square.
        colon = line.find(":", start, equals if equals >= 0 else length)
        if equals < 0 or colon >= 0:
            # A parameter without a value: the colon starts the value.
            return (name, params, line[colon + 1:]) if colon >= 0 else None
        key = line[start:equals].strip().upper()
        index = equals + 1
        values = []
        while True:
            if index < length and line[index] == '"':
                close = line.find('"', index + 1)
                if close < 0:
                    return None
                values.append(line[index + 1:close])
                index = close + 1
            else:
                start = index
                while index < length and line[index] not in ",;:":
                    index += 1
                values.append(line[start:index])
            if index < length and line[index] == ",":
                index += 1
                continue
            break
        if index >= length:
            return None
        params.setdefault(key, _param_value(",".join(values)))
    return name, params, line[index + 1:]


def unescaped(value):
    """A TEXT value: \\, \\; \\, and \\n read as what they stand for."""
    if "\\" not in value:
        return value
    out = []
    index, length = 0, len(value)
    while index < length:
        char = value[index]
        if char == "\\" and index + 1 < length:
            out.append(_UNESCAPE.get(value[index + 1], value[index + 1]))
            index += 2
        else:
            out.append(char)
            index += 1
    return "".join(out)


def _text(value):
    return unescaped(value)[:TEXT_LIMIT].strip()


class _Component:
    __slots__ = ("name", "props", "children")

    def __init__(self, name):
        self.name = name
        self.props = []  # (name, params, value), in order
        self.children = []

    def first(self, name):
        return next(((params, value) for key, params, value in self.props if key == name),
                    (None, None))

    def each(self, name):
        return [child for child in self.children if child.name == name]


def components(text):
    """The calendar's components as a tree under a root of no name. Lines
    outside any BEGIN, and components nested past DEPTH_LIMIT, are left out;
    an END without its BEGIN closes nothing."""
    root = _Component("")
    stack = [root]
    skipped = 0  # components open below the depth limit
    for line in unfolded_lines(text):
        parsed = content_line(line)
        if parsed is None:
            continue
        name, params, value = parsed
        if name == "BEGIN":
            if skipped or len(stack) > DEPTH_LIMIT:
                skipped += 1
                continue
            child = _Component(value.strip().upper())
            stack[-1].children.append(child)
            stack.append(child)
        elif name == "END":
            if skipped:
                skipped -= 1
            elif len(stack) > 1 and stack[-1].name == value.strip().upper():
                stack.pop()
        elif not skipped and len(stack) > 1:
            stack[-1].props.append((name, params, value))
    return root


def _local_time(value):
    match = _DATE_TIME.match(value.strip())
    if not match:
        return None, False
    year, month, day, hour, minute, second, utc = match.groups()
    try:
        moment = datetime.datetime(int(year), int(month), int(day), int(hour), int(minute),
                                   min(int(second), 59))
    except ValueError:
        return None, False
    return moment, bool(utc)


def _offset(value):
    match = _OFFSET.match((value or "").strip())
    if not match:
        return None
    sign, hours, minutes, seconds = match.groups()
    delta = datetime.timedelta(hours=int(hours), minutes=int(minutes), seconds=int(seconds or 0))
    if delta >= datetime.timedelta(days=1):
        return None
    return -delta if sign == "-" else delta


def _rule_onset(rule, year, at):
    """The day of `year` a yearly BYMONTH/BYDAY rule (such as
    FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU) starts on, at the time of day `at`."""
    fields = dict(piece.partition("=")[::2] for piece in rule.upper().split(";"))
    if fields.get("FREQ") != "YEARLY":
        return None
    try:
        month = int(fields.get("BYMONTH", ""))
        day = _BYDAY.match(fields.get("BYDAY", ""))
        if not day or not 1 <= month <= 12:
            return None
        nth, weekday = int(day.group(1) or 1), _WEEKDAYS[day.group(2)]
        if nth > 0:
            first = datetime.date(year, month, 1)
            date = first + datetime.timedelta(days=(weekday - first.weekday()) % 7 + 7 * (nth - 1))
        else:
            following = datetime.date(year + month // 12, month % 12 + 1, 1)
            last = following - datetime.timedelta(days=1)
            date = last - datetime.timedelta(days=(last.weekday() - weekday) % 7 + 7 * (-nth - 1))
        if date.month != month:
            return None
        return datetime.datetime.combine(date, at)
    except (ValueError, OverflowError):
        return None


def _zone_offset(zone, moment):
    """The UTC offset a VTIMEZONE gives its local time `moment`: that of its
    STANDARD or DAYLIGHT rule that started last before it."""
    best = None  # (onset, offset)
    rules = (zone.each("STANDARD") + zone.each("DAYLIGHT"))[:RULE_LIMIT]
    for rule in rules:
        offset = _offset(rule.first("TZOFFSETTO")[1])
        start, _ = _local_time(rule.first("DTSTART")[1] or "")
        if offset is None or start is None:
            continue
        onsets = [start]
        recurrence = rule.first("RRULE")[1]
        if recurrence:
            for year in (moment.year - 1, moment.year):
                onset = _rule_onset(recurrence, year, start.time())
                if onset is not None and onset >= start:
                    onsets.append(onset)
        for onset in onsets:
            if onset <= moment and (best is None or onset > best[0]):
                best = (onset, offset)
    if best is None and rules:
        # Before its first rule: the earliest rule's offset stands.
        offsets = [_offset(rule.first("TZOFFSETTO")[1]) for rule in rules]
        offsets = [offset for offset in offsets if offset is not None]
        return offsets[0] if offsets else None
    return best[1] if best else None


def _iana_zone(name):
    name = name.strip().lstrip("/")
    if not name or len(name) > 255:
        return None
    try:
        return zoneinfo.ZoneInfo(name)
    except (zoneinfo.ZoneInfoNotFoundError, ValueError, OSError):
        return None


def moment(params, value, zones):
    """(ISO 8601 text, all day) of a DTSTART or DTEND: a date for a whole
    day, else a time with its UTC offset. A floating time is the user's
    local time; a TZID neither zoneinfo nor the calendar knows is read as
    floating too. (None, False) for a value that is no date."""
    value = (value or "").strip()
    params = params or {}
    if params.get("VALUE", "").upper() == "DATE" or _DATE.match(value):
        match = _DATE.match(value)
        if not match:
            return None, False
        try:
            return datetime.date(*map(int, match.groups())).isoformat(), True
        except ValueError:
            return None, False
    local, utc = _local_time(value)
    if local is None:
        return None, False
    try:
        if utc:
            shown = local.replace(tzinfo=datetime.timezone.utc)
        elif "TZID" in params:
            zone = _iana_zone(params["TZID"])
            if zone is not None:
                shown = local.replace(tzinfo=zone)
            else:
                defined = zones.get(params["TZID"].strip())
                offset = _zone_offset(defined, local) if defined is not None else None
                shown = local.replace(tzinfo=datetime.timezone(offset)) \
                    if offset is not None else local.astimezone()
        else:
            shown = local.astimezone()
        return shown.isoformat(), False
    except (ValueError, OverflowError, OSError):
        return None, False


def _duration(value):
    """A DURATION such as PT1H30M or P1D; None for one that is none (or
    negative: an event does not end before it starts)."""
    match = _DURATION.match((value or "").strip())
    if not match or not any(match.groups()):
        return None
    weeks, days, hours, minutes, seconds = (int(g or 0) for g in match.groups())
    return datetime.timedelta(weeks=weeks, days=days, hours=hours, minutes=minutes,
                              seconds=seconds)


def _ended(start, all_day, value):
    """The end of an event that gives its DURATION instead of its DTEND."""
    length = _duration(value)
    if start is None or length is None:
        return None
    try:
        if all_day:
            return (datetime.date.fromisoformat(start) + length).isoformat()
        return (datetime.datetime.fromisoformat(start) + length).isoformat()
    except (ValueError, OverflowError):
        return None


def _person(params, value):
    """{"name", "address"} of an ORGANIZER or ATTENDEE."""
    address = (value or "").strip()
    if address.lower().startswith("mailto:"):
        address = address[len("mailto:"):]
    name = (params or {}).get("CN", "").strip().strip('"')
    return {"name": name[:TEXT_LIMIT], "address": address[:TEXT_LIMIT]}


def parse(text):
    """The card of a calendar's first event: `kind` ("request", "reply",
    "cancel", ... from METHOD; "" without one), `summary`, `location`,
    `organizer` ({"name", "address"} or None), `start` and `end` (ISO 8601;
    a date when `all_day`), `status`, and for a reply the attendees who
    answered (`replies`: name, address, `status` such as "accepted"). None
    when it holds no event."""
    root = components(text)
    calendar = next(iter(root.each("VCALENDAR")), None)
    if calendar is None:
        return None
    event = next(iter(calendar.each("VEVENT")), None)
    if event is None:
        return None
    zones = {}
    for zone in calendar.each("VTIMEZONE"):
        tzid = zone.first("TZID")[1]
        if tzid:
            zones.setdefault(tzid.strip(), zone)
    method = (calendar.first("METHOD")[1] or "").strip().upper()
    status = (event.first("STATUS")[1] or "").strip().upper()
    start, all_day = moment(*event.first("DTSTART"), zones)
    end, _ = moment(*event.first("DTEND"), zones)
    if end is None:
        end = _ended(start, all_day, event.first("DURATION")[1])
    organizer = event.first("ORGANIZER")
    replies = []
    if method == "REPLY":
        for key, params, value in event.props:
            if key == "ATTENDEE" and len(replies) < 20:
                person = _person(params, value)
                person["status"] = params.get("PARTSTAT", "").lower()
                replies.append(person)
    kind = _KINDS.get(method, method.lower()[:40])
    if status == "CANCELLED" and not kind:
        kind = "cancel"
    return {"kind": kind, "summary": _text(event.first("SUMMARY")[1] or ""),
            "location": _text(event.first("LOCATION")[1] or ""),
            "organizer": _person(*organizer) if organizer[1] is not None else None,
            "start": start, "end": end, "all_day": all_day, "status": status.lower(),
            "replies": replies}


CALENDAR_TYPES = ("text/calendar", "application/ics")


def calendar_part(parts):
    """The message's invitation part: its first calendar part."""
    return next((p for p in parts if p["type"] in CALENDAR_TYPES), None)
