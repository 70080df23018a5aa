"""Which leaf parts of a message are attachments and which the message shows
of its own. Parts come from the BODYSTRUCTURE walk of fetchitems or from
fetchparse's row builder as dictionaries of what the structure says (type,
file name, Content-ID, disposition, and "related": whether the part sits in
a multipart/related); this is the one place that decides what they mean."""

import json

_json = json.JSONEncoder(ensure_ascii=False, separators=(",", ":")).encode


def is_attachment(kind, filename, disposition):
    """A part offered as a file: one sent as an attachment, one with a name, a
    forwarded message. disposition: lower case, "" when there is none."""
    return disposition == "attachment" or bool(filename) or kind == "message/rfc822"


def mark(parts):
    """Gives each part "attachment" and "embedded" in place of "related";
    embedded: an image or the like of a multipart/related that the HTML beside
    it shows by its Content-ID, such as a logo, rather than a file of its own.
    Returns the list."""
    for part in parts:
        related = part.pop("related")
        disposition = part["disposition"]
        part["attachment"] = is_attachment(part["type"], part["filename"], disposition)
        part["embedded"] = related and bool(part["id"]) and disposition != "attachment"
    return parts


def row_texts(parts):
    """(attachments, structure) of a row as the store keeps them, as JSON: the
    files the message list marks (not what the HTML shows) and every part."""
    mark(parts)
    found = [{"filename": p["filename"], "type": p["type"], "size": p["size"], "part": p["part"]}
             for p in parts if p["attachment"] and not p["embedded"]]
    return _json(found) if found else "[]", _json(parts)
