"""What a folder's LIST attributes and the personal namespace say of it: its
parent in the hierarchy, whether it can be opened, its special use (RFC 6154)
and the name the window shows. Every command still names a folder by the
server's full mailbox name; the namespace prefix (Courier's and Cyrus's
"INBOX.") is only left out of the name shown."""

_NOT_SELECTABLE = frozenset(("\\NOSELECT", "\\NONEXISTENT"))
_SPECIAL_USES = {flag.upper(): flag for flag in (
    "\\All", "\\Archive", "\\Drafts", "\\Flagged", "\\Junk", "\\Sent", "\\Trash")}
# The store's columns of these, in the order folder_entries gives them (the
# store's migration 2 adds them).
COLUMNS = (("parent", "TEXT"), ("display_name", "TEXT"),
           ("selectable", "INTEGER NOT NULL DEFAULT 1"), ("special_use", "TEXT"))


def selectable(flags):
    return not _NOT_SELECTABLE & {flag.upper() for flag in flags}


def folder_entries(listed, prefix=""):
    """[(name, delimiter, parent, display name, selectable, special use)] of
    LIST's [(name, delimiter, flags)]. The parent is the nearest listed
    ancestor; the display name is the rest of the name below it, or below
    the namespace prefix."""
    names = {name for name, _, _ in listed}
    out = []
    for name, delimiter, flags in listed:
        base = prefix if prefix and name.startswith(prefix) and len(name) > len(prefix) else ""
        shown = name[len(base):]
        parent = None
        if delimiter:
            pieces = shown.split(delimiter)
            for depth in range(len(pieces) - 1, 0, -1):
                candidate = base + delimiter.join(pieces[:depth])
                if candidate in names:
                    parent, shown = candidate, delimiter.join(pieces[depth:])
                    break
        special = next((_SPECIAL_USES[flag.upper()] for flag in flags
                        if flag.upper() in _SPECIAL_USES), None)
        out.append((name, delimiter, parent, shown, selectable(flags), special))
    return out
