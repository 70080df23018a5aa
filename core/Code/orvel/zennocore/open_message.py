"""Everything the reading pane shows of one message, in one answer: its
headers, its structure, the body to show (the HTML part when there is one,
else the plain text) with the images its HTML shows by cid: as data: URLs,
and its attachments. One session and one keyring password for all of it,
where the page would otherwise ask part by part.
"""

import html.parser
import re
import urllib.parse

import mailcodec

from . import invitation
from .core_settings import core_settings
from .errors import RequestError
from .invitation import calendar_part
from .nested_message import Nested
from .part_stream import PartTooLarge
from .signed import signature_kind

# Raster images only: what a data: URL of a part may be.
IMAGE_TYPES = re.compile(r"image/(png|jpeg|pjpeg|gif|webp|bmp|avif|x-icon|vnd\.microsoft\.icon)\Z")
IMAGE_LIMIT = 5 * 1024 * 1024  # decoded bytes of one image
IMAGES_LIMIT = 20 * 1024 * 1024  # of all of a message's images

_CID_URL = re.compile(r"\s*cid:([^\s'\"()]+)\s*\Z", re.IGNORECASE)
# url(cid:...) in CSS, quoted or not.
_CSS_CID = re.compile(r"url\(\s*(['\"]?)\s*cid:([^'\")\s]+)\s*\1\s*\)", re.IGNORECASE)


def _decoded_cid(text):
    """A Content-ID as a cid: URL writes it (RFC 2392: percent-encoded)."""
    try:
        return urllib.parse.unquote(text, errors="strict")
    except UnicodeDecodeError:
        return text


class _References(html.parser.HTMLParser):
    """The Content-IDs an HTML text shows as images: in src and background,
    and in CSS url() of style attributes and sheets, each once, in order."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []
        self._in_style = False

    def _add(self, cid):
        if cid not in self.found:
            self.found.append(cid)

    def _css(self, text):
        for match in _CSS_CID.finditer(text or ""):
            self._add(_decoded_cid(match.group(2)))

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("src", "background"):
                match = _CID_URL.match(value or "")
                if match:
                    self._add(_decoded_cid(match.group(1)))
            elif name == "style":
                self._css(value)
        self._in_style = tag == "style"

    def handle_endtag(self, tag):
        self._in_style = False

    def handle_data(self, data):
        if self._in_style:
            self._css(data)


def inline_references(text):
    parser = _References()
    parser.feed(text)
    parser.close()
    return parser.found


def decoded_size(part):
    """What a part's stored size comes to once decoded, as near as the size
    of its Base64 lines tells."""
    if str(part.get("encoding")).lower() != "base64":
        return part["size"] or 0
    return round((part["size"] or 0) * 3 / 4 * 76 / 78)


def _headers(row):
    return {"subject": row["subject"], "from_name": row["from_name"],
            "from_addr": row["from_addr"], "to": row["to_addrs"], "cc": row.get("cc") or "",
            "date": row["date"]}


class MessageOpener:
    def __init__(self, mail):
        self._mail = mail

    def open_message(self, args):
        row, account = self._mail.message(args["id"])
        number = args.get("part")
        with self._mail.session(account, args.get("password")) as client:
            if number is None:
                parts = self._mail.parts(client, row)
                self._mail._fill_cc(client, row)
                headers, nested = _headers(row), None
            else:
                # A forwarded message, answered as a message of its own.
                headers, parts = Nested(self._mail, client, row).message(number)
                nested = parts
            html_part = next((p for p in parts
                              if p["type"] == "text/html" and not p["attachment"]), None)
            body = self._mail._body(client, row, html_part["part"] if html_part else None,
                                    nested)
            attachments = body.pop("attachments")
            images, inline = {}, []
            if body["type"] == "text/html" and body.get("text"):
                images, inline = self._images(client, row, parts, body["text"])
            card = self._invitation(client, row, parts)
            if card is not None and body["type"] in invitation.CALENDAR_TYPES:
                # A calendar alone: its card says it, not its text.
                body["text"] = ""
        return {"id": row["id"], "part": number, "headers": headers, "structure": parts,
                "body": body, "images": images, "inline": inline,
                "attachments": attachments,
                "signed": signature_kind(parts), "invitation": card}

    def _invitation(self, client, row, parts):
        """The card of the message's calendar part, with that part's number
        for opening it in the desktop's calendar; None without one."""
        part = calendar_part(parts)
        if part is None:
            return None
        try:
            data = self._mail.part_bytes(client, row, part,
                                         core_settings(self._mail._plugin_dir)["part_limit"])
        except (RequestError, PartTooLarge):
            return None
        try:
            text = data.decode(part["charset"] or "utf-8", "replace")
        except LookupError:
            text = data.decode("utf-8", "replace")
        card = invitation.parse(text)
        if card is not None:
            card["part"] = part["part"]
        return card

    def _images(self, client, row, parts, text):
        """{Content-ID: data: URL} of the image parts `text` shows, and their
        part numbers. A part that is too large, of another type or not there
        stays out."""
        by_cid = {}
        for part in parts:
            if part.get("id"):
                by_cid.setdefault(part["id"], part)
        wanted = {}  # part number: (part, [Content-ID])
        budget = IMAGES_LIMIT
        for cid in inline_references(text):
            part = by_cid.get(cid)
            if part is None or not IMAGE_TYPES.match(part["type"]):
                continue
            if part["part"] not in wanted:
                size = decoded_size(part)
                if size > IMAGE_LIMIT or size > budget:
                    continue
                budget -= size
                wanted[part["part"]] = (part, [])
            wanted[part["part"]][1].append(cid)
        images, inline = {}, []
        for number, (part, cids) in wanted.items():
            try:
                data = self._mail.part_bytes(client, row, part, IMAGE_LIMIT)
            except (RequestError, PartTooLarge):
                continue
            url = "data:%s;base64,%s" % (part["type"], mailcodec.b64encode(data).decode("ascii"))
            images.update((cid, url) for cid in cids)
            inline.append(number)
        return images, inline
