"""RFC 2231 parameter values of a body structure: `name*` (charset'language'
percent-encoded) and continuations `name*0`, `name*1*`, ... joined in order.
Servers differ: some join continuations themselves, others pass them through
as the message has them. fetchparse's row builder reads them the same way
(row_structure.c)."""

import urllib.parse

from .windows1252 import header_text


def _segments(params, base):
    """[(value, encoded)] of `base`'s value: `base*` alone, else the numbered
    segments from 0 up to the first one missing (an encoded one wins over a
    plain one of the same number)."""
    single = params.get(base + b"*")
    if single:
        return [(single, True)]
    segments = []
    while True:
        key = base + b"*%d" % len(segments)
        if key + b"*" in params:
            segments.append((params[key + b"*"], True))
        elif key in params:
            segments.append((params[key], False))
        else:
            return segments


def extended_value(params, base):
    """The text of parameter `base` ("filename", "name") from its RFC 2231
    forms in `params` ({lower-cased name: bytes}); None when it has none or
    they hold nothing. Without a charset, or with one Python does not know,
    the bytes are read as a raw header is."""
    segments = _segments(params, base)
    if not segments or not any(value for value, _ in segments):
        return None
    charset = b""
    pieces = []
    for index, (value, encoded) in enumerate(segments):
        if encoded:
            if index == 0 and value.count(b"'") >= 2:
                charset, _, rest = value.partition(b"'")
                value = rest.partition(b"'")[2]
            value = urllib.parse.unquote_to_bytes(value)
        pieces.append(value)
    data = b"".join(pieces)
    if charset:
        try:
            return data.decode(charset.decode("ascii", "replace"), "replace")
        except (LookupError, ValueError):  # no codec of that name (or no name at all)
            pass
    return header_text(data)
