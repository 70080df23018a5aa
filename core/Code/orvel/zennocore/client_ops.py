"""Operations of the mail window: search over sender and subject, unread
counts per folder, and attachments saved where the user chose or written
into a private folder of the plug-in directory for opening.

Search uses an FTS5 index of the store when SQLite has FTS5; triggers keep it
in step with the messages table, so the sync needs to know nothing of it.
"""

import json
import os
import re

from .errors import RequestError
from .filenames import NAME_LIMIT, part_names, safe_file_name  # noqa: F401
from .mailstore import _LIST_COLUMNS, _listing_row

SEARCH_LIMIT = 200
CLIENT_SETTINGS = ("settings", "client.json")
_CLIENT_SETTING_KINDS = {"trace": (bool,), "bench": (str,), "scrollStep": (int, float),
                         "account": (dict,), "connect": (bool,)}

# The index keeps its own copy of the two texts under the message's id. A
# REPLACE in the messages table deletes without firing delete triggers, so
# the insert trigger replaces whatever row the id had, and every search joins
# back to the messages table: an entry left behind by a deleted row never
# shows.
_INDEX = """
CREATE VIRTUAL TABLE message_search USING fts5(
    sender, subject, tokenize = 'unicode61 remove_diacritics 2');
CREATE TRIGGER message_search_insert AFTER INSERT ON messages BEGIN
    INSERT OR REPLACE INTO message_search (rowid, sender, subject) VALUES (new.id,
        coalesce(new.from_name, '') || ' ' || coalesce(new.from_addr, ''), new.subject);
END;
CREATE TRIGGER message_search_update AFTER UPDATE OF subject, from_name, from_addr
        ON messages BEGIN
    INSERT OR REPLACE INTO message_search (rowid, sender, subject) VALUES (new.id,
        coalesce(new.from_name, '') || ' ' || coalesce(new.from_addr, ''), new.subject);
END;
CREATE TRIGGER message_search_delete AFTER DELETE ON messages BEGIN
    DELETE FROM message_search WHERE rowid = old.id;
END;
INSERT INTO message_search (rowid, sender, subject)
    SELECT id, coalesce(from_name, '') || ' ' || coalesce(from_addr, ''), subject FROM messages;
"""


def _words(query):
    return re.findall(r"\w+", query)


def fts_query(query):
    """The user's words as an FTS5 query: each a quoted prefix, all required.
    Only word characters reach the query, so no text can change its syntax."""
    return " ".join('"%s"*' % word for word in _words(query))


def _like_pattern(word):
    return "%" + word.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_") + "%"


class ClientOperations:
    def __init__(self, store, mail, plugin_dir):
        self._store = store
        self._mail = mail
        self._plugin_dir = plugin_dir
        self._indexed = None  # the store whose index is known to exist

    # -- search ----------------------------------------------------------------

    def _has_fts5(self, store):
        if self._indexed is store:
            return True
        cursor = store.connection.cursor()
        if not cursor.execute("SELECT sqlite_compileoption_used('ENABLE_FTS5')").fetchall()[0][0]:
            return False
        present = cursor.execute("SELECT 1 FROM sqlite_master WHERE name = 'message_search'")
        if not present.fetchall():
            with store.writing() as writer:
                writer.execute(_INDEX)
        self._indexed = store
        return True

    def search(self, args):
        query = args.get("query")
        if not isinstance(query, str):
            raise RequestError("search needs a query")
        limit = args.get("limit", SEARCH_LIMIT)
        offset = args.get("offset", 0)
        if not isinstance(limit, int) or not isinstance(offset, int):
            raise RequestError("limit and offset are numbers")
        words = _words(query)
        if not words:
            return []
        store = self._store()
        where, params = store._scope(args.get("account"), args.get("folder"))
        where = where or " WHERE 1"
        if self._has_fts5(store):
            source = "messages m JOIN message_search s ON s.rowid = m.id"
            where += " AND message_search MATCH ?"
            params.append(fts_query(query))
        else:
            source = "messages m"
            for word in words:
                where += (" AND (m.subject LIKE ? ESCAPE '\\' OR m.from_name LIKE ? ESCAPE '\\'"
                          " OR m.from_addr LIKE ? ESCAPE '\\')")
                params.extend([_like_pattern(word)] * 3)
        sql = "SELECT %s FROM %s%s ORDER BY m.sent_at DESC, m.id DESC LIMIT ? OFFSET ?" % (
            _LIST_COLUMNS, source, where)
        params.extend([max(0, limit), max(0, offset)])
        cursor = store.connection.cursor()
        return [_listing_row(cursor, row) for row in cursor.execute(sql, params)]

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
        account = self.account_get(args)
        store = self._store()
        cursor = store.connection.cursor()
        counts = {folder: 0 for (folder,) in cursor.execute(
            "SELECT name FROM folders WHERE account = ?", (account["name"],))}
        counts.update(cursor.execute(
            "SELECT folder, COUNT(*) FROM messages WHERE account = ? AND seen = 0 "
            "GROUP BY folder", (account["name"],)))
        return {"account": account["name"], "folders": counts, "total": sum(counts.values())}

    # -- attachments ----------------------------------------------------------------

    def save_attachment(self, args):
        return self._mail.save_attachment(args)

    def open_attachment(self, args):
        return self._mail.open_attachment(args)
