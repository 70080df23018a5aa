"""The Core's mail store: an SQLite database reached through apsw.

Rows come back through rowshim, keyed by lower-cased column name.
"""

import contextlib
import email.utils
import json
import os
import threading
import time

import apsw
import fastclone
import gevent
import gevent.lock
import rowshim

from . import migrations, partkinds
from .message import summarize
from .rowfields import ROW_FIELDS
from .search_words import SearchWords

_ORDERS = {"date": "m.sent_at, m.id", "-date": "m.sent_at DESC, m.id DESC",
           "subject": "m.subject, m.id", "from": "m.from_addr, m.id", "id": "m.id"}
# Parts: what the attachments are decided from when the row holds none yet.
_LIST_COLUMNS = ("m.ID, m.Account, m.Folder, m.UID, m.Subject, m.From_Name, m.From_Addr, m.Cc, "
                 "m.Date, m.Size, m.Preview, m.Attachments, m.Seen, m.Flagged, "
                 "CASE WHEN m.Attachments IS NULL THEN m.Structure END AS Parts")
_INSERT = "INSERT OR REPLACE INTO messages (%s, preview) VALUES (%s, '')" % (
    ", ".join(ROW_FIELDS), ", ".join("?" * len(ROW_FIELDS)))
# The same with the rows as one JSON text: one statement, which SQLite runs
# through without the interpreter's lock.
_INSERT_JSON = "INSERT OR REPLACE INTO messages (%s, preview) SELECT %s, '' FROM json_each(?)" % (
    ", ".join(ROW_FIELDS), ", ".join("value ->> %d" % i for i in range(len(ROW_FIELDS))))
SEARCH_LIMIT = 200
# Messages the search index takes in one step of its background fill: a few
# milliseconds of the Core's loop. The fill starts once the Core has had a
# moment for what the user does first (a sync, the message list).
SEARCH_FILL_BATCH = 1000
SEARCH_FILL_PAUSE = 2.0
_SENDER = "coalesce(m.from_name, '') || ' ' || coalesce(m.from_addr, '')"
_json_rows = json.JSONEncoder(ensure_ascii=False, separators=(",", ":")).encode


class _Insert:
    """One batch of rows, stored by a worker thread."""

    def __init__(self, connection, cursor, rows):
        self._job = None
        data = _json_rows(rows)
        if "\\u0000" in data:
            # SQLite's JSON functions end a text at a zero character.
            cursor.executemany(_INSERT, rows)
            return
        self._job = gevent.get_hub().threadpool.spawn(_insert_json, connection, data)

    def wait(self):
        """Returns once the rows are stored; raises what storing them raised."""
        if self._job is not None:
            self._job.get()
            self._job = None


def _insert_json(connection, data):
    connection.cursor().execute(_INSERT_JSON, (data,))


def _after_blank_line(data, position):
    return (position == 0 or data[position - 2:position] == b"\n\n"
            or data[position - 4:position] == b"\r\n\r\n")


def split_mbox(data):
    """The messages of an mbox file: each starts at a line beginning "From "."""
    messages = []
    start = None
    position = 0
    length = len(data)
    while position < length:
        end = data.find(b"\n", position)
        end = length if end < 0 else end + 1
        if data.startswith(b"From ", position) and _after_blank_line(data, position):
            if start is not None:
                messages.append(data[start:position])
            start = end  # the envelope line itself is not part of the message
        position = end
    if start is not None and start < length:
        messages.append(data[start:])
    # ">From " quoting of mboxrd: undo one level.
    return [m.replace(b"\n>From ", b"\nFrom ") for m in messages]


def _timestamp(date_text):
    try:
        parsed = email.utils.parsedate_to_datetime(date_text)
        return int(parsed.timestamp())
    except (TypeError, ValueError, IndexError, OverflowError):
        return None


def _parts(structure):
    return partkinds.mark(json.loads(structure)) if structure is not None else None


def _listing_row(cursor, row):
    entry = rowshim.apsw_row(cursor, row)
    return _entry(entry, _parts(entry.pop("parts")))


def _entry(entry, parts):
    """A row as the listing and get_message give it; parts: its marked parts."""
    if entry["attachments"] is not None:
        entry["attachments"] = json.loads(entry["attachments"])
    else:
        entry["attachments"] = partkinds.listed(parts or [])
    if "seen" in entry:
        entry["seen"] = bool(entry["seen"])
        entry["flagged"] = bool(entry["flagged"])
    return entry


class MailStore:
    """The store. Writers take `writing()`, which serialises them across the
    Core's greenlets and makes each step all or nothing."""

    def __init__(self, path):
        self.path = path
        # The user's mail is theirs alone: the file is made 0600 before SQLite
        # opens it (its journal files take the database's mode), and an older
        # store is narrowed to that.
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
        try:
            os.fchmod(fd, 0o600)
        finally:
            os.close(fd)
        self.connection = apsw.Connection(path)
        try:
            migrations.check(self.connection, path)  # before anything writes to it
            self.connection.cursor().execute("PRAGMA journal_mode=WAL")
            migrations.upgrade(self.connection)
        except BaseException:
            self.connection.close()
            raise
        self._last_listing = None
        self._write_lock = gevent.lock.RLock()
        self._words = SearchWords(self.connection)
        self._filler = None
        self._closed = False
        self._index_ready = False
        self._fill_after_step = False
        self._start_filling()

    def _start_filling(self):
        if self._search_fill_from() is not None and (self._filler is None or self._filler.dead):
            self._filler = gevent.spawn(self._fill_search_index)

    def close(self):
        self._closed = True
        filler, self._filler = self._filler, None
        hub = filler.parent if filler is not None else None
        # A fill of a loop that has ended (the Core's thread is gone) never
        # runs again; one of this thread's loop is ended here.
        if hub is not None and hub.loop is not None and hub.thread_ident == threading.get_ident():
            filler.kill()
        self.connection.close()

    @contextlib.contextmanager
    def writing(self):
        """One step of changes: committed together, or rolled back together
        when the step raises."""
        with self._write_lock:
            try:
                with self.connection:
                    yield self.connection.cursor()
            finally:
                self._last_listing = None
                if self._fill_after_step:
                    self._fill_after_step = False
                    self._start_filling()

    # -- accounts and folders -----------------------------------------------

    def set_account(self, account):
        columns = ["name", "host", "port", "security", "user", "ca_file", "timeout"] + \
            [name for name, _ in migrations.OUTGOING_COLUMNS]
        account = dict({name: None for name in columns}, **account)
        with self.writing() as cursor:
            cursor.execute(
                "INSERT INTO accounts (%s) VALUES (%s) ON CONFLICT(name) DO UPDATE SET %s" % (
                    ", ".join(columns), ", ".join(":" + name for name in columns),
                    ", ".join("%s = excluded.%s" % (name, name) for name in columns[1:])),
                account)

    def account(self, name=None):
        """One account by name, or the first stored one; None when there is none."""
        cursor = self.connection.cursor()
        if name is None:
            rows = cursor.execute("SELECT * FROM accounts ORDER BY rowid LIMIT 1")
        else:
            rows = cursor.execute("SELECT * FROM accounts WHERE name = ?", (name,))
        for row in rows:
            return rowshim.apsw_row(cursor, row)
        return None

    def folder_state(self, account, folder):
        cursor = self.connection.cursor()
        for row in cursor.execute("SELECT * FROM folders WHERE account = ? AND name = ?",
                                  (account, folder)):
            return rowshim.apsw_row(cursor, row)
        return None

    def set_folders(self, account, folders):
        """Records the server's folder list: [(name, delimiter, parent,
        display name, selectable, special use)] (folder_attributes); folders
        gone from the server go from the store with their messages."""
        with self.writing() as cursor:
            names = [entry[0] for entry in folders]
            for entry in folders:
                cursor.execute("INSERT INTO folders (account, name, delimiter, parent, display_name, "
                               "selectable, special_use) VALUES (?, ?, ?, ?, ?, ?, ?) "
                               "ON CONFLICT(account, name) DO UPDATE SET delimiter = "
                               "excluded.delimiter, parent = excluded.parent, display_name = "
                               "excluded.display_name, selectable = excluded.selectable, "
                               "special_use = excluded.special_use", (account,) + tuple(entry))
            stored = [row[0] for row in cursor.execute(
                "SELECT name FROM folders WHERE account = ?", (account,))]
            for name in stored:
                if name not in names:
                    cursor.execute("DELETE FROM messages WHERE account = ? AND folder = ?",
                                   (account, name))
                    cursor.execute("DELETE FROM folders WHERE account = ? AND name = ?",
                                   (account, name))

    def list_folders(self, account):
        cursor = self.connection.cursor()
        out = []
        for row in cursor.execute(
                "SELECT f.name, f.delimiter, f.parent, f.display_name, f.selectable, "
                "f.special_use, f.uidvalidity, f.highest_uid, "
                "(SELECT COUNT(*) FROM messages m WHERE m.account = f.account AND "
                "m.folder = f.name) AS messages, (SELECT COUNT(*) FROM messages m WHERE "
                "m.account = f.account AND m.folder = f.name AND m.seen = 0) AS unseen "
                "FROM folders f WHERE f.account = ? ORDER BY f.name <> 'INBOX', f.name",
                (account,)):
            entry = rowshim.apsw_row(cursor, row)
            entry["selectable"] = bool(entry["selectable"])
            entry["display_name"] = entry["display_name"] or entry["name"]
            out.append(entry)
        return out

    # -- messages of a synced folder (inside writing()) ----------------------

    @staticmethod
    def known_flags(cursor, account, folder):
        """{uid: flags text} of the stored messages of a folder."""
        return dict(cursor.execute("SELECT uid, flags FROM messages WHERE account = ? AND "
                                   "folder = ?", (account, folder)))

    @staticmethod
    def insert_rows(cursor, rows):
        cursor.executemany(_INSERT, rows)

    def start_insert(self, cursor, rows):
        """Inserts rows inside writing() on a worker thread, so that SQLite's
        part runs while the caller parses the next ones; the answer's wait()
        ends it and must come before the step ends. Other users of the
        connection meanwhile wait on SQLite's own lock, a batch at most.
        Rows come this way by the batch: the search index takes them after
        the step, in the background."""
        self._defer_search_index(cursor)
        return _Insert(self.connection, cursor, rows)

    def _defer_search_index(self, cursor):
        if self._search_fill_from() is not None or not cursor.execute(
                "SELECT 1 FROM sqlite_master WHERE name = 'message_search_insert'").fetchall():
            return
        cursor.execute("DROP TRIGGER message_search_insert")
        start = cursor.execute("SELECT coalesce(max(id), 0) + 1 FROM messages").fetchall()[0][0]
        cursor.execute("INSERT INTO store_state (name, value) VALUES (?, ?)",
                       (migrations.SEARCH_FILL_FROM, start))
        self._index_ready = False
        self._fill_after_step = True

    @staticmethod
    def update_flags(cursor, account, folder, changes):
        """changes: [(flags text, seen, flagged, uid)]."""
        cursor.executemany("UPDATE messages SET flags = ?, seen = ?, flagged = ? WHERE "
                           "account = ? AND folder = ? AND uid = ?",
                           [(f, s, g, account, folder, uid) for f, s, g, uid in changes])

    @staticmethod
    def remove_uids(cursor, account, folder, uids):
        cursor.executemany("DELETE FROM messages WHERE account = ? AND folder = ? AND uid = ?",
                           [(account, folder, uid) for uid in uids])

    @staticmethod
    def reset_folder(cursor, account, folder):
        cursor.execute("DELETE FROM messages WHERE account = ? AND folder = ?", (account, folder))

    @staticmethod
    def set_folder_state(cursor, account, folder, uidvalidity, uidnext, highest_uid):
        cursor.execute("INSERT INTO folders (account, name, uidvalidity, uidnext, highest_uid) "
                       "VALUES (?, ?, ?, ?, ?) ON CONFLICT(account, name) DO UPDATE SET "
                       "uidvalidity = excluded.uidvalidity, uidnext = excluded.uidnext, "
                       "highest_uid = excluded.highest_uid",
                       (account, folder, uidvalidity, uidnext, highest_uid))

    @staticmethod
    def set_folder_modseq(cursor, account, folder, modseq):
        cursor.execute("UPDATE folders SET highestmodseq = ? WHERE account = ? AND name = ?",
                       (modseq, account, folder))

    @staticmethod
    def flags_of(cursor, account, folder, uids):
        """{uid: flags text} of those of `uids` the store holds."""
        if not uids:
            return {}
        return dict(cursor.execute(
            "SELECT uid, flags FROM messages WHERE account = ? AND folder = ? AND uid IN "
            "(SELECT value FROM json_each(?))", (account, folder, json.dumps(uids))))

    def set_structure(self, message_id, parts):
        with self.writing() as cursor:
            cursor.execute("UPDATE messages SET structure = ? WHERE id = ?",
                           (json.dumps(parts), message_id))

    def set_preview(self, message_id, preview):
        with self.writing() as cursor:
            cursor.execute("UPDATE messages SET preview = ? WHERE id = ?", (preview, message_id))

    def set_message_flags(self, message_id, flags, seen, flagged):
        with self.writing() as cursor:
            cursor.execute("UPDATE messages SET flags = ?, seen = ?, flagged = ? WHERE id = ?",
                           (flags, seen, flagged, message_id))

    def unseen(self, account, folder):
        return self.connection.cursor().execute(
            "SELECT COUNT(*) FROM messages WHERE account = ? AND folder = ? AND seen = 0",
            (account, folder)).fetchall()[0][0]

    def newest(self, account, folder, since_uid, limit=10):
        """Listing rows of a folder's messages above a UID, newest first."""
        cursor = self.connection.cursor()
        sql = ("SELECT %s FROM messages m WHERE m.account = ? AND m.folder = ? AND m.uid > ? "
               "ORDER BY m.uid DESC LIMIT ?" % _LIST_COLUMNS)
        return [_listing_row(cursor, row)
                for row in cursor.execute(sql, (account, folder, since_uid, limit))]

    # -- the mbox import and the listing -----------------------------------

    def import_mbox(self, path, folder="INBOX"):
        started = time.perf_counter()
        with open(path, "rb") as handle:
            data = handle.read()
        rows = []
        for raw in split_mbox(data):
            fields = summarize(raw)
            rows.append((folder, fields["message_id"], fields["subject"], fields["from_name"],
                         fields["from_addr"], fields["to"], fields["cc"], fields["date"],
                         _timestamp(fields["date"]), fields["size"], fields["preview"],
                         json.dumps(fields["attachments"])))
        parsed = time.perf_counter()
        with self.writing() as cursor:
            cursor.executemany(
                "INSERT INTO messages (folder, message_id, subject, from_name, from_addr, "
                "to_addrs, cc, date, sent_at, size, preview, attachments) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
        finished = time.perf_counter()
        return {"imported": len(rows), "bytes": len(data), "parse_seconds": parsed - started,
                "store_seconds": finished - parsed}

    def _scope(self, account, folder):
        """WHERE clause and parameters: an account's messages (the given one,
        else the first account when there are accounts), in one folder or all."""
        clauses, params = [], []
        if account is None:
            first = self.account()
            account = first["name"] if first is not None else None
        if account is not None:
            clauses.append("m.account = ?")
            params.append(str(account))
        if folder is not None:
            clauses.append("m.folder = ?")
            params.append(str(folder))
        return (" WHERE " + " AND ".join(clauses)) if clauses else "", params

    def list_messages(self, folder=None, limit=50, offset=0, order="date", account=None):
        order_by = _ORDERS.get(order)
        if order_by is None:
            raise ValueError("unknown order: %s" % order)
        key = (account, folder, limit, offset, order)
        if self._last_listing is not None and self._last_listing[0] == key:
            # Hand out a copy: the caller may change what it gets.
            return fastclone.deepcopy(self._last_listing[1])
        cursor = self.connection.cursor()
        where, params = self._scope(account, folder)
        sql = "SELECT %s FROM messages m%s ORDER BY %s LIMIT ? OFFSET ?" % (
            _LIST_COLUMNS, where, order_by)
        params.extend([max(0, int(limit)), max(0, int(offset))])
        rows = [_listing_row(cursor, row) for row in cursor.execute(sql, params)]
        self._last_listing = (key, rows)
        return fastclone.deepcopy(rows)

    def set_cc(self, message_id, cc):
        """Fills the Cc addresses of a message stored before they were kept
        apart from To."""
        with self.writing() as cursor:
            cursor.execute("UPDATE messages SET cc = ? WHERE id = ?", (cc, message_id))

    def get_message(self, message_id):
        cursor = self.connection.cursor()
        for row in cursor.execute("SELECT m.* FROM messages m WHERE m.id = ?", (message_id,)):
            entry = rowshim.apsw_row(cursor, row)
            entry["structure"] = _parts(entry["structure"])
            return _entry(entry, entry["structure"])
        raise KeyError("no message %d" % message_id)

    def count(self, folder=None, account=None):
        where, params = self._scope(account, folder)
        return self.connection.cursor().execute(
            "SELECT COUNT(*) FROM messages m" + where, params).fetchall()[0][0]

    # -- search and unread counts -----------------------------------------

    def search(self, query, account=None, folder=None, limit=SEARCH_LIMIT, offset=0):
        """Listing rows, newest first, of the messages whose sender or subject
        has every word of the query as the start of one of its words, case
        and accents aside; an account's messages as in list_messages."""
        words = SearchWords.words(query)
        if not words:
            return []
        where, params = self._scope(account, folder)
        where = where or " WHERE 1"
        if self._search_index_ready():
            source = "messages m JOIN message_search s ON s.rowid = m.id"
            where += " AND message_search MATCH ?"
            params.append(SearchWords.fts_query(words))
        else:
            # Until the index is filled: the same matching, row by row.
            source = "messages m"
            where += " AND %s(?, %s, m.subject)" % (self._words.function, _SENDER)
            params.append(self._words.pattern(words))
        sql = "SELECT %s FROM %s%s ORDER BY m.sent_at DESC, m.id DESC LIMIT ? OFFSET ?" % (
            _LIST_COLUMNS, source, where)
        params.extend([max(0, int(limit)), max(0, int(offset))])
        cursor = self.connection.cursor()
        return [_listing_row(cursor, row) for row in cursor.execute(sql, params)]

    def unread_counts(self, account_name):
        """Unseen messages of each folder of an account (every folder of the
        last sync, those without unseen mail as 0) and their total."""
        cursor = self.connection.cursor()
        counts = {folder: 0 for (folder,) in cursor.execute(
            "SELECT name FROM folders WHERE account = ?", (account_name,))}
        counts.update(cursor.execute(
            "SELECT folder, COUNT(*) FROM messages WHERE account = ? AND seen = 0 "
            "GROUP BY folder", (account_name,)))
        return {"account": account_name, "folders": counts, "total": sum(counts.values())}

    def _search_fill_from(self):
        for (value,) in self.connection.cursor().execute(
                "SELECT value FROM store_state WHERE name = ?", (migrations.SEARCH_FILL_FROM,)):
            return value
        return None

    def _search_index_ready(self):
        # Once filled, the triggers keep it so.
        if not self._index_ready:
            self._index_ready = self._search_fill_from() is None and bool(
                self.connection.cursor().execute(
                    "SELECT 1 FROM sqlite_master WHERE name = 'message_search'").fetchall())
        return self._index_ready

    def fill_search_index(self, batch=SEARCH_FILL_BATCH):
        """One step of filling the search index; False once it is full."""
        with self.writing() as cursor:
            start = self._search_fill_from()
            if start is None:
                return False
            ids = [row[0] for row in cursor.execute(
                "SELECT id FROM messages WHERE id >= ? ORDER BY id LIMIT ?", (start, batch))]
            if ids:
                cursor.execute(
                    "INSERT OR REPLACE INTO message_search (rowid, sender, subject) SELECT m.id, "
                    "%s, m.subject FROM messages m WHERE m.id BETWEEN ? AND ?" % _SENDER,
                    (ids[0], ids[-1]))
            if len(ids) < batch:
                # Full: anything the fill passed by (an id used again) goes in too.
                cursor.execute(
                    "INSERT INTO message_search (rowid, sender, subject) SELECT m.id, %s, "
                    "m.subject FROM messages m WHERE m.id NOT IN (SELECT rowid FROM "
                    "message_search)" % _SENDER)
                cursor.execute(migrations.SEARCH_INSERT_TRIGGER)
                cursor.execute("DELETE FROM store_state WHERE name = ?",
                               (migrations.SEARCH_FILL_FROM,))
                return False
            cursor.execute("UPDATE store_state SET value = ? WHERE name = ?",
                           (ids[-1] + 1, migrations.SEARCH_FILL_FROM))
            return True

    def _fill_search_index(self):
        gevent.sleep(SEARCH_FILL_PAUSE)
        while not self._closed and self.fill_search_index():
            gevent.sleep(0)  # the loop's other work between batches

    def finish_search_index(self):
        """Fills the rest of the search index at once, in place of the
        background fill."""
        if self._filler is not None:
            self._filler.kill()
        while self.fill_search_index():
            pass
