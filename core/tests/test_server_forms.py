"""Forms other servers pass through as the message has them, read alike by
fetchparse's row builder and the Core's item-by-item reading: RFC 2231
continuations of file names, and raw 8-bit headers that are no UTF-8
(WHATWG windows-1252)."""

import json

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from test_native_rows import assert_same, part, reply
from zennocore import mailsync, partkinds
from zennocore.rowfields import ROW_FIELDS, STRUCTURE
from zennocore.windows1252 import header_text, windows1252


def row_of(data):
    return mailsync.python_row("acct", "INBOX", data)


def disposition(params):
    return b'("ATTACHMENT" (%s))' % params


@pytest.mark.parametrize("structure, filename, native", [
    # Courier: encoded segments with charset and language, a plain one after
    (part(b"APPLICATION/PDF", disposition=disposition(
        b'"FILENAME*0*" "utf-8\'en\'R%C3%A9sum" "filename*1*" "%C3%A9%20final" "filename*2" ".pdf"')),
     "Résumé final.pdf", True),
    (part(b"TEXT/PLAIN", b'("name*0" "a long name " "name*1" "in two parts.txt")'),
     "a long name in two parts.txt", True),
    (part(b"IMAGE/PNG", b'("name*1*" "%E9.png" "name*0*" "iso-8859-1\'\'caf")'), "café.png", True),
    # no charset: the bytes are read as a raw header is
    (part(b"IMAGE/PNG", b'("name*0*" "caf%C3%A9" "name*1*" "%E9")'), "cafÃ©é", True),
    (part(b"IMAGE/PNG", b'("name*" "na%C3%AFve.png")'), "naïve.png", True),
    # the first gap ends the value; a leading zero is no segment number
    (part(b"IMAGE/PNG", b'("name*0" "a" "name*2" "c" "name*01" "b")'), "a", True),
    # an encoded segment wins over a plain one of its number; filename over name
    (part(b"IMAGE/PNG", b'("name*0" "plain" "name*0*" "enc%41" "name" "x")'), "encA", True),
    (part(b"IMAGE/PNG", b'("name*0" "n.png")', disposition=disposition(b'"filename*0" "f.png"')),
     "f.png", True),
    (part(b"IMAGE/PNG", b'("name*0" "" "name" "plain.png")'), "plain.png", True),
    # left to the reference: a charset Python lacks, more segments than the builder keeps
    (part(b"IMAGE/PNG", b'("name*0*" "x-none\'\'caf%E9" "name*1" ".png")'), "café.png", False),
    (part(b"IMAGE/PNG", b"(" + b" ".join(b'"name*%d" "a"' % n for n in range(70)) + b")"),
     "a" * 70, False),
])
def test_rfc2231_continuations_are_joined(structure, filename, native):
    data = reply(structure=structure)
    assert assert_same(data) is native
    parts = json.loads(row_of(data)[STRUCTURE])
    assert [p["filename"] for p in parts] == [filename]
    # Named, so offered as a file.
    assert [a["filename"] for a in partkinds.listed(partkinds.mark(parts))] == [filename]


@pytest.mark.parametrize("header, field, text, native", [
    (b"Subject: R\xe9sum\xe9 caf\xe9\r\n", "subject", "Résumé café", True),
    # windows-1252 beyond Latin-1, and a byte that code page leaves undefined
    (b"Subject: \x93quoted\x94 \x80 5 \x81\x9f\r\n", "subject", "\u201cquoted\u201d € 5 \x81Ÿ", True),
    (b"Subject: M\xfcller: =?utf-8?q?caf=C3=A9?=\r\n", "subject", "Müller: café", True),
    (b"Subject: caf\xc3\xa9\r\n", "subject", "café", True),
    (b"Message-ID: <r\xe9f@x>\r\n", "message_id", "<réf@x>", True),
    (b"From: R\xe9mi Dupr\xe9 <remi@example.org>\r\n", "from_name", "Rémi Dupré", False),
])
def test_8bit_headers_that_are_no_utf8_read_as_windows1252(header, field, text, native):
    data = reply(header + b"Date: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\n")
    assert assert_same(data) is native
    assert row_of(data)[ROW_FIELDS.index(field)] == text


def test_the_native_table_is_the_reference_table():
    high = bytes(range(0x80, 0x100))
    data = reply(b"Subject: " + high + b"\r\n\r\n")
    assert assert_same(data)
    assert row_of(data)[ROW_FIELDS.index("subject")] == windows1252(high)


def test_the_table_is_the_code_page_where_it_defines_a_byte():
    for byte in range(256):
        raw = bytes([byte])
        try:
            expected = raw.decode("cp1252")
        except UnicodeDecodeError:  # 0x81, 0x8D, 0x8F, 0x90 and 0x9D
            expected = chr(byte)
        assert windows1252(raw) == expected, hex(byte)
    assert header_text(b"\xe2\x82\xac") == "€" and header_text(b"\x80") == "€"
