"""Where an account's sent mail and drafts go on the server: the folder with
the special use (RFC 6154 \\Sent, \\Drafts), else one with a usual name, else
one created with the first usual name. Unlike special_folders, which reads
the folders of the last sync from the store, this asks the server (LIST):
the outbox may send before the account has ever synced."""

from .imap import CommandFailed
from .special_folders import USUAL_NAMES


def find_folder(client, special_use):
    listed = client.list_folders()
    for name, _, flags in listed:
        if special_use.lower() in (flag.lower() for flag in flags):
            return name
    by_name = {}
    for name, delimiter, _ in listed:
        leaf = name.rsplit(delimiter, 1)[-1] if delimiter else name
        by_name.setdefault(leaf.lower(), name)
    for usual in USUAL_NAMES[special_use]:
        if usual.lower() in by_name:
            return by_name[usual.lower()]
    name = client.personal_prefix() + USUAL_NAMES[special_use][0]
    try:
        client.command(b"CREATE " + client._astring(name))
    except CommandFailed:
        pass  # made meanwhile by another client: the APPEND says if not
    client.list_folders()
    return name
