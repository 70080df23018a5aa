"""A message built for sending, written to a file as it is built: headers
(RFC 5322; names and subjects that are not ASCII as RFC 2047 encoded words),
the text as UTF-8 format=flowed (RFC 3676), quoted-printable where it is not
plain ASCII, and attachments in Base64 with RFC 2231 file names. An
attachment is read in pieces, never held whole.

The standard library's email encodes the header fields; its whole-message
builder is not used for the rest: it holds the message in memory several
times over (for a 20 MiB attachment, some 160 MiB more and 15 times the time
of writing it out in pieces).

Bcc is never in the file: the Sent copy gets it as a first line of its own
(`bcc_line`), the recipients never see it.
"""

import base64
import binascii
import email.header
import email.utils
import mimetypes
import os
import re
import secrets
import time
import urllib.parse

import mailcodec

from .errors import RequestError

# Base64 lines of 76 characters hold 57 bytes: pieces of whole lines.
_PIECE = 57 * 16384
_FLOWED_WIDTH = 76
_ADDRESS = re.compile(r"\A[^\s@<>(),;:\"\[\]\\]+@[^\s@<>(),;:\"\[\]\\]+\Z")
_SPECIALS = re.compile(r'[()<>@,;:\\".\[\]]')
# 45 bytes of text are 60 of Base64: an encoded word of 72 characters.
_ENCODED_BYTES = 45
_FOLD_AT = 76
_TOKEN_SAFE = re.compile(r"\A[A-Za-z0-9!#$%&'*+.^_`{|}~ -]*\Z")


class Attachment:
    """One file to attach: its name, MIME type and a way to open it (a
    binary file object, read in pieces)."""

    def __init__(self, name, content_type, opener):
        self.name = name
        self.content_type = content_type or mimetypes.guess_type(name)[0] or \
            "application/octet-stream"
        self.opener = opener


def refuse_line_breaks(name, value):
    if "\r" in value or "\n" in value:
        raise RequestError("%s may not hold a line break" % name)


def parse_recipient(text):
    """(name, address) of "Name <address>" or a bare address; RequestError
    when it is no address."""
    refuse_line_breaks("a recipient", text)
    found = email.utils.getaddresses([text])
    angled = "<" in text or ">" in text
    if len(found) != 1 or not _ADDRESS.match(found[0][1]) or \
            (angled and (text.count("<") != 1 or not text.rstrip().endswith(">"))) or \
            (not angled and found[0][1] != text.strip()):
        raise RequestError("not an address: %s" % text)
    return found[0]


def _encoded_words(text):
    """`text` as RFC 2047 encoded words of whole characters, each at most 75
    characters long, a space kept at the end of the word before it."""
    words, piece = [], ""
    for char in text:
        if len((piece + char).encode("utf-8")) > _ENCODED_BYTES:
            cut = piece.rfind(" ") + 1 or len(piece)
            words.append(piece[:cut])
            piece = piece[cut:]
        piece += char
    words.append(piece)
    return ["=?utf-8?b?%s?=" % base64.b64encode(w.encode("utf-8")).decode("ascii")
            for w in words if w]


def _phrase(name):
    """A display name as words of a phrase (RFC 5322, 2047): plain atoms where
    they can be, and each run of words that cannot (not ASCII, or holding a
    special) as encoded words. Runs never meet, so no reader has to decide
    what the white space between two encoded words means."""
    tokens, run = [], []
    for word in name.split():
        if word.isascii() and not _SPECIALS.search(word):
            if run:
                tokens.extend(_encoded_words(" ".join(run)))
                run = []
            tokens.append(word)
        else:
            run.append(word)
    if run:
        tokens.extend(_encoded_words(" ".join(run)))
    return tokens


def format_address(name, address):
    """"Name <address>" as a header holds it, folded where it is long."""
    if not name:
        return address
    if name.isascii():
        return email.utils.formataddr((name, address))
    lines, line = [], ""
    for token in _phrase(name) + ["<%s>" % address]:
        if line and len(line) + 1 + len(token) > _FOLD_AT:
            lines.append(line)
            line = token
        else:
            line = token if not line else line + " " + token
    lines.append(line)
    return "\r\n ".join(lines)


def _header(name, value):
    """One header field, folded, with its value encoded where it is not ASCII."""
    refuse_line_breaks(name, value)
    charset = "us-ascii" if value.isascii() else "utf-8"
    encoded = email.header.Header(value, charset, header_name=name).encode(linesep="\r\n")
    return "%s: %s\r\n" % (name, encoded)


def _address_header(name, pairs):
    return "%s: %s\r\n" % (name, ",\r\n ".join(format_address(n, a) for n, a in pairs))


def new_message_id(from_address):
    domain = from_address.rpartition("@")[2] or "localhost"
    return "<%s@%s>" % (secrets.token_hex(16), domain)


def _flowed_lines(line):
    """One line of the text as format=flowed lines: wrapped at spaces, each
    line but the last ending in the space that marks it as continued. A
    quoted line keeps its quote marks on each piece."""
    depth = len(line) - len(line.lstrip(">"))
    prefix, content = line[:depth], line[depth:]
    if content != "-- ":
        content = content.rstrip(" ")
    if depth:
        content = content[1:] if content.startswith(" ") else content
        prefix += " " if content else ""
    width = max(20, _FLOWED_WIDTH - len(prefix))
    pieces = []
    while len(content) > width:
        cut = content.rfind(" ", 0, width)
        if cut <= 0:
            cut = content.find(" ", width)
            if cut < 0:
                break
        pieces.append(content[:cut + 1])
        content = content[cut + 1:]
    pieces.append(content)
    out = []
    for piece in pieces:
        # Space-stuffing: a line that starts with a space, "From " or (when
        # not quoted) ">" gets a space first.
        if not depth and (piece.startswith((" ", "From ", ">"))):
            piece = " " + piece
        out.append(prefix + piece)
    return out


def flowed_text(text):
    """The text as format=flowed lines joined with LF."""
    lines = []
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        lines.extend(_flowed_lines(line))
    return "\n".join(lines)


def text_part(text):
    """(headers, body bytes with CRLF lines) of the text."""
    flowed = flowed_text(text)
    data = flowed.encode("utf-8")
    plain = data.isascii() and all(len(line) <= 998 for line in data.split(b"\n"))
    if plain:
        encoding, body = "7bit", data
    else:
        encoding = "quoted-printable"
        body = binascii.b2a_qp(data, istext=True)
    body = body.replace(b"\n", b"\r\n")
    if not body.endswith(b"\r\n"):
        body += b"\r\n"
    headers = ("Content-Type: text/plain; charset=%s; format=flowed\r\n"
               "Content-Transfer-Encoding: %s\r\n" % ("us-ascii" if plain else "utf-8", encoding))
    return headers, body


def _parameter(key, value):
    """A MIME parameter: quoted when ASCII, else RFC 2231 encoded (in
    continuations when long)."""
    if value.isascii() and _TOKEN_SAFE.match(value) and len(value) < 60:
        return '%s="%s"' % (key, value)
    encoded = urllib.parse.quote(value, safe="")
    if len(encoded) < 60:
        return "%s*=utf-8''%s" % (key, encoded)
    pieces = []
    while encoded:
        cut = 60
        # Never split a %XX escape.
        while "%" in encoded[cut - 2:cut] and cut < len(encoded):
            cut -= 1
        pieces.append(encoded[:cut])
        encoded = encoded[cut:]
    return ";\r\n ".join("%s*%d*=%s%s" % (key, i, "utf-8''" if i == 0 else "", piece)
                         for i, piece in enumerate(pieces))


def _write_attachment(out, attachment, boundary):
    name = attachment.name
    refuse_line_breaks("an attachment's name", name)
    out.write(("--%s\r\nContent-Type: %s; %s\r\nContent-Disposition: attachment; %s\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" % (
                   boundary, attachment.content_type, _parameter("name", name),
                   _parameter("filename", name))).encode("utf-8"))
    with attachment.opener() as handle:
        while True:
            piece = handle.read(_PIECE)
            if not piece:
                break
            encoded = mailcodec.b64encode(piece, line_length=76)
            out.write(encoded.replace(b"\n", b"\r\n"))
            out.write(b"\r\n")


def write_message(out, fields, attachments=()):
    """Writes the message to the binary file `out`. `fields`: from_name,
    from_address, to and cc ([(name, address)]), subject, text, message_id,
    and optionally in_reply_to, references, date (epoch seconds)."""
    head = [
        "Date: %s\r\n" % email.utils.formatdate(fields.get("date") or time.time(), localtime=True),
        _address_header("From", [(fields.get("from_name") or "", fields["from_address"])]),
    ]
    if fields.get("to"):
        head.append(_address_header("To", fields["to"]))
    if fields.get("cc"):
        head.append(_address_header("Cc", fields["cc"]))
    head.append(_header("Subject", fields.get("subject") or ""))
    head.append("Message-ID: %s\r\n" % fields["message_id"])
    for key, name in (("in_reply_to", "In-Reply-To"), ("references", "References")):
        if fields.get(key):
            head.append(_header(name, fields[key]))
    head.append("MIME-Version: 1.0\r\nUser-Agent: Zenno\r\n")
    text_headers, body = text_part(fields.get("text") or "")
    if not attachments:
        out.write(("".join(head) + text_headers + "\r\n").encode("utf-8"))
        out.write(body)
        return
    boundary = "=_zenno_" + secrets.token_hex(12)
    head.append('Content-Type: multipart/mixed; boundary="%s"\r\n\r\n' % boundary)
    out.write(("".join(head) + "This is a message in MIME format.\r\n\r\n--%s\r\n%s\r\n"
               % (boundary, text_headers)).encode("utf-8"))
    out.write(body)
    for attachment in attachments:
        _write_attachment(out, attachment, boundary)
    out.write(("--%s--\r\n" % boundary).encode("ascii"))


def bcc_line(bcc):
    """The Bcc field that only the Sent copy carries (b"" without any)."""
    return _address_header("Bcc", bcc).encode("utf-8") if bcc else b""


def local_attachment(path):
    """An Attachment of a local file, checked readable now: a file that
    cannot be read is refused before anything is sent."""
    if not isinstance(path, str) or not os.path.isabs(path):
        raise RequestError("an attachment's path must be absolute")
    try:
        with open(path, "rb") as handle:
            handle.read(1)
    except OSError as exc:
        raise RequestError("cannot read the attachment %s: %s" % (path, exc.strerror or exc))
    if not os.path.isfile(path):
        raise RequestError("the attachment %s is not a file" % path)
    return Attachment(os.path.basename(path), None, lambda: open(path, "rb"))
