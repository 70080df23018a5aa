"""Reading one RFC 822 message: headers, structure, a text preview."""

import re

import mimehdr

from .codecs_ops import decode_body
from .headers import addresses, content_id, decode_words, printable, text
from .partkinds import is_attachment

_HEADER_END = re.compile(rb"\r?\n\r?\n")
_PARAM = re.compile(rb';\s*([A-Za-z0-9_.*-]+)\s*=\s*("(?:[^"\\]|\\.)*"|[^;\s]+)')
PREVIEW_LENGTH = 200


def split_message(raw):
    """(header block ending in its empty line, body)."""
    match = _HEADER_END.search(raw)
    if not match:
        return raw + b"\n\n", b""
    return raw[:match.end()], raw[match.end():]


def content_type(headers):
    """(lower-cased type, parameters) of a header dictionary from parse_header."""
    values = headers.get(b"content-type")
    if not values:
        return b"text/plain", {}
    value = values[0]
    kind = value.split(b";", 1)[0].strip().lower() or b"text/plain"
    params = {}
    for name, val in _PARAM.findall(value):
        if val.startswith(b'"') and val.endswith(b'"'):
            val = re.sub(rb"\\(.)", rb"\1", val[1:-1])
        params[name.lower()] = val
    return kind, params


def _first(headers, name):
    values = headers.get(name)
    return values[0] if values else b""


class Part:
    """A leaf of the MIME tree."""

    def __init__(self, headers, body):
        self.headers = headers
        self.kind, self.params = content_type(headers)
        self.encoding = text(_first(headers, b"content-transfer-encoding")) or "7bit"
        disposition = _first(headers, b"content-disposition").split(b";", 1)[0].strip().lower()
        self.filename = self.params.get(b"name") or b""
        match = re.search(rb'filename\s*=\s*"?([^";]+)', _first(headers, b"content-disposition"))
        if match:
            self.filename = match.group(1)
        self.is_attachment = is_attachment(text(self.kind), self.filename, text(disposition))
        self.content_id = content_id(text(_first(headers, b"content-id")).strip())
        self.body = body

    def decoded(self):
        return decode_body(self.body, self.encoding)

    def text(self):
        charset = text(self.params.get(b"charset", b"utf-8")) or "utf-8"
        data = self.decoded()
        try:
            return data.decode(charset, "replace")
        except LookupError:
            return data.decode("latin-1")


def walk(headers, body, depth=0):
    """The leaves of a message body, depth first."""
    kind, params = content_type(headers)
    boundary = params.get(b"boundary")
    if kind.startswith(b"multipart/") and boundary and depth < 20:
        delimiter = b"--" + boundary
        pieces = body.split(delimiter)
        for piece in pieces[1:]:
            if piece.startswith(b"--"):
                break
            piece = piece[2:] if piece.startswith(b"\r\n") else piece.lstrip(b"\n")
            block, sub_body = split_message(piece)
            sub_headers = mimehdr.parse_header(block, True)
            yield from walk(sub_headers, sub_body, depth + 1)
    else:
        yield Part(headers, body)


def _recipients(headers, name):
    return ", ".join(text(addr) for value in headers.get(name, [])
                     for _, addr in mimehdr.parse_addresses(b"To: " + value))


def summarize(raw):
    """The fields the mail store keeps of one message."""
    block, body = split_message(raw)
    headers = mimehdr.parse_header(block, True)
    from_raw = _first(headers, b"from")
    senders = addresses(from_raw) if from_raw else []
    preview = ""
    attachments = []
    for part in walk(headers, body):
        if part.is_attachment:
            attachments.append({"filename": decode_words(part.filename), "type": text(part.kind),
                                "size": len(part.decoded()), "id": part.content_id})
        elif not preview and part.kind == b"text/plain":
            preview = " ".join(part.text().split())[:PREVIEW_LENGTH]
    sender_name, sender_addr = senders[0] if senders else ("", "")
    return {
        "message_id": text(_first(headers, b"message-id")).strip(),
        "subject": printable(decode_words(_first(headers, b"subject"))),
        "from_name": printable(sender_name),
        "from_addr": sender_addr,
        "to": _recipients(headers, b"to"),
        "cc": _recipients(headers, b"cc"),
        "date": text(_first(headers, b"date")).strip(),
        "size": len(raw),
        "preview": preview,
        "attachments": attachments,
    }
