"""The store's versions: stores the build before versions wrote (data/, made
by data/make_old_stores.py with that build) open with everything they held;
a new file gets the same layout through the same steps; a newer store is
refused untouched; a failed step leaves the store as it was; the search
index a step makes is filled in the background and searches give the same
results before and after."""

import hashlib
import os
import shutil

import apsw
import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore import mailstore, migrations
from zennocore.mailstore import MailStore

DATA = os.path.join(os.path.dirname(__file__), "data")
OLD_STORES = ["unversioned.db", "unversioned-searched.db"]
QUERIES = ["the", "cafe", "CAFÉ", "uber", "jalap", "olga", "example net", "今週の予定", "zz",
           "re", "ann", "_", "2024"]


def copy(tmp_path, name):
    path = str(tmp_path / name)
    shutil.copyfile(os.path.join(DATA, name), path)
    return path


def rows(path, sql):
    connection = apsw.Connection(path, flags=apsw.SQLITE_OPEN_READONLY)
    try:
        return list(connection.cursor().execute(sql))
    finally:
        connection.close()


def layout(path):
    """Each table's and index's columns, and the triggers, by name."""
    connection = apsw.Connection(path, flags=apsw.SQLITE_OPEN_READONLY)
    cursor = connection.cursor()
    found = {}
    for kind, name in list(cursor.execute("SELECT type, name FROM sqlite_master")):
        if kind in ("table", "index") and not name.startswith("sqlite_"):
            found[name] = sorted(row[1] for row in cursor.execute(
                "PRAGMA %s_info(%s)" % ("table" if kind == "table" else "index", name)))
        else:
            found[name] = kind
    connection.close()
    return found


def searches(store):
    return {query: [row["id"] for row in store.search(query)] for query in QUERIES}


def unfilled_searches(store, monkeypatch):
    with monkeypatch.context() as patch:
        patch.setattr(MailStore, "_search_index_ready", lambda self: False)
        return searches(store)


MESSAGES = "SELECT id, account, folder, uid, flags, seen, flagged, message_id, subject, " \
           "from_name, from_addr, to_addrs, date, sent_at, size, attachments, structure " \
           "FROM messages ORDER BY id"
ACCOUNTS = "SELECT name, host, port, security, user, ca_file, timeout FROM accounts"
FOLDERS = "SELECT account, name, delimiter, uidvalidity, uidnext, highest_uid FROM folders " \
          "ORDER BY name"


@pytest.mark.parametrize("name", OLD_STORES)
def test_a_store_of_the_build_before_versions_opens_with_all_it_held(tmp_path, monkeypatch, name):
    path = copy(tmp_path, name)
    before = {sql: rows(path, sql) for sql in (MESSAGES, FOLDERS, ACCOUNTS)}
    assert rows(path, "PRAGMA user_version") == [(0,)]
    assert len(before[MESSAGES]) == 40 and len(before[FOLDERS]) > 1
    assert any(flagged for *_, flagged in rows(path, "SELECT seen, flagged FROM messages"))

    store = MailStore(path)
    assert {sql: rows(path, sql) for sql in before} == before
    assert rows(path, "PRAGMA user_version") == [(migrations.latest(),)]
    # Their Cc is not known yet: the old row merged it into to_addrs.
    assert {row[0] for row in rows(path, "SELECT cc FROM messages")} == {None}
    assert store.get_message(1)["cc"] is None

    row_by_row = unfilled_searches(store, monkeypatch)
    assert sum(map(len, row_by_row.values())) > 40
    store.finish_search_index()
    assert searches(store) == row_by_row
    store.close()
    # Opened again: nothing left to do.
    store = MailStore(path)
    assert store._filler is None and searches(store) == row_by_row
    store.close()


def opened_and_filled(path):
    store = MailStore(path)
    store.finish_search_index()
    store.close()


def test_a_new_store_gets_the_layout_of_an_upgraded_one(tmp_path):
    new = str(tmp_path / "new.db")
    opened_and_filled(new)
    upgraded = copy(tmp_path, "unversioned.db")
    opened_and_filled(upgraded)
    assert rows(new, "PRAGMA user_version") == rows(upgraded, "PRAGMA user_version")
    assert layout(new) == layout(upgraded)
    # The index an old first search made is kept, not made again.
    searched = copy(tmp_path, "unversioned-searched.db")
    opened_and_filled(searched)
    assert layout(searched) == layout(new)


def test_a_store_of_a_newer_version_is_refused_untouched(tmp_path):
    path = copy(tmp_path, "unversioned.db")
    connection = apsw.Connection(path)
    connection.cursor().execute("PRAGMA user_version = %d" % (migrations.latest() + 1))
    connection.close()
    with open(path, "rb") as handle:
        digest = hashlib.sha256(handle.read()).hexdigest()
    with pytest.raises(migrations.NewerStoreError, match="newer"):
        MailStore(path)
    with open(path, "rb") as handle:
        assert hashlib.sha256(handle.read()).hexdigest() == digest


def test_a_failed_step_leaves_the_store_as_it_was(tmp_path, monkeypatch):
    def half_done(cursor):
        cursor.execute("CREATE TABLE half (x)")
        cursor.execute("ALTER TABLE messages ADD COLUMN half TEXT")
        raise apsw.SQLError("the step failed")

    path = copy(tmp_path, "unversioned.db")
    before = (layout(path), rows(path, MESSAGES))
    monkeypatch.setattr(migrations, "STEPS", [(1, half_done)])
    with pytest.raises(apsw.SQLError):
        MailStore(path)
    assert (layout(path), rows(path, MESSAGES)) == before
    assert rows(path, "PRAGMA user_version") == [(0,)]

    # Each step is its own transaction: the one before the failure stays.
    monkeypatch.setattr(migrations, "STEPS", [(1, migrations._versioned), (2, half_done)])
    with pytest.raises(apsw.SQLError):
        MailStore(path)
    assert rows(path, "PRAGMA user_version") == [(1,)]
    assert "half" not in layout(path)
    monkeypatch.undo()
    MailStore(path).close()
    assert rows(path, MESSAGES) == before[1]


def test_the_index_fills_in_batches_and_follows_changes_meanwhile(tmp_path, monkeypatch):
    path = copy(tmp_path, "unversioned.db")
    store = MailStore(path)
    store._filler.kill()  # filled by hand here, a few rows a step
    expected = unfilled_searches(store, monkeypatch)
    assert store.fill_search_index(batch=15)
    # Changes while it fills: the triggers keep up, before and after the fill's position.
    with store.writing() as cursor:
        cursor.execute("UPDATE messages SET subject = 'zz top' WHERE id IN (3, 30)")
        cursor.execute("DELETE FROM messages WHERE id IN (5, 35)")
    expected = unfilled_searches(store, monkeypatch)
    assert sorted(expected["zz"]) == [3, 30]
    steps = 1
    while store.fill_search_index(batch=15):
        steps += 1
        assert searches(store) == expected  # row by row until the index is full
    assert steps == 2  # 38 rows: 15, 15, then the last 8
    assert store._search_index_ready() and searches(store) == expected
    store.close()


def test_rows_stored_by_the_batch_are_indexed_after_the_step(tmp_path, monkeypatch):
    monkeypatch.setattr(mailstore, "SEARCH_FILL_PAUSE", 0)
    path = copy(tmp_path, "unversioned-searched.db")
    store = MailStore(path)
    assert store._filler is None and store._search_index_ready()
    with store.writing() as cursor:
        rows = [("test", "INBOX", uid, "", False, False, "", "Ünïcode batch %d" % uid, "Zoë",
                 "zoe@example.org", "", "", "", uid, 1, "[]", None) for uid in range(1, 601)]
        store.start_insert(cursor, rows).wait()
        cursor.execute("UPDATE messages SET subject = 'moved on' WHERE id = 1")
    # The index takes them in the background, and searches see them meanwhile.
    assert not store._search_index_ready()
    expected = unfilled_searches(store, monkeypatch)
    assert len(store.search("unicode batch", limit=1000)) == 600
    store._filler.join(10)  # the background fill, a batch at a time
    assert store._search_index_ready() and searches(store) == expected
    assert len(store.search("unicode batch", limit=1000)) == 600
    store.close()


def test_folder_attributes_step_keeps_the_folders_of_a_version_1_store(tmp_path, monkeypatch):
    path = copy(tmp_path, "unversioned.db")
    with monkeypatch.context() as patch:
        patch.setattr(migrations, "STEPS", migrations.STEPS[:1])
        MailStore(path).close()
    assert rows(path, "PRAGMA user_version") == [(1,)]
    before = (rows(path, MESSAGES), rows(path, FOLDERS))

    store = MailStore(path)
    assert rows(path, "PRAGMA user_version") == [(migrations.latest(),)]
    assert (rows(path, MESSAGES), rows(path, FOLDERS)) == before
    account = before[1][0][0]
    listed = store.list_folders(account)
    # Until the next LIST says otherwise, every folder is an ordinary one.
    assert {f["name"] for f in listed} == {name for acc, name, *_ in before[1] if acc == account}
    assert all(f["selectable"] and f["parent"] is None and f["special_use"] is None and
               f["display_name"] == f["name"] for f in listed)
    store.close()
