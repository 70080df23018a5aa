"""File names from mail made safe to write: one path component, nothing that
hides or disguises the name, within the file system's limit, and one name for
each part of a message."""

import re

# File systems limit one name to 255 bytes (NAME_MAX), not characters.
NAME_LIMIT = 255
# The longest ending kept whole when a name is cut.
_EXTENSION_LIMIT = 16

# Controls, path separators and lone surrogates become "_". Bidi controls and
# marks go: an override turns "invoice\u202Efdp.desktop" into what reads as
# "invoicepotksed.pdf".
_UNSAFE = re.compile("[\x00-\x1f\x7f-\x9f/\\\\\ud800-\udfff]")
_BIDI = re.compile("[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]")


def _utf8_cut(text, limit):
    """The longest start of `text` of at most `limit` bytes of UTF-8, never
    ending inside a character."""
    data = text.encode("utf-8")
    if len(data) <= limit:
        return text
    return data[:max(0, limit)].decode("utf-8", "ignore")


def _split(name):
    """(stem, extension with its dot); the extension is "" when the name has
    none worth keeping whole."""
    stem, dot, extension = name.rpartition(".")
    if dot and stem and 0 < len(extension.encode("utf-8")) <= _EXTENSION_LIMIT:
        return stem, dot + extension
    return name, ""


def _fit(stem, tail, limit):
    """stem + tail within `limit` bytes: the stem is cut, the tail kept."""
    stem = _utf8_cut(stem, limit - len(tail.encode("utf-8"))).rstrip()
    return stem + tail if stem else _utf8_cut(stem + tail, limit)


def safe_file_name(name, fallback, limit=NAME_LIMIT):
    """A file name from a mail, made harmless: one path component, no control
    or bidi characters, not hidden, at most `limit` bytes with its extension
    kept. `fallback` (a plain name) stands in for a name left empty."""
    name = _BIDI.sub("", name or "")
    name = _UNSAFE.sub("_", name).strip().lstrip(".").strip()
    if not name:
        name = fallback
    stem, extension = _split(name)
    return _fit(stem, extension, limit)


def numbered(name, number, limit=NAME_LIMIT):
    """`name` with " (number)" before its extension, within `limit` bytes."""
    stem, extension = _split(name)
    return _fit(stem, " (%d)%s" % (number, extension), limit)


# A nameless part of these types gets the extension the desktop opens it by.
_EXTENSIONS = {"text/calendar": ".ics", "application/ics": ".ics", "message/rfc822": ".eml"}


def part_names(parts, limit=NAME_LIMIT):
    """{part number: file name} for a message's parts, in their order: each
    part's safe name, numbered when an earlier part holds it, so that two
    parts named alike never share a file and a part keeps its name however
    often it is written."""
    names = {}
    taken = set()
    for part in parts:
        name = safe_file_name(part.get("filename"), "attachment-" + part["part"] +
                              _EXTENSIONS.get(part.get("type"), ""), limit)
        number = 1
        candidate = name
        while candidate in taken:
            number += 1
            candidate = numbered(name, number, limit)
        taken.add(candidate)
        names[part["part"]] = candidate
    return names
