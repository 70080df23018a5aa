"""The Core's mail store: an SQLite database reached through apsw.

Rows come back through rowshim, keyed by lower-cased column name.
"""

import contextlib
import email.utils
import json
import os
import time

import apsw
import fastclone
import gevent.lock
import rowshim

from .folder_attributes import add_folder_attributes
from .message import summarize

_SCHEMA = """
CREATE TABLE IF NOT EXISTS messages (
    id INTEGER PRIMARY KEY,
    folder TEXT NOT NULL,
    message_id TEXT,
    subject TEXT,
    from_name TEXT,
    from_addr TEXT,
    to_addrs TEXT,
    date TEXT,
    sent_at INTEGER,
    size INTEGER,
    preview TEXT,
    attachments TEXT
);
CREATE TABLE IF NOT EXISTS accounts (
    name TEXT PRIMARY KEY,
    host TEXT NOT NULL,
    port INTEGER NOT NULL,
    security TEXT NOT NULL,
    user TEXT NOT NULL,
    ca_file TEXT,
    timeout REAL
);
CREATE TABLE IF NOT EXISTS folders (
    account TEXT NOT NULL,
    name TEXT NOT NULL,
    delimiter TEXT,
    uidvalidity INTEGER,
    uidnext INTEGER,
    highest_uid INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account, name)
);
"""

# Columns that stores written before the IMAP sync lack; added in place.
_MESSAGE_COLUMNS = [("account", "TEXT"), ("uid", "INTEGER"), ("flags", "TEXT"),
                    ("seen", "INTEGER NOT NULL DEFAULT 0"),
                    ("flagged", "INTEGER NOT NULL DEFAULT 0"), ("structure", "TEXT")]

_INDEXES = """
CREATE INDEX IF NOT EXISTS messages_folder_date ON messages(folder, sent_at);
CREATE UNIQUE INDEX IF NOT EXISTS messages_uid ON messages(account, folder, uid);
"""

_ORDERS = {"date": "m.sent_at, m.id", "-date": "m.sent_at DESC, m.id DESC",
           "subject": "m.subject, m.id", "from": "m.from_addr, m.id", "id": "m.id"}
_LIST_COLUMNS = ("m.ID, m.Account, m.Folder, m.UID, m.Subject, m.From_Name, m.From_Addr, m.Date, "
                 "m.Size, m.Preview, m.Attachments, m.Seen, m.Flagged")
# The columns of a synced message's row, in the order of its values.
_ROW_COLUMNS = ("account", "folder", "uid", "flags", "seen", "flagged", "message_id", "subject",
                "from_name", "from_addr", "to_addrs", "date", "sent_at", "size", "attachments",
                "structure")
_INSERT = "INSERT OR REPLACE INTO messages (%s, preview) VALUES (%s, '')" % (
    ", ".join(_ROW_COLUMNS), ", ".join("?" * len(_ROW_COLUMNS)))
# The same with the rows as one JSON text: one statement, which SQLite runs
# through without the interpreter's lock.
_INSERT_JSON = "INSERT OR REPLACE INTO messages (%s, preview) SELECT %s, '' FROM json_each(?)" % (
    ", ".join(_ROW_COLUMNS), ", ".join("value ->> %d" % i for i in range(len(_ROW_COLUMNS))))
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


def _listing_row(cursor, row):
    entry = rowshim.apsw_row(cursor, row)
    entry["attachments"] = json.loads(entry["attachments"] or "[]")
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
        cursor = self.connection.cursor()
        cursor.execute("PRAGMA journal_mode=WAL")
        cursor.execute(_SCHEMA)
        present = {row[1] for row in cursor.execute("PRAGMA table_info(messages)")}
        for name, kind in _MESSAGE_COLUMNS:
            if name not in present:
                cursor.execute("ALTER TABLE messages ADD COLUMN %s %s" % (name, kind))
        cursor.execute(_INDEXES)
        # Folder attributes: until the store's numbered migrations take this step.
        add_folder_attributes(cursor)
        self._last_listing = None
        self._write_lock = gevent.lock.RLock()

    def close(self):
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

    # -- accounts and folders -----------------------------------------------

    def set_account(self, account):
        with self.writing() as cursor:
            cursor.execute(
                "INSERT INTO accounts (name, host, port, security, user, ca_file, timeout) "
                "VALUES (:name, :host, :port, :security, :user, :ca_file, :timeout) "
                "ON CONFLICT(name) DO UPDATE SET host = excluded.host, port = excluded.port, "
                "security = excluded.security, user = excluded.user, ca_file = excluded.ca_file, "
                "timeout = excluded.timeout", account)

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
        connection meanwhile wait on SQLite's own lock, a batch at most."""
        return _Insert(self.connection, cursor, rows)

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
                         fields["from_addr"], fields["to"], fields["date"],
                         _timestamp(fields["date"]), fields["size"], fields["preview"],
                         json.dumps(fields["attachments"])))
        parsed = time.perf_counter()
        with self.writing() as cursor:
            cursor.executemany(
                "INSERT INTO messages (folder, message_id, subject, from_name, from_addr, "
                "to_addrs, date, sent_at, size, preview, attachments) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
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

    def get_message(self, message_id):
        cursor = self.connection.cursor()
        for row in cursor.execute("SELECT m.* FROM messages m WHERE m.id = ?", (message_id,)):
            entry = _listing_row(cursor, row)
            if entry["structure"] is not None:
                entry["structure"] = json.loads(entry["structure"])
            return entry
        raise KeyError("no message %d" % message_id)

    def count(self, folder=None, account=None):
        where, params = self._scope(account, folder)
        return self.connection.cursor().execute(
            "SELECT COUNT(*) FROM messages m" + where, params).fetchall()[0][0]
