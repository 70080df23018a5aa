"""split_responses: a server's byte stream cut into whole responses, each in
the form ParenReplyParser.parse reads."""
import random

import pytest

import fetchparse

split = fetchparse.split_responses

CASES = [
    (b"", [], 0),
    (b"* OK ready\r\n", [b"* OK ready"], 12),
    (b"* OK a\r\nZ1 OK b\r\n", [b"* OK a", b"Z1 OK b"], 17),
    # the literal's data goes directly after its "}", the CRLF before it goes
    (b"* 1 FETCH (BODY[] {3}\r\nabc)\r\n", [b"* 1 FETCH (BODY[] {3}abc)"], 29),
    # a literal holds line ends and braces of its own
    (b"* 1 FETCH (A {9}\r\nx}\r\n{2}\r\n B {0}\r\n)\r\n", [b"* 1 FETCH (A {9}x}\r\n{2}\r\n B {0})"], 38),
    # a marker is normalised: no "+", no leading zeros
    (b"Z1 {2+}\r\nab {003}\r\nxyz\r\n", [b"Z1 {2}ab {3}xyz"], 24),
    (b"~{2}\r\nxy\r\n", [b"~{2}xy"], 10),
    # not literal markers: the line ends there
    (b"a {}\r\nb {x}\r\nc {+}\r\nd }\r\ne{1+2}\r\n",
     [b"a {}", b"b {x}", b"c {+}", b"d }", b"e{1+2}"], 33),
    # a bare LF or CR is no line end
    (b"a\nb\rc\r\n", [b"a\nb\rc"], 7),
    # incomplete: the line, the literal or the line after it
    (b"* OK a\r\n* OK b", [b"* OK a"], 8),
    (b"* OK a\r\n* OK b\r", [b"* OK a"], 8),
    (b"x {5}\r\nabcd", [], 0),
    (b"x {5}\r\nabcde", [], 0),
    (b"x {5}\r\nabcde)\r", [], 0),
]


@pytest.mark.parametrize("data, responses, end", CASES)
def test_streams(data, responses, end):
    assert split(data) == (responses, end)
    assert split(bytearray(data)) == (responses, end)
    assert split(memoryview(b"pad" + data), 3) == (responses, end + 3 if responses else 3)


def reference(stream):
    """The responses of a whole stream, read one line at a time."""
    out, pos = [], 0
    pieces = []
    while True:
        eol = stream.find(b"\r\n", pos)
        if eol < 0:
            return out
        line = stream[pos:eol]
        head, brace, count = line.rpartition(b"{")
        digits = count[:-1].rstrip(b"+")
        if brace and line.endswith(b"}") and digits.isdigit():
            size = int(digits)
            pieces.append(head + b"{%d}" % size + stream[eol + 2:eol + 2 + size])
            pos = eol + 2 + size
            continue
        out.append(b"".join(pieces) + line)
        pieces = []
        pos = eol + 2


def random_stream(rng, count):
    parts = []
    for n in range(count):
        body = bytes(rng.choice(b"ab{}+\r\n ") for _ in range(rng.randrange(40)))
        literal = b"{%d%s}\r\n" % (len(body), rng.choice([b"", b"+"])) + body
        parts.append(b"* %d FETCH (UID %d X %s Y %s)\r\n"
                     % (n, n, literal, literal if rng.random() < 0.3 else b"NIL"))
    return b"".join(parts)


def test_agrees_with_a_line_reader_however_the_reads_fall():
    rng = random.Random(7)
    stream = random_stream(rng, 300)
    expected = reference(stream)
    assert len(expected) == 300
    for _ in range(20):
        buffer, got = bytearray(), []
        position = 0
        while position < len(stream):
            step = rng.choice([1, 2, 5, 64, 1000])
            buffer += stream[position:position + step]
            position += step
            responses, end = split(buffer)
            got += responses
            del buffer[:end]
        assert got == expected and not buffer
        parsed = fetchparse.ParenReplyParser().parse(got[0], None)
        assert parsed[:3] == [b"*", b"0", b"FETCH"]


def test_errors():
    with pytest.raises(fetchparse.Error, match="too large"):
        split(b"* 1 FETCH (BODY[] {99999999999999999999999}\r\n")
    with pytest.raises(ValueError):
        split(b"abc", 4)
    with pytest.raises(ValueError):
        split(b"abc", -1)
    with pytest.raises(TypeError):
        split("* OK\r\n")
    with pytest.raises(TypeError):
        split()


# (data, literal limit, response limit, None when within them, else the
# LimitError's arguments). A response's length is its bytes as sent but the
# final CRLF; each limit is decided from the bytes at hand, whole or not.
FETCH = b"* 1 FETCH (BODY[] {4}\r\nabcd)\r\n"  # 28 bytes and the CRLF
LIMIT_CASES = [
    (FETCH, 4, 28, None),
    (FETCH, 3, -1, ("literal", 4, 3)),
    (FETCH, -1, 27, ("response", 28, 27)),
    # a count no reader should wait for fails before its data arrives
    (b"* 1 FETCH (BODY[] {1000000000}\r\n", 1 << 20, -1, ("literal", 10 ** 9, 1 << 20)),
    (b"* 1 FETCH (BODY[] {1000000000}\r\n", -1, 1 << 20, ("response", 10 ** 9 + 32, 1 << 20)),
    # the two literals together pass it, before the second one's data
    (b"* 1 FETCH (A {3}\r\nabc B {3}\r\n", 3, 30, ("response", 32, 30)),
    # a line that never ends fails once it is longer than a response may be
    (b"* OK " + b"x" * 30, -1, 20, ("response", 35, 20)),
    (b"* OK " + b"x" * 15 + b"\r", -1, 20, None),
]


@pytest.mark.parametrize("data, literal, response, error", LIMIT_CASES)
def test_limits(data, literal, response, error):
    if error is None:
        assert split(data, 0, literal, response) == split(data)
        return
    with pytest.raises(fetchparse.LimitError) as raised:
        split(data, 0, literal, response)
    assert raised.value.args == error
    assert isinstance(raised.value, fetchparse.Error)


def test_limits_leave_the_responses_unchanged():
    stream = random_stream(random.Random(3), 50)
    assert split(stream, 0, 40, 200) == split(stream)
    with pytest.raises(ValueError):
        split(b"", 0, -2)
