"""Parts decoded as they arrive give the bytes the whole part decodes to,
however the reads cut it."""

import base64
import quopri
import random

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore.codecs_ops import decode_body
from zennocore.imap import mailbox_name
from zennocore.part_stream import Buffer, PartTooLarge, decoder

RNG = random.Random(5)
DATA = bytes(RNG.randrange(256) for _ in range(5000))
TEXT = b"".join(RNG.choice([b"caf\xc3\xa9 ", b"a = b\t ", b"x" * 90, b"\r\n", b"  \r\n"])
                for _ in range(400))

CASES = [
    ("base64", base64.encodebytes(DATA)),
    ("base64", base64.b64encode(DATA)),
    ("base64", base64.encodebytes(DATA[:100]) + b"\r\n==junk after the end QUJD"),
    ("quoted-printable", quopri.encodestring(TEXT)),
    ("quoted-printable", b"soft=\r\nbreak, =C3=A9, trailing   \r\nline=\r\n" * 50 + b"end =4"),
    # one line far longer than a decoder keeps back
    ("quoted-printable", b"=41" * 40000 + b"   " + b"b" * 30000),
    ("7bit", TEXT),
]


@pytest.mark.parametrize("encoding, encoded", CASES)
@pytest.mark.parametrize("size", [1, 3, 77, 4096, 1 << 20])
def test_chunks_decode_as_the_whole(encoding, encoded, size):
    out = []
    writer = decoder(encoding, out.append)
    for at in range(0, len(encoded), size):
        writer.write(encoded[at:at + size])
    writer.finish()
    assert b"".join(out) == decode_body(encoded, encoding)


def test_a_buffer_stops_past_its_limit():
    buffer = Buffer("7bit", 10)
    buffer.write(b"x" * 10)
    with pytest.raises(PartTooLarge):
        buffer.write(b"y")


@pytest.mark.parametrize("wire, name, kept", [
    (b"INBOX", "INBOX", False), (b"Entw&APw-rfe", "Entwürfe", False), (b"A&-B", "A&B", False),
    (b"Entw\xfcrfe", "Entwürfe", True),      # Latin-1: no UTF-8
    (b"Caf\xc3\xa9", "Café", True),           # UTF-8 sent as it is
    (b"a&b", "a&b", True),                    # "&" without its "-"
    (b"&AGE-", "&AGE-", True),                # "a" encoded: not how the name is written
    (b"&Jjo!-", "&Jjo!-", True),              # no Base64
])
def test_names_not_in_modified_utf7_keep_the_server_bytes(wire, name, kept):
    assert mailbox_name(wire) == (name, wire if kept else None)
