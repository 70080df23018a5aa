"""decode_header: plain runs and RFC 2047 encoded words as (text, charset) pairs."""
import pytest

from mimehdr import decode_header

CASES = [
    (b"", []),
    (b"plain  text ", [(b"plain  text ", None)]),
    (b"=?UTF-8?Q?caf=C3=A9_au_lait?=", [(b"caf\xc3\xa9 au lait", b"utf-8")]),
    (b"Re: =?iso-8859-1?b?SGVsbG8=?= =?iso-8859-1?b?IFdvcmxk?= end",
     [(b"Re: ", None), (b"Hello", b"iso-8859-1"), (b" World", b"iso-8859-1"), (b"end", None)]),
    # only one white-space byte after a word belongs to it
    (b"=?a?q?x?=  y", [(b"x", b"a"), (b" y", None)]),
    (b"=?a?q?x?=\tb", [(b"x", b"a"), (b"b", None)]),
    # lenient Base64: padding and stray bytes are ignored, short groups decoded
    (b"=?x?B?SGVsbG8?=", [(b"Hello", b"x")]),
    (b"=?x?B?SG Vs*bG8=?=", [(b"Hello", b"x")]),
    (b"=?x?B?SGVsbA?=", [(b"Hell", b"x")]),
    (b"=?x?B?SGVsb?=", [(b"Hel", b"x")]),
    (b"=?x?B?S?=", [(b"", b"x")]),
    # Q: "_" is a space, "=XX" a byte only with two hex digits inside the word
    (b"=?x?Q?a=2?=", [(b"a=2", b"x")]),
    (b"=?x?q?=4a=4B=zz_=?=", [(b"JK=zz =", b"x")]),
    (b"=?x?Q?=41?=", [(b"A", b"x")]),
    # other encodings, or longer ones, keep the text as it is
    (b"=?x?X?abc?=", [(b"abc", b"x")]),
    (b"=?x?BB?SGVsbG8?=", [(b"SGVsbG8", b"x")]),
    (b"=?x??abc?=", [(b"abc", b"x")]),
    # charset: lower-cased, None when empty; an empty text stores nothing
    (b"=?ISO-8859-15?Q?A?=", [(b"A", b"iso-8859-15")]),
    (b"=??Q?A?=", [(b"A", None)]),
    (b"a =?x?q??= b", [(b"a ", None), (b"b", None)]),
    # neighbours of one charset stay separate pairs
    (b"=?x?q?a?= =?x?q?b?=", [(b"a", b"x"), (b"b", b"x")]),
    # "=?" starts a word wherever it stands
    (b"ab=?x?q?c?=d", [(b"ab", None), (b"c", b"x"), (b"d", None)]),
    # at the end: an unclosed text is decoded, a cut-off charset or encoding dropped
    (b"abc =?utf-8", [(b"abc ", None)]),
    (b"abc =?utf-8?q", [(b"abc ", None)]),
    (b"abc =?utf-8?q?d_e", [(b"abc ", None), (b"d e", b"utf-8")]),
    (b"=?", []),
    (b"?= =? x", [(b"?= ", None)]),
]


@pytest.mark.parametrize("value, expected", CASES)
def test_values(value, expected):
    assert decode_header(value) == expected


def test_long_words_grow_the_buffer():
    text = bytes(range(256)) * 40
    encoded = b"".join(b"=%02X" % b for b in text)
    assert decode_header(b"=?x?Q?" + encoded + b"?=") == [(text, b"x")]
