"""Invitations read from their iCalendar text, as the reading pane's card shows them."""

import datetime

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore import invitation

BERLIN_ZONE = """BEGIN:VTIMEZONE
TZID:W. Europe Standard Time
BEGIN:STANDARD
DTSTART:16010101T030000
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:16010101T020000
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
END:VTIMEZONE
"""


def calendar(event, method="REQUEST", zones=""):
    head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + ("METHOD:%s\r\n" % method if method else "")
    return head + zones + "BEGIN:VEVENT\r\n" + event + "END:VEVENT\r\nEND:VCALENDAR\r\n"


def local(text):
    """A floating time as the user's zone reads it."""
    return datetime.datetime.fromisoformat(text).astimezone().isoformat()


@pytest.mark.parametrize("event, method, zones, expected", [
    # UTC, with a quoted name that holds a comma and a colon
    ("SUMMARY:Review\r\nDTSTART:20260310T143000Z\r\nDTEND:20260310T153000Z\r\n"
     'ORGANIZER;CN="Lee, Ann: PM";ROLE=CHAIR:MAILTO:ann@example.org\r\n', "REQUEST", "",
     {"kind": "request", "summary": "Review", "start": "2026-03-10T14:30:00+00:00",
      "end": "2026-03-10T15:30:00+00:00", "all_day": False,
      "organizer": {"name": "Lee, Ann: PM", "address": "ann@example.org"}}),
    # an IANA zone, summer and winter
    ("DTSTART;TZID=Europe/Berlin:20260710T090000\r\nDTEND;TZID=Europe/Berlin:20261210T090000\r\n",
     "REQUEST", "", {"start": "2026-07-10T09:00:00+02:00", "end": "2026-12-10T09:00:00+01:00"}),
    # a zone only the calendar's VTIMEZONE knows, either side of its change
    ("DTSTART;TZID=W. Europe Standard Time:20260328T100000\r\n"
     "DTEND;TZID=W. Europe Standard Time:20260330T100000\r\n", "REQUEST", BERLIN_ZONE,
     {"start": "2026-03-28T10:00:00+01:00", "end": "2026-03-30T10:00:00+02:00"}),
    # all day
    ("DTSTART;VALUE=DATE:20260310\r\nDTEND;VALUE=DATE:20260311\r\n", "PUBLISH", "",
     {"kind": "publish", "start": "2026-03-10", "end": "2026-03-11", "all_day": True}),
    # a length instead of an end, timed and all day
    ("DTSTART:20260310T233000Z\r\nDURATION:PT1H15M\r\n", "REQUEST", "",
     {"start": "2026-03-10T23:30:00+00:00", "end": "2026-03-11T00:45:00+00:00"}),
    ("DTSTART;VALUE=DATE:20260310\r\nDURATION:P1W\r\n", "REQUEST", "",
     {"start": "2026-03-10", "end": "2026-03-17", "all_day": True}),
    ("DTSTART:20260310T233000Z\r\nDURATION:-PT1H\r\n", "REQUEST", "", {"end": None}),
    # floating: the user's own zone
    ("DTSTART:20260310T143000\r\n", "REQUEST", "",
     {"start": local("2026-03-10T14:30:00"), "end": None}),
    # folded lines (a space, a tab, LF only), escapes in text
    ("SUMMARY:Lunch\\, then\r\n  a walk\\; or\n\t not\\nreally \\\\ so\r\n"
     "LOCATION:Caf\u00e9\\, corner\r\n", "REQUEST", "",
     {"summary": "Lunch, then a walk; or not\nreally \\ so", "location": "Caf\u00e9, corner"}),
    # missing fields: no organizer, no times, no method
    ("UID:x\r\n", "", "",
     {"kind": "", "summary": "", "location": "", "organizer": None, "start": None,
      "all_day": False}),
    # a cancellation by method, one by status alone
    ("STATUS:CANCELLED\r\n", "CANCEL", "", {"kind": "cancel", "status": "cancelled"}),
    ("STATUS:CANCELLED\r\n", "", "", {"kind": "cancel"}),
    # a reply: who answered, and how
    ("ATTENDEE;PARTSTAT=ACCEPTED;CN=Bo:mailto:bo@example.org\r\n", "REPLY", "",
     {"kind": "reply",
      "replies": [{"name": "Bo", "address": "bo@example.org", "status": "accepted"}]}),
    # a zone nobody knows, a date that is none: floating, and nothing
    ("DTSTART;TZID=Nowhere/Else:20260310T143000\r\nDTEND:20261340T990000\r\n", "REQUEST", "",
     {"start": local("2026-03-10T14:30:00"), "end": None}),
    ("DTSTART;TZID=../../etc/passwd:20260310T143000Z\r\n", "REQUEST", "",
     {"start": "2026-03-10T14:30:00+00:00"}),
])
def test_an_event_reads_as_its_card(event, method, zones, expected):
    card = invitation.parse(calendar(event, method, zones))
    assert {key: card[key] for key in expected} == expected


@pytest.mark.parametrize("text", [
    "", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "not a calendar at all",
    "BEGIN:VEVENT\r\nSUMMARY:outside a calendar\r\nEND:VEVENT\r\n",
])
def test_no_event_no_card(text):
    assert invitation.parse(text) is None


def test_hostile_calendars_are_read_and_cut():
    """Deep nesting, endless parameters, a summary of megabytes, unclosed
    quotes, endless folding: read through (a reader slower than linear would
    not end here), and what the card keeps stays short."""
    huge = 2 * 1024 * 1024
    cases = [
        calendar("SUMMARY:" + "x" * huge + "\r\n"),
        calendar("X-A" + ";P=a" * (huge // 4) + ":v\r\nSUMMARY:kept\r\n"),
        calendar("BEGIN:X\r\n" * (huge // 9) + "SUMMARY:deep\r\n"),
        calendar('ORGANIZER;CN="' + "q" * huge + "\r\nSUMMARY:after\r\n"),
        calendar("SUMMARY:a\r\n" + " b\r\n" * (huge // 5)),
    ]
    for text in cases:
        card = invitation.parse(text)
        assert card is None or len(card["summary"]) <= invitation.TEXT_LIMIT
    assert invitation.parse(cases[1])["summary"] == "kept"
    assert invitation.parse(cases[3])["organizer"] is None
