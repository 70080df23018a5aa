"""Raw 8-bit header text: UTF-8 where it is UTF-8, else windows-1252 as the
WHATWG Encoding Standard maps it, the way mail readers show the Latin-1 and
Windows-1252 headers real mail carries. Python's cp1252 codec fails on the
five bytes that code page leaves undefined; here they map to the C1 controls
of the same value, like every other byte of 0x80-0x9F not in the table.
fetchparse's row builder holds the same table (row_text.c)."""

# The code points of 0x80-0x9F; every other byte is the code point of its value.
C1_BYTES = (
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
)
_FROM_LATIN1 = {0x80 + index: point for index, point in enumerate(C1_BYTES)}


def windows1252(raw):
    """The bytes decoded as WHATWG windows-1252; never fails."""
    return raw.decode("latin-1").translate(_FROM_LATIN1)


def header_text(raw):
    """A raw header value as text: UTF-8, else windows-1252."""
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return windows1252(raw)
