"""Which folder of an account is its Trash, Archive, Junk, Drafts or Sent.

    find(store, account, use)           -> the folder's server name, or None
    ensure(client, store, account, use) -> the folder's server name, created
                                           on the server (and in the store)
                                           when the account has none

`use` is one of USES ("\\Trash", "\\Archive", "\\Junk", "\\Drafts",
"\\Sent"); `client` is a logged-in ImapClient, `store` the MailStore. The
folder is found by its RFC 6154 attribute from the last LIST first, then by
the names other clients give it (case aside, below the personal namespace),
so that a server without SPECIAL-USE still gets the folder the user knows.
"""

from . import action_store
from .imap import CommandFailed

USES = ("\\Trash", "\\Archive", "\\Junk", "\\Drafts", "\\Sent")
# The first is the name a new folder gets.
USUAL_NAMES = {
    "\\Trash": ("Trash", "Deleted Items", "Deleted Messages", "Bin"),
    "\\Archive": ("Archive", "Archives"),
    "\\Junk": ("Junk", "Spam", "Junk E-mail", "Junk Email"),
    "\\Drafts": ("Drafts", "Draft"),
    "\\Sent": ("Sent", "Sent Items", "Sent Messages", "Sent Mail"),
}


def _check(use):
    if use not in USUAL_NAMES:
        raise ValueError("no special use %r" % (use,))


def find(store, account, use):
    _check(use)
    folders = [f for f in store.list_folders(account) if f["selectable"]]
    for folder in folders:
        if (folder["special_use"] or "").lower() == use.lower():
            return folder["name"]
    by_name = {}
    for folder in folders:
        if folder["parent"] is None:
            by_name.setdefault(folder["display_name"].lower(), folder["name"])
    for name in USUAL_NAMES[use]:
        if name.lower() in by_name:
            return by_name[name.lower()]
    return None


def ensure(client, store, account, use):
    found = find(store, account, use)
    if found is not None:
        return found
    name = client.personal_prefix() + USUAL_NAMES[use][0]
    mailbox = client.mailbox_argument(name)
    try:
        if "CREATE-SPECIAL-USE" in client.capabilities:
            client.command(b"CREATE %s (USE (%s))" % (mailbox, use.encode()))
        else:
            client.command(b"CREATE " + mailbox)
    except CommandFailed:
        # Made meanwhile by another client: LIST says whether it is there.
        if not any(entry[0] == name for entry in client.list_folders()):
            raise
    delimiter = next((f["delimiter"] for f in store.list_folders(account) if f["delimiter"]),
                     None)
    action_store.add_folder(store, account, name, delimiter, use)
    return name
