"""A message inside a message (a message/rfc822 part, such as one forwarded
as a whole): its headers from the envelope the server gives in its
BODYSTRUCTURE, and its leaf parts numbered as IMAP numbers sections, so that
"2.1" or "2.3" of a forwarded message at "2" is fetched, saved and opened
like any part of the message itself."""

from . import fetchitems
from .errors import RequestError
from .headers import decode_words, printable
from .partkinds import mark

FORWARDED_TYPES = ("message/rfc822",)


def _kind(node):
    if not isinstance(node, list) or len(node) < 2 or isinstance(node[0], list):
        return ""
    return (fetchitems._text(node[0]) + "/" + fetchitems._text(node[1])).lower()


def section(structure, number):
    """The node of a BODYSTRUCTURE that section `number` ("2", "2.1.3")
    names, or None. Past a message/rfc822 part the numbers go on inside its
    body: its parts when that is a multipart, else "1", the body itself."""
    node = structure
    pieces = number.split(".")
    if len(pieces) > fetchitems.STRUCTURE_DEPTH:
        return None
    for depth, piece in enumerate(pieces):
        if not piece.isdigit() or piece.startswith("0"):
            return None
        index = int(piece)
        if depth and _kind(node) in FORWARDED_TYPES:
            node = node[8] if len(node) > 8 else None
        children = fetchitems._children(node)
        if children is None:
            # A single part is its own section 1.
            if index != 1 or not isinstance(node, list):
                return None
            continue
        if index > len(children):
            return None
        node = children[index - 1]
    return node


def _addresses(value):
    """(name, address) of an envelope's address list, groups' markers left out."""
    found = []
    for entry in value if isinstance(value, list) else ():
        if not isinstance(entry, list) or len(entry) < 4:
            continue
        mailbox, host = fetchitems._text(entry[2]), fetchitems._text(entry[3])
        if not mailbox or not host:
            continue
        name = printable(decode_words(entry[0])) if isinstance(entry[0], bytes) and \
            fetchitems._text(entry[0]) else ""
        found.append((name, "%s@%s" % (mailbox, host)))
    return found


def headers(node):
    """The reading pane's headers of a message/rfc822 node, as open_message
    answers them for a message: To and Cc as addresses joined by ", "."""
    envelope = node[7] if len(node) > 7 and isinstance(node[7], list) else []
    field = (lambda index: envelope[index] if len(envelope) > index else None)
    sender = (_addresses(field(2)) or [("", "")])[0]
    subject = field(1)
    return {"subject": printable(decode_words(subject)).strip()
            if isinstance(subject, bytes) and fetchitems._text(subject) else "",
            "from_name": sender[0], "from_addr": sender[1],
            "to": ", ".join(address for _, address in _addresses(field(5))),
            "cc": ", ".join(address for _, address in _addresses(field(6))),
            "date": fetchitems._text(field(0)).strip()}


def parts_of(node, number):
    """The leaf parts of the message at `number`, numbered from it."""
    body = node[8] if len(node) > 8 else None
    prefix = number + "." if fetchitems._children(body) is not None else number + ".1."
    try:
        return mark(fetchitems.structure_parts(body, prefix))
    except fetchitems.StructureTooDeep as exc:
        raise RequestError(str(exc)) from None


class Nested:
    """One forwarded message of a stored message, read from the server's
    BODYSTRUCTURE of the whole."""

    def __init__(self, mail, client, row):
        items = mail._fetch_one(client, row["folder"], row["uid"], b"(UID BODYSTRUCTURE)")
        self.structure = items.get(b"BODYSTRUCTURE")
        self.row = row

    def message(self, number):
        """(headers, parts) of the message/rfc822 part `number`."""
        node = section(self.structure, number)
        if node is None:
            raise RequestError("message %d has no part %s" % (self.row["id"], number))
        if _kind(node) not in FORWARDED_TYPES:
            raise RequestError("part %s of message %d is no message" % (number, self.row["id"]))
        return headers(node), parts_of(node, number)

    def containing(self, number):
        """The parts of the innermost forwarded message that holds part
        `number`, or None when no forwarded message does."""
        pieces = number.split(".")
        for cut in range(len(pieces) - 1, 0, -1):
            outer = ".".join(pieces[:cut])
            node = section(self.structure, outer)
            if node is not None and _kind(node) in FORWARDED_TYPES:
                return parts_of(node, outer)
        return None
