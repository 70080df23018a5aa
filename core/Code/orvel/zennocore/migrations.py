"""The store's layout by version: numbered steps, each bringing a store from
the version before it to its own, and `PRAGMA user_version` of the file
saying which it has. Stores written before versions were kept have 0 (with
the messages table) or are new and empty (no table): step 1 takes both.

A step is one entry in STEPS and its function, which runs inside the step's
transaction: the step and its version number are committed together, or the
store stays as it was.
"""

from . import folder_attributes
from .rowfields import ROW_FIELDS


class NewerStoreError(Exception):
    """The store was written by a newer Core, whose layout this one does not know."""


# The index of sender and subject keeps its own copy of the two texts under
# the message's id. A REPLACE in the messages table deletes without firing
# delete triggers, so the insert trigger replaces whatever row the id had,
# and every search joins back to the messages table: an entry left behind by
# a deleted row never shows. The insert trigger exists while the index is
# full; while it is being filled, the fill takes the new rows.
SEARCH_INSERT_TRIGGER = """
CREATE TRIGGER message_search_insert AFTER INSERT ON messages BEGIN
    INSERT OR REPLACE INTO message_search (rowid, sender, subject) VALUES (new.id,
        coalesce(new.from_name, '') || ' ' || coalesce(new.from_addr, ''), new.subject);
END;
"""
SEARCH_INDEX = """
CREATE VIRTUAL TABLE message_search USING fts5(
    sender, subject, tokenize = 'unicode61 remove_diacritics 2');
CREATE TRIGGER message_search_update AFTER UPDATE OF subject, from_name, from_addr
        ON messages BEGIN
    INSERT OR REPLACE INTO message_search (rowid, sender, subject) VALUES (new.id,
        coalesce(new.from_name, '') || ' ' || coalesce(new.from_addr, ''), new.subject);
END;
CREATE TRIGGER message_search_delete AFTER DELETE ON messages BEGIN
    DELETE FROM message_search WHERE rowid = old.id;
END;
"""
# While the store holds this state, the search index lacks the messages from
# this id up (and has no insert trigger): the Core fills it in the
# background (MailStore).
SEARCH_FILL_FROM = "search_fill_from"

_TABLES = """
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
CREATE TABLE store_state (name TEXT PRIMARY KEY, value);
"""
# Columns of messages that stores of version 0 may lack: those written
# before the IMAP sync lack all; cc (NULL: not known yet) is new in 1.
_MESSAGE_COLUMNS = [("account", "TEXT"), ("uid", "INTEGER"), ("flags", "TEXT"),
                    ("seen", "INTEGER NOT NULL DEFAULT 0"),
                    ("flagged", "INTEGER NOT NULL DEFAULT 0"), ("structure", "TEXT"),
                    ("cc", "TEXT")]
_INDEXES = """
CREATE INDEX IF NOT EXISTS messages_folder_date ON messages(folder, sent_at);
CREATE UNIQUE INDEX IF NOT EXISTS messages_uid ON messages(account, folder, uid);
"""


def has_fts5(cursor):
    return bool(cursor.execute(
        "SELECT sqlite_compileoption_used('ENABLE_FTS5')").fetchall()[0][0])


def _table_exists(cursor, name):
    return bool(cursor.execute("SELECT 1 FROM sqlite_master WHERE name = ?", (name,)).fetchall())


def _columns(cursor, table):
    return {row[1] for row in cursor.execute("PRAGMA table_info(%s)" % table)}


def _add_columns(cursor, table, columns):
    """Adds those of (name, type) columns that the table lacks."""
    present = _columns(cursor, table)
    for name, kind in columns:
        if name not in present:
            cursor.execute("ALTER TABLE %s ADD COLUMN %s %s" % (table, name, kind))


def _versioned(cursor):
    """Version 0 (or a new file) to 1: the tables and columns of the synced
    store, a table of the store's own state, and the search index. An index
    a first search already made (and its triggers kept up) is complete; else
    it starts empty, marked to be filled."""
    cursor.execute(_TABLES)
    _add_columns(cursor, "messages", _MESSAGE_COLUMNS)
    cursor.execute(_INDEXES)
    if has_fts5(cursor) and not _table_exists(cursor, "message_search"):
        cursor.execute(SEARCH_INDEX)
        cursor.execute("INSERT INTO store_state (name, value) VALUES (?, 0)", (SEARCH_FILL_FROM,))


def _folder_attributes(cursor):
    """1 to 2: each folder's parent, name shown, whether it can be opened and
    its special use, from LIST."""
    _add_columns(cursor, "folders", folder_attributes.COLUMNS)


# Bodies read from the server, kept for reading without it: decoded bytes
# of one part of one message, dropped with the message, oldest read first
# when the store holds more than its limit.
KEPT_PARTS = """
CREATE TABLE kept_parts (
    message INTEGER NOT NULL,
    part TEXT NOT NULL,
    data BLOB NOT NULL,
    size INTEGER NOT NULL,
    read_at REAL NOT NULL,
    PRIMARY KEY (message, part)
);
CREATE INDEX kept_parts_read_at ON kept_parts(read_at);
CREATE TRIGGER kept_parts_delete AFTER DELETE ON messages BEGIN
    DELETE FROM kept_parts WHERE message = old.id;
END;
"""


def _kept_and_modseq(cursor):
    """Each folder's HIGHESTMODSEQ of its last sync (CONDSTORE; NULL where the
    server keeps none), and the kept bodies."""
    _add_columns(cursor, "folders", [("highestmodseq", "INTEGER")])
    cursor.execute(KEPT_PARTS)


def _pending_actions(cursor):
    """Actions taken while the server could not be reached, kept until it has
    them: each a JSON body in the order taken (message_actions)."""
    cursor.execute("CREATE TABLE IF NOT EXISTS pending_actions (id INTEGER PRIMARY KEY, "
                   "account TEXT NOT NULL, body TEXT NOT NULL, created REAL NOT NULL)")


# The outgoing server of an account and how its mail is signed.
OUTGOING_COLUMNS = [("smtp_host", "TEXT"), ("smtp_port", "INTEGER"), ("smtp_security", "TEXT"),
                    ("smtp_user", "TEXT"), ("from_name", "TEXT"), ("from_address", "TEXT"),
                    ("signature", "TEXT")]
_SENDING_TABLES = """
CREATE TABLE IF NOT EXISTS outbox (
    id INTEGER PRIMARY KEY,
    account TEXT NOT NULL,
    message_id TEXT NOT NULL,
    path TEXT NOT NULL,
    sender TEXT NOT NULL,
    recipients TEXT NOT NULL,
    fields TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'queued',
    attempts INTEGER NOT NULL DEFAULT 0,
    next_try REAL NOT NULL DEFAULT 0,
    error TEXT,
    created REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS written_to (
    account TEXT NOT NULL,
    address TEXT NOT NULL,
    name TEXT,
    times INTEGER NOT NULL DEFAULT 0,
    last REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (account, address)
);
"""


def _sending(cursor):
    """The outgoing server's columns of an account, the outbox (a message the
    user sent is here before the first try, until the server took it) and
    the addresses the user wrote to, for suggestions."""
    _add_columns(cursor, "accounts", OUTGOING_COLUMNS)
    cursor.execute(_SENDING_TABLES)


# (version, step): in order, each step reaching its version from the one before.
STEPS = [
    (1, _versioned),
    (2, _folder_attributes),
    (3, _kept_and_modseq),
    (4, _pending_actions),
    (5, _sending),
]


def latest():
    return STEPS[-1][0]


def version(connection):
    return connection.cursor().execute("PRAGMA user_version").fetchall()[0][0]


def check(connection, path):
    """Refuses a store of a newer version before anything writes to it."""
    found = version(connection)
    if found > latest():
        raise NewerStoreError("%s was written by a newer version of the Core (store version %d; "
                              "this one knows up to %d)" % (path, found, latest()))


def upgrade(connection):
    """Runs the steps the store lacks, each in a transaction of its own."""
    found = version(connection)
    for number, step in STEPS:
        if number <= found:
            continue
        with connection:
            cursor = connection.cursor()
            step(cursor)
            # A pragma's value cannot be a parameter; the number is ours.
            cursor.execute("PRAGMA user_version = %d" % number)
    missing = set(ROW_FIELDS) - _columns(connection.cursor(), "messages")
    if missing:
        raise RuntimeError("the store's messages lack the row's columns %s" % sorted(missing))
