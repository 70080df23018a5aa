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


def decode_words(raw):
    """A header value with encoded words as one Unicode text."""
    if b"=?" not in raw:
        return header_text(raw)
    parts = []
    for chunk, charset in mimehdr.decode_header(raw):
        if not charset:
            parts.append(header_text(chunk))
            continue
        try:
            parts.append(chunk.decode(charset.decode("ascii", "replace"), "replace"))
        except LookupError:
            parts.append(chunk.decode("latin-1"))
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
