"""Reading FETCH items and dates: the bulk paths give what the token-by-token
reading gives."""

import calendar
import random

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore import fetchitems


def token_by_token(tokens):
    items = {}
    tokens = iter(tokens)
    for key in tokens:
        if type(key) is not bytes:
            continue
        if key[-1:] != b"]" and b"[" in key:
            for token in tokens:
                if type(token) is bytes and token[:1] == b"]":
                    break
            key += b"]"
        items[key.upper()] = next(tokens, None)
    return items


SECTION = [b"BODY[HEADER.FIELDS", [b"FROM"], b"]", b"From: a\r\n"]
SHAPES = [
    [b"UID", b"5", b"FLAGS", [b"\\Seen"], b"RFC822.SIZE", b"10"] + SECTION,
    [b"UID", b"5", b"FLAGS", []],
    SECTION,
    [],
    # names in lower case, a section in the middle, a section with an origin
    [b"uid", b"5", b"flags", []] + SECTION,
    SECTION + [b"UID", b"7"],
    [b"UID", b"1", b"BODY[HEADER.FIELDS", [b"TO"], b"]<0>", b"x"],
    [b"UID", b"1", b"BODY[]", b"abc", b"UID", b"2"],
    # not the usual shape: a list where a name belongs, a name without value,
    # a stray "]", a section that never closes
    [[b"X"], b"UID", b"1", b"FLAGS"],
    [b"UID", b"1", b"FLAGS"],
    [b"UID", b"1", b"FLAGS", [], b"]", b"v"],
    [b"UID", b"1", b"BODY[TEXT", b"x"],
    [b"UID", b"1", b"A", b"2", [b"B"], b"]", b"v"],
]


@pytest.mark.parametrize("tokens", SHAPES)
def test_items_as_read_token_by_token(tokens):
    seq, items = fetchitems.items_of([b"*", b"3", b"FETCH", tokens])
    assert seq == 3 and items == token_by_token(tokens)


def test_random_replies_read_alike():
    rng = random.Random(5)
    words = [b"UID", b"uid", b"1", b"]", b"BODY[X", b"BODY[]", b"FLAGS", [b"a"], [], b"NIL"]
    for _ in range(3000):
        tokens = [rng.choice(words) for _ in range(rng.randrange(12))]
        assert fetchitems.items_of([b"*", b"1", b"FETCH", tokens])[1] == token_by_token(tokens)


def test_not_a_fetch_reply():
    assert fetchitems.items_of([b"*", b"3", b"EXISTS"]) == (None, None)
    assert fetchitems.items_of([b"*", b"3", b"FETCH", b"x"]) == (None, None)


def utc(*fields):
    return calendar.timegm(fields)


DATES = [
    (b"Mon, 01 Jan 2024 05:19:49 -0000", utc(2024, 1, 1, 5, 19, 49)),
    (b"1 Jan 2024 05:19:49 +0130", utc(2024, 1, 1, 3, 49, 49)),
    (b"Tue, 29 Feb 2028 23:59 -0800", utc(2028, 3, 1, 7, 59, 0)),
    (b"Wed, 31 dec 1969 1:2:3 +0000", utc(1969, 12, 31, 1, 2, 3)),
    (b"Thu,  4  Jul 2024  12:00:00  +0200 (CEST)", utc(2024, 7, 4, 10, 0, 0)),
    (b"01-Jan-2024 00:16:14 +0000", utc(2024, 1, 1, 0, 16, 14)),
    # not the plain form: the pattern or the standard library reads them
    (b"Mon, 01 Jan 2024 05:19:49 GMT", utc(2024, 1, 1, 5, 19, 49)),
    (b"Mon, 01 Jan 2024 05:19:49", utc(2024, 1, 1, 5, 19, 49)),
    (b"Mon, 01 Jan 24 05:19:49 +0000", utc(2024, 1, 1, 5, 19, 49)),
    (b"Mon, 01 Foo 2024 05:19:49 +0000", None),
    (b"Mon, 01 Jan 2024 05:1x:49 +0000", None),
    (b"yesterday", None),
    (b"", None),
]


@pytest.mark.parametrize("value, expected", DATES)
def test_dates(value, expected):
    # Twice: the second reading comes from what the first one kept.
    assert fetchitems.unix_time(value) == expected
    assert fetchitems.unix_time(value) == expected


def image(name, cid, disposition):
    return [b"IMAGE", b"PNG", [b"NAME", name], cid, b"NIL", b"BASE64", b"100", b"NIL",
            [disposition, [b"FILENAME", name]], b"NIL", b"NIL"]


HTML = [b"TEXT", b"HTML", [b"CHARSET", b"utf-8"], b"NIL", b"NIL", b"7BIT", b"20", b"1"]
PLAIN = [b"TEXT", b"PLAIN", [b"CHARSET", b"utf-8"], b"NIL", b"NIL", b"7BIT", b"20", b"1"]
LOGO = image(b"logo.png", b"<logo@x>", b"INLINE")


@pytest.mark.parametrize("structure, embedded", [
    # an image the HTML beside it shows, as newsletters send their logo
    ([HTML, LOGO, b"RELATED"], [False, True]),
    ([[PLAIN, HTML, b"ALTERNATIVE"], LOGO, b"related"], [False, False, True]),
    ([[HTML, LOGO, b"RELATED"], image(b"a.pdf", b"NIL", b"ATTACHMENT"), b"MIXED"],
     [False, True, False]),
    # files: sent as attachments, without a Content-ID, or not beside HTML
    ([HTML, image(b"c.png", b"<c@x>", b"ATTACHMENT"), b"RELATED"], [False, False]),
    ([HTML, image(b"d.png", b"NIL", b"INLINE"), b"RELATED"], [False, False]),
    ([HTML, LOGO, b"MIXED"], [False, False]),
    ([HTML, [LOGO, b"MIXED"], b"RELATED"], [False, False]),
])
def test_embedded_images_are_told_from_attachments(structure, embedded):
    parts = fetchitems.leaf_parts(structure)
    assert [p["embedded"] for p in parts] == embedded
    assert all(p["attachment"] for p in parts if p["type"] == "image/png")


def _nested(depth):
    leaf = [b"text", b"plain", [b"name", b"a.txt"], b"NIL", b"NIL", b"7bit", b"9", b"1"]
    for _ in range(depth):
        leaf = [leaf, b"mixed"]
    return leaf


def test_deep_structures_cost_no_recursion():
    from zennocore.fetch import _to_json
    from zennocore.fetchitems import STRUCTURE_DEPTH, StructureTooDeep, leaf_parts

    parts = leaf_parts(_nested(STRUCTURE_DEPTH))
    assert [p["part"] for p in parts] == [".".join(["1"] * STRUCTURE_DEPTH)]
    for depth in (STRUCTURE_DEPTH + 1, 100000):
        with pytest.raises(StructureTooDeep):
            leaf_parts(_nested(depth))
    deep = _to_json(_nested(100000))
    for _ in range(100000):
        deep = deep[0]
    assert deep[:2] == ["text", "plain"]
