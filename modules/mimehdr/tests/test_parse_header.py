"""parse_header: header blocks into dictionaries of value lists."""
import pytest

from mimehdr import parse_header

CASES = [
    # (block, expected)
    (b"Subject: hi\r\nX-A: 1\r\nX-A:  2\r\n\r\nbody: not read\r\n",
     {b"Subject": [b"hi"], b"X-A": [b"1", b"2"]}),
    # folding: leading blanks of a continuation become one space, trailing ones stay
    (b"A: a\r\n\tb\r\n\r\n", {b"A": [b"a b"]}),
    (b"A: a \r\n  b\r\n\r\n", {b"A": [b"a  b"]}),
    (b"A: a\n \t \n b\n\n", {b"A": [b"a  b"]}),
    (b"A:\n x\n\n", {b"A": [b" x"]}),
    # line ends: LF, CR, CR LF and LF CR each count as one
    (b"A: 1\rB: 2\n\rC: 3\r\n\r\n", {b"A": [b"1"], b"B": [b"2"], b"C": [b"3"]}),
    # empty values, tabs and 8-bit bytes inside values
    (b"A:\nB: \t\nC: x\ty\xe9 \n\n", {b"A": [b""], b"B": [b""], b"C": [b"x\ty\xe9 "]}),
    # name rules: blanks before the colon are allowed, a second word is not
    (b"Subject : x\n\n", {b"Subject": [b"x"]}),
    (b"A: 1\nSub ject: x\nB: 2\n\n", {b"A": [b"1"]}),
    (b"From xy Mon\nA: 1\n\n", {}),
    (b"A: 1\nB\x01: 2\nC: 3\n\n", {b"A": [b"1"]}),
    (b"A: 1\nNo colon here\nC: 3\n\n", {b"A": [b"1"]}),
    (b"A: 1\nX\xe9: 2\n\n", {b"A": [b"1"]}),
    # an empty or blank name skips its line and its continuations
    (b": orphan\n more\nA: 1\n\n", {b"A": [b"1"]}),
    (b"A: 1\n  : not a name\n\n", {b"A": [b"1 : not a name"]}),
    (b" : orphan\nA: 1\n\n", {b"A": [b"1"]}),
    (b" Subject: x\n\n", {}),
    # the block ends at the first empty line, or at once if it begins with one
    (b"\r\nA: 1\r\n\r\n", {}),
    (b"\nA: 1\n", {}),
    (b"", {}),
    # a value continued by a line of blanks only gains just the one space
    (b"A: x\n   \nB: y\n\n", {b"A": [b"x "], b"B": [b"y"]}),
    # the first colon ends the name; later ones are part of the value
    (b"Date: Mon, 1 Jan 2024 10:00:00\n\n", {b"Date": [b"Mon, 1 Jan 2024 10:00:00"]}),
]


@pytest.mark.parametrize("block, expected", CASES)
def test_blocks(block, expected):
    assert parse_header(block) == expected


# A header still being read when the input ends is completed rather than
# dropped: a lone header line parses like the same block with its empty line.
@pytest.mark.parametrize("block, expected", [
    (b"Subject: hi", {b"Subject": [b"hi"]}),
    (b"Subject: hi\r\n", {b"Subject": [b"hi"]}),
    (b"Subject: hi\n\r", {b"Subject": [b"hi"]}),
    (b"A: 1\nSubject:", {b"A": [b"1"], b"Subject": [b""]}),
    (b"A: a\n b", {b"A": [b"a b"]}),
    (b"A: a\n ", {b"A": [b"a "]}),
    (b": skipped", {}),
    (b"Subject", {}),
])
def test_header_at_end_of_input_is_completed(block, expected):
    assert parse_header(block) == expected


MERGED = {b"received": [b"a", b"b", b"c"], b"x-mixed_1": [b"d"]}
APART = {b"Received": [b"a", b"c"], b"RECEIVED": [b"b"], b"X-Mixed_1": [b"d"]}


@pytest.mark.parametrize("flag, expected", [
    (True, MERGED), (False, APART), (1, APART), ("yes", APART), (None, APART),
])
def test_lowercase_keys_only_for_true(flag, expected):
    block = b"Received: a\nRECEIVED: b\nReceived: c\nX-Mixed_1: d\n\n"
    assert parse_header(block, lowercase_keys=flag) == expected
    assert parse_header(block, flag) == expected


def test_values_keep_their_order_and_each_call_is_fresh():
    block = b"".join(b"X: %d\n" % i for i in range(500)) + b"\n"
    first = parse_header(block)
    assert first == {b"X": [b"%d" % i for i in range(500)]}
    first[b"X"].clear()
    assert parse_header(block)[b"X"][499] == b"499"


def test_long_folded_value_grows_past_first_buffer():
    pieces = [b"w%05d" % i for i in range(3000)]
    block = b"References: " + b"\r\n\t".join(pieces) + b"\r\n\r\n"
    assert parse_header(block) == {b"References": [b" ".join(pieces)]}


def test_names_stay_exact_across_calls_cases_and_lengths():
    # Name objects are reused between calls; every call must still see exactly
    # its own names, whatever was parsed before.
    names = [b"X" * n for n in (1, 39, 40, 41, 200)] + [b"Subject", b"SUBJECT", b"subject"]
    names += [b"H%03d-%s" % (i, b"ab" * (i % 7)) for i in range(300)]
    block = b"".join(n + b": v\n" for n in names) + b"\n"
    for _ in range(3):
        for flag in (False, True):
            expected = {}
            for n in names:
                expected.setdefault(n.lower() if flag else n, []).append(b"v")
            assert parse_header(block, flag) == expected
