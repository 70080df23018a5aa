"""Differential tests against the standard library where the two agree by design."""
import base64
import email.header
import email.utils
import pathlib
import random
import re
from email.parser import BytesHeaderParser
from email.policy import compat32

import pytest

import mimehdr

DATA = pathlib.Path("/usr/lib/python3.11/test/test_email/data")
MESSAGES = sorted(DATA.glob("msg_*.txt"))

# A header line the two parsers read alike: a name of printable bytes without
# blanks, or a continuation line. Blocks with anything else (a unix "From "
# line aside) are where the two differ by design and are left out.
WELL_FORMED_LINE = re.compile(rb"[!-9;-~]+:.*|[ \t].*")
FOLD = re.compile(r"(?:\r\n|\n\r|\r|\n)[ \t]+")


def header_block(raw):
    if raw.startswith(b"From "):
        raw = raw.split(b"\n", 1)[1]
    end = re.search(rb"\r?\n\r?\n", raw)
    return raw[:end.end()] if end else raw


def stdlib_headers(block):
    message = BytesHeaderParser(policy=compat32).parsebytes(block)
    result = {}
    for name, value in message.raw_items():
        # Unfold the way mimehdr does: a line end and the blanks after it
        # become one space.
        value = FOLD.sub(" ", value).rstrip("\r\n")
        key = name.encode("ascii", "surrogateescape")
        result.setdefault(key, []).append(value.encode("ascii", "surrogateescape"))
    return result


def comparable_blocks():
    for path in MESSAGES:
        block = header_block(path.read_bytes())
        lines = block.rstrip(b"\r\n").splitlines()
        if all(WELL_FORMED_LINE.fullmatch(line) for line in lines):
            yield pytest.param(block, id=path.name)


BLOCKS = list(comparable_blocks())


def test_most_sample_messages_are_compared():
    assert len(MESSAGES) > 40 and len(BLOCKS) >= 35


@pytest.mark.parametrize("block", BLOCKS)
@pytest.mark.parametrize("line_end", [b"\n", b"\r\n"])
def test_parse_header_matches_bytes_header_parser(block, line_end):
    block = block.replace(b"\n", line_end)
    assert mimehdr.parse_header(block) == stdlib_headers(block)


WORDS = ["ann", "Bob", "o'neil", "x-y", "Jos", "Li"]
DOMAINS = ["example.com", "mail.example.org", "x.io"]


def random_address(rng):
    local = rng.choice(["ann", "b.c", "d+tag", "e_f", "g-h"])
    address = "%s%d@%s" % (local, rng.randrange(100), rng.choice(DOMAINS))
    name = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 4)))
    form = rng.randrange(4)
    if form == 0:
        return address, ("", address)
    if form == 1:
        return "%s <%s>" % (name, address), (name, address)
    if form == 2:
        quoted = "%s, %s" % (name, rng.choice(WORDS))
        return '"%s" <%s>' % (quoted, address), (quoted, address)
    return "<%s>" % address, ("", address)


def test_parse_addresses_matches_getaddresses():
    rng = random.Random(9)
    for _ in range(300):
        parts = [random_address(rng) for _ in range(rng.randrange(1, 6))]
        value = rng.choice([", ", ",", " , "]).join(text for text, _ in parts)
        ours = mimehdr.parse_addresses(("To: " + value).encode())
        theirs = email.utils.getaddresses([value])
        assert ours == [(n.encode(), a.encode()) for n, a in theirs], value
        assert theirs == [pair for _, pair in parts]


CHARSETS = ["utf-8", "iso-8859-1", "windows-1252", "koi8-r"]


def encoded_word(rng, payload):
    charset = rng.choice(CHARSETS)
    spelled = rng.choice([charset, charset.upper()])
    if rng.randrange(2):
        text = base64.b64encode(payload).decode()
        return "=?%s?%s?%s?=" % (spelled, rng.choice("Bb"), text), charset
    text = "".join(
        "_" if b == 0x20 else chr(b) if chr(b).isalnum() and b < 128 else "=%02X" % b
        for b in payload)
    return "=?%s?%s?%s?=" % (spelled, rng.choice("Qq"), text), charset


def test_decode_header_matches_email_header_word_by_word():
    rng = random.Random(7)
    for _ in range(500):
        words = []
        for _ in range(rng.randrange(1, 5)):
            payload = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 40)))
            words.append(encoded_word(rng, payload))
        value = " ".join(word for word, _ in words)
        ours = mimehdr.decode_header(value)
        assert [c.decode() for _, c in ours] == [c for _, c in words]
        for (text, charset), (word, _) in zip(ours, words):
            assert email.header.decode_header(word) == [(text, charset.decode())]
