"""Header operations on mimehdr, with results made JSON-ready."""

import email.utils
import re

import mimehdr

from .windows1252 import header_text

# Encoded words carry any byte: a C0 or C1 control in a decoded header would
# show as a box or act on a terminal that prints it. Tabs and line breaks are
# spaces, the other controls U+FFFD.
_BREAKS = re.compile("\r\n|[\t\n\r]")
_CONTROLS = re.compile("[\x00-\x1f\x7f-\x9f]")


def to_bytes(value):
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("utf-8", "surrogateescape")
    raise TypeError("expected a text")


def text(value):
    return value.decode("utf-8", "replace")


def content_id(value):
    """A Content-ID as a cid: URL names it: without its angle brackets."""
    if len(value) >= 2 and value[0] == "<" and value[-1] == ">":
        return value[1:-1]
    return value


def printable(value):
    """A decoded header text without control characters."""
    if value.isprintable():
        return value
    return _CONTROLS.sub("\ufffd", _BREAKS.sub(" ", value))


_SPACES = b" \t\n\v\f\r"


def _pieces(raw):
    """(bytes, is word, offset) of a value, split where mimehdr.decode_header
    splits it; a plain run after a word starts with the white-space byte that
    decode_header gives the word."""
    run = position = 0
    end = len(raw)
    while True:
        start = raw.find(b"=?", position)
        start = end if start < 0 else start
        if start > run:
            yield raw[run:start], False, run
        if start >= end:
            return
        charset_end = raw.find(b"?", start + 2)
        encoding_end = raw.find(b"?", charset_end + 1) if charset_end >= 0 else -1
        if encoding_end < 0:
            # Cut off before its text: dropped, and still a word, so the
            # white space before it is no text either.
            yield b"", True, start
            return
        text_end = raw.find(b"?=", encoding_end + 1)
        if text_end < 0:
            yield raw[start:], True, start  # decoded as if closed
            return
        run = position = text_end + 2
        yield raw[start:position], True, start
        if position < end and raw[position] in _SPACES:
            position += 1


def _decoded(chunk, charset):
    if not charset:
        return header_text(chunk)
    try:
        return chunk.decode(charset.decode("ascii", "replace"), "replace")
    except LookupError:
        return chunk.decode("latin-1")


def decode_words(raw):
    """A header value with encoded words as one Unicode text, as mail readers
    show it: a plain run after an encoded word keeps the white space between
    them ("=?utf-8?q?caf=C3=A9?= bar" is "café bar"), and white space between
    two encoded words is no text (RFC 2047)."""
    if b"=?" not in raw:
        return header_text(raw)
    parts = []
    gap = None  # white space after a word: text unless a word follows
    for piece, is_word, at in _pieces(raw):
        gap = None
        if is_word:
            parts.extend(_decoded(chunk, charset) for chunk, charset in mimehdr.decode_header(piece))
        elif at and not piece.strip(_SPACES):
            gap = piece.decode("ascii")
        else:
            parts.append(header_text(piece))
    if gap is not None:
        parts.append(gap)
    return "".join(parts)


def parse_header(args):
    parsed = mimehdr.parse_header(to_bytes(args["text"]), bool(args.get("lowercase")) is True)
    return {text(k): [text(v) for v in values] for k, values in parsed.items()}


def parse_addresses(args):
    return [[text(name), text(addr)] for name, addr in mimehdr.parse_addresses(to_bytes(args["text"]))]


def decode_header(args):
    words = mimehdr.decode_header(to_bytes(args["text"]))
    return {
        "words": [[text(chunk), text(cs) if cs is not None else None] for chunk, cs in words],
        "text": decode_words(to_bytes(args["text"])),
    }


def addresses(value):
    """[(display name, address)] of an address header's value, as Unicode,
    encoded words decoded. mimehdr reduces every byte to seven bits, so a
    value with raw 8-bit bytes (UTF-8 names some mailers send, or Latin-1)
    is read with the standard library instead."""
    if value.isascii():
        return [(decode_words(name), text(addr))
                for name, addr in mimehdr.parse_addresses(b"To: " + value)]
    return [(decode_words(name.encode("utf-8", "surrogateescape")), addr)
            for name, addr in email.utils.getaddresses([header_text(value)])]
