"""The Core's mail store: an SQLite database reached through apsw.

Rows come back through rowshim, keyed by lower-cased column name.
"""

import email.utils
import json
import os
import time

import apsw
import fastclone
import rowshim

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
CREATE INDEX IF NOT EXISTS messages_folder_date ON messages(folder, sent_at);
"""

_ORDERS = {"date": "m.sent_at, m.id", "-date": "m.sent_at DESC, m.id DESC",
           "subject": "m.subject, m.id", "from": "m.from_addr, m.id", "id": "m.id"}
_LIST_COLUMNS = ("m.ID, m.Folder, m.Subject, m.From_Name, m.From_Addr, m.Date, m.Size, "
                 "m.Preview, m.Attachments")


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


class MailStore:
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
        self.connection.cursor().execute(_SCHEMA)
        self._last_listing = None

    def close(self):
        self.connection.close()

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
        cursor = self.connection.cursor()
        with self.connection:
            cursor.executemany(
                "INSERT INTO messages (folder, message_id, subject, from_name, from_addr, "
                "to_addrs, date, sent_at, size, preview, attachments) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
        finished = time.perf_counter()
        self._last_listing = None
        return {"imported": len(rows), "bytes": len(data), "parse_seconds": parsed - started,
                "store_seconds": finished - parsed}

    def list_messages(self, folder=None, limit=50, offset=0, order="date"):
        order_by = _ORDERS.get(order)
        if order_by is None:
            raise ValueError("unknown order: %s" % order)
        key = (folder, limit, offset, order)
        if self._last_listing is not None and self._last_listing[0] == key:
            # Hand out a copy: the caller may change what it gets.
            return fastclone.deepcopy(self._last_listing[1])
        cursor = self.connection.cursor()
        sql = "SELECT %s FROM messages m" % _LIST_COLUMNS
        params = []
        if folder is not None:
            sql += " WHERE m.folder = ?"
            params.append(str(folder))
        sql += " ORDER BY %s LIMIT ? OFFSET ?" % order_by
        params.extend([max(0, int(limit)), max(0, int(offset))])
        rows = []
        for row in cursor.execute(sql, params):
            entry = rowshim.apsw_row(cursor, row)
            entry["attachments"] = json.loads(entry["attachments"] or "[]")
            rows.append(entry)
        self._last_listing = (key, rows)
        return fastclone.deepcopy(rows)

    def get_message(self, message_id):
        cursor = self.connection.cursor()
        for row in cursor.execute("SELECT m.* FROM messages m WHERE m.id = ?", (message_id,)):
            entry = rowshim.apsw_row(cursor, row)
            entry["attachments"] = json.loads(entry["attachments"] or "[]")
            return entry
        raise KeyError("no message %d" % message_id)

    def count(self, folder=None):
        cursor = self.connection.cursor()
        if folder is None:
            return cursor.execute("SELECT COUNT(*) FROM messages").fetchall()[0][0]
        return cursor.execute("SELECT COUNT(*) FROM messages WHERE folder = ?",
                              (str(folder),)).fetchall()[0][0]
