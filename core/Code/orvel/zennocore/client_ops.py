"""Operations of the mail window: search over sender and subject, unread
counts per folder (both the store's), and attachments saved where the user
chose or written into a private folder of the plug-in directory for opening.
"""

import json
import os
import tempfile

from .errors import RequestError
from .filenames import NAME_LIMIT, part_names, safe_file_name  # noqa: F401
from .mailstore import SEARCH_LIMIT
CLIENT_SETTINGS = ("settings", "client.json")
_CLIENT_SETTING_KINDS = {"trace": (bool,), "bench": (str,), "scrollStep": (int, float),
                         "account": (dict,), "connect": (bool,)}
ATTACHMENTS_DIR = "Attachments"

def _write_file(path, data, mode):
    """Writes `data` to `path` all or nothing: a temporary file beside it,
    renamed over it once complete."""
    directory = os.path.dirname(path)
    handle, temporary = tempfile.mkstemp(prefix=".zenno-", dir=directory)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


class ClientOperations:
    def __init__(self, store, mail, plugin_dir):
        self._store = store
        self._mail = mail
        self._plugin_dir = plugin_dir

    def operations(self):
        """Operations answered at once."""
        return {"search": self.search, "unread_counts": self.unread_counts,
                "account_get": self.account_get, "client_settings": self.client_settings}

    def server_operations(self):
        """Operations that reach the mail server."""
        return {"save_attachment": self.save_attachment,
                "open_attachment": self.open_attachment}

    # -- search ----------------------------------------------------------------

    def search(self, args):
        query = args.get("query")
        if not isinstance(query, str):
            raise RequestError("search needs a query")
        limit = args.get("limit", SEARCH_LIMIT)
        offset = args.get("offset", 0)
        if not isinstance(limit, int) or not isinstance(offset, int):
            raise RequestError("limit and offset are numbers")
        return self._store().search(query, account=args.get("account"),
                                    folder=args.get("folder"), limit=limit, offset=offset)

    def account_get(self, args):
        """An account's stored settings (never a password): the named one, else
        the first."""
        name = args.get("name")
        account = self._store().account(name if isinstance(name, str) else None)
        if account is None:
            raise RequestError("no account %s" % name if name else "no account is set up")
        return account

    def client_settings(self, args):
        """The mail window's settings of this installation, from a file of the
        plug-in directory that no page is served from (settings/client.json):
        trace, bench, scrollStep, the account to pre-fill and whether to
        connect to it at once. Only those, never a password; {} without the
        file."""
        path = os.path.join(self._plugin_dir, *CLIENT_SETTINGS)
        try:
            with open(path, encoding="utf-8") as source:
                stored = json.load(source)
        except FileNotFoundError:
            return {}
        except (OSError, ValueError) as error:
            raise RequestError("%s cannot be read: %s" % ("/".join(CLIENT_SETTINGS), error))
        if not isinstance(stored, dict):
            raise RequestError("%s holds no settings" % "/".join(CLIENT_SETTINGS))
        settings = {key: stored[key] for key, kinds in _CLIENT_SETTING_KINDS.items()
                    if isinstance(stored.get(key), kinds) and not
                    (isinstance(stored[key], bool) and bool not in kinds)}
        if "account" in settings:
            settings["account"] = {key: value for key, value in settings["account"].items()
                                   if key != "password" and
                                   isinstance(value, (str, int, float, bool))}
        return settings

    # -- unread counts ------------------------------------------------------------

    def unread_counts(self, args):
        """Unseen messages of each folder of an account (every folder of the
        last sync, those without unseen mail as 0) and their total."""
        return self._store().unread_counts(self.account_get(args)["name"])

    # -- attachments ----------------------------------------------------------------

    def _part_data(self, args):
        """The row, the message's parts, the chosen part and its decoded bytes."""
        part = args.get("part")
        if not isinstance(part, str) or not part:
            raise RequestError("the request needs part")
        row, account = self._mail._message(args)
        with self._mail._session(account, args.get("password")) as client:
            # Only a part the structure names reaches the command.
            parts = self._mail.parts(client, row)
            chosen = next((p for p in parts if p["part"] == part), None)
            if chosen is None:
                raise RequestError("message %d has no part %s" % (row["id"], part))
            return row, parts, chosen, self._mail.part_bytes(client, row, chosen)

    def save_attachment(self, args):
        path = args.get("path")
        if not isinstance(path, str) or not os.path.isabs(path):
            raise RequestError("save_attachment needs an absolute path")
        if not os.path.isdir(os.path.dirname(path)):
            raise RequestError("no folder %s" % os.path.dirname(path))
        _, _, _, data = self._part_data(args)
        umask = os.umask(0)
        os.umask(umask)
        _write_file(path, data, 0o666 & ~umask)
        return {"path": path, "size": len(data)}

    def open_attachment(self, args):
        """Writes the part into the plug-in directory's private attachments
        folder, one folder per message, for the page to open. Each part of a
        message has a name of its own there (parts named alike are numbered),
        so one never overwrites another that may still be open."""
        row, parts, chosen, data = self._part_data(args)
        folder = _private_folder(self._plugin_dir, ATTACHMENTS_DIR, str(row["id"]))
        try:
            limit = min(NAME_LIMIT, os.pathconf(folder, "PC_NAME_MAX"))
        except (OSError, ValueError):
            limit = NAME_LIMIT
        path = os.path.join(folder, part_names(parts, limit)[chosen["part"]])
        _write_file(path, data, 0o600)
        return {"path": path, "size": len(data), "type": chosen["type"]}


def _private_folder(root, *names):
    """root/names..., each folder made if missing and kept to its owner."""
    path = root
    for name in names:
        path = os.path.join(path, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.chmod(path, 0o700)
    return path
