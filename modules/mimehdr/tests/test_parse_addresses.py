"""parse_addresses: an address header line into (display name, address) pairs."""
import pytest

from mimehdr import parse_addresses

CASES = [
    (b'To: "Doe, John" <jd>, amy (Amy)', [(b"Doe, John", b"jd"), (b"", b"amy")]),
    (b"To: John Smith <js>", [(b"John Smith", b"js")]),
    (b"amy", []),
    (b"To:", []),
    (b"To: <ann>,<bob>", [(b"", b"ann"), (b"", b"bob")]),
    (b"Cc: a@x, b@y ,, c@z", [(b"", b"a@x"), (b"", b"b@y"), (b"", b"c@z")]),
    # only the first colon ends the header name
    (b"To: team: ann, bob;", [(b"", b"team:ann"), (b"", b"bob;")]),
    # white space inside addresses goes; next to encoded-word edges it stays
    (b"To: j s @ x . org", [(b"", b"js@x.org")]),
    (b"To: =?utf-8?q?a?= =?utf-8?q?b?= <x>", [(b"=?utf-8?q?a?= =?utf-8?q?b?=", b"x")]),
    (b"To: <a =?x?q?b?= c>", [(b"", b"a =?x?q?b?= c")]),
    # quoted white space survives every cleaning step, line breaks included
    (b'To: " Ann  B " <a>', [(b" Ann  B ", b"a")]),
    (b'To: <"a b"@x>', [(b"", b'"a b@x')]),
    (b'To: "a\r\n b" <a>', [(b"a\r\n b", b"a")]),
    # inside quotes even a line feed that does not fold is kept
    (b'To: "a\nb" <x>, c', [(b"a\nb", b"x"), (b"", b"c")]),
    # the display name loses one quote at each end
    (b'To: Ann "B" <a>', [(b'Ann "B', b"a")]),
    # a quoted name followed by a plain address names it
    (b'To: "Joe" joe@x, amy', [(b"Joe", b"joe@x"), (b"", b"amy")]),
    # a second "<" starts the address again
    (b"To: <wrong<right>", [(b"", b"right")]),
    # comments nest, and a backslash inside one skips a byte
    (b"To: a (x (y) \\) z) b", [(b"", b"ab")]),
    (b"To: (just a comment)", []),
    # backslashes: dropped, the next byte kept, also before the colon
    (b'To\\: x: a\\,b, "q\\"t" <c>', [(b"", b"a,b"), (b'q"t', b"c")]),
    # the byte after ">" goes with it, even when it matters
    (b"To: <a>b, <c>", [(b"", b"a"), (b"", b"c")]),
    (b"To: <a><b>", [(b"", b"a"), (b"", b"b>")]),
    # a line feed that does not fold ends the list and completes what was read
    (b"To: a,\n b\nCc: c", [(b"", b"a"), (b"", b"b")]),
    (b"To: a \r\nCc: c", [(b"", b"a")]),
    (b"To: Ann <a\nCc: c", [(b"Ann", b"a")]),
    # unterminated pieces at the end of the input are dropped
    (b"To: a, <b", [(b"", b"a")]),
    (b'To: a, "b', [(b"", b"a")]),
    (b"To: a, <b (c", [(b"", b"a")]),
    (b'To: a, b"c', [(b"", b"a")]),
    (b"To: <>", [(b"", b"")]),
    # 8-bit input comes back reduced to seven bits
    (b"To: J\xf6rg <j\xf6@x>", [(b"J\x76rg", b"j\x76@x")]),
]


# A plain address is complete even when a comment after it is still open at
# the end, and a line end before the first colon does not end the list: the
# name is skipped up to the colon wherever it is.
ROUGH_EDGES = [
    (b"To: amy (Amy", [(b"", b"amy")]),
    (b"To: a, b (c (d) e", [(b"", b"a"), (b"", b"b")]),
    (b"To\n: a", [(b"", b"a")]),
    (b"To\r\n: a, <b>", [(b"", b"a"), (b"", b"b")]),
    (b"\nTo: a", [(b"", b"a")]),
    (b"To\n", []),
]


@pytest.mark.parametrize("line, expected", CASES + ROUGH_EDGES)
def test_lines(line, expected):
    assert parse_addresses(line) == expected


LIMIT = 8191


@pytest.mark.parametrize("line, name_len, addr_len", [
    (b"To: " + b"a" * 20000, 0, LIMIT),
    (b"To: <" + b"b" * 20000 + b">", 0, LIMIT),
    (b'To: "' + b"n" * 20000 + b'" <x>', LIMIT, 1),
    (b"To: " + b"n" * 9000 + b" <" + b"b" * 9000 + b">", LIMIT, LIMIT),
    (b'To: "' + b" " * 9000 + b'" <x>', LIMIT, 1),
])
def test_long_names_and_addresses_keep_their_first_8191_bytes(line, name_len, addr_len):
    [(name, address)] = parse_addresses(line)
    assert (len(name), len(address)) == (name_len, addr_len)


def test_truncation_keeps_the_following_addresses():
    line = b"To: " + b"x" * 10000 + b", <ok@y>"
    assert parse_addresses(line) == [(b"", b"x" * LIMIT), (b"", b"ok@y")]
