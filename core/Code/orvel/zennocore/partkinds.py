"""Which leaf parts of a message are attachments and which the message shows
of its own. Parts come from the BODYSTRUCTURE walk (fetchitems, or
fetchparse's row builder, which stores them as JSON) as dictionaries of what
the structure says: type, file name, Content-ID, disposition and "related",
whether the part sits in a multipart/related. This is the one place that
decides what they mean; the store applies it as it reads a row."""

from .signed import SIGNATURE_TYPES


def is_attachment(kind, filename, disposition):
    """A part offered as a file: one sent as an attachment, one with a name, a
    forwarded message; not a signature, which is no file its sender attached
    (however it is named). disposition: lower case, "" when there is none."""
    if kind in SIGNATURE_TYPES:
        return False
    return disposition == "attachment" or bool(filename) or kind == "message/rfc822"


def mark(parts):
    """Gives each part "attachment" and "embedded" in place of "related";
    embedded: an image or the like of a multipart/related that the HTML beside
    it shows by its Content-ID, such as a logo, rather than a file of its own.
    Parts marked before (stores keep some so) stay as they are. Returns the
    list."""
    for part in parts:
        if "related" not in part:
            continue
        related = part.pop("related")
        disposition = part["disposition"]
        part["attachment"] = is_attachment(part["type"], part["filename"], disposition)
        part["embedded"] = related and bool(part["id"]) and disposition != "attachment"
    return parts


def listed(parts):
    """The files the message list marks of marked parts: not what the HTML shows."""
    return [{"filename": p["filename"], "type": p["type"], "size": p["size"], "part": p["part"]}
            for p in parts if p["attachment"] and not p.get("embedded")]
