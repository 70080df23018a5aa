"""Operations of the mail window: search over sender and subject and unread
counts per folder (both the store's), the window's settings, and attachments
(the mail service saves or opens them).
"""

import json
import os

from .errors import RequestError
from .filenames import NAME_LIMIT, part_names, safe_file_name  # noqa: F401
from .mailstore import SEARCH_LIMIT

CLIENT_SETTINGS = ("settings", "client.json")
_CLIENT_SETTING_KINDS = {"trace": (bool,), "bench": (str,), "scrollStep": (int, float),
                         "account": (dict,), "connect": (bool,),
                         # the mail's own view: its memory limit, the weight
                         # past which a mail waits for "Show anyway", and a
                         # PDF file that printing writes instead of the dialog
                         "mailViewMemoryMiB": (int,), "heavyBytes": (int,),
                         "heavyElements": (int,), "printTo": (str,)}


class ClientOperations:
    def __init__(self, store, mail, plugin_dir):
        self._store = store
        self._mail = mail
        self._plugin_dir = plugin_dir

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
        connect to it at once, and the mail view's limits (mailViewMemoryMiB,
        heavyBytes, heavyElements, printTo). Only those, never a password; {}
        without the file."""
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

    def save_attachment(self, args):
        return self._mail.save_attachment(args)

    def open_attachment(self, args):
        return self._mail.open_attachment(args)
