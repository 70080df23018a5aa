"""Body parts kept in the store: they go with their message, and the store
keeps the newest reads within its limit."""

import time

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore import kept_bodies
from zennocore.mailstore import MailStore


def store_with(tmp_path, uids):
    store = MailStore(str(tmp_path / "mail.db"))
    with store.writing() as cursor:
        store.insert_rows(cursor, [
            ("test", "INBOX", uid, "", False, False, "", "subject %d" % uid, "Zoë",
             "zoe@example.org", "", "", "", uid, 1, "[]", None) for uid in uids])
    ids = {row[1]: row[0] for row in store.connection.cursor().execute(
        "SELECT id, uid FROM messages")}
    return store, ids


def test_kept_parts_go_with_their_message(tmp_path):
    store, ids = store_with(tmp_path, [1, 2])
    for uid in (1, 2):
        kept_bodies.keep_part(store, ids[uid], "1", b"text %d" % uid, 1000)
    with store.writing() as cursor:
        store.remove_uids(cursor, "test", "INBOX", [1])
    assert kept_bodies.kept_part(store, ids[1], "1") is None
    assert kept_bodies.kept_part(store, ids[2], "1") == b"text 2"
    with store.writing() as cursor:
        store.reset_folder(cursor, "test", "INBOX")
    assert kept_bodies.kept_part(store, ids[2], "1") is None
    store.close()


def test_the_limit_drops_the_reads_longest_ago(tmp_path):
    store, ids = store_with(tmp_path, [1, 2, 3, 4])
    for uid in (1, 2, 3):
        kept_bodies.keep_part(store, ids[uid], "1", b"x" * 30, 100)
        time.sleep(0.01)
    # Reading the first again makes it the newest: the second goes for the fourth.
    assert kept_bodies.kept_part(store, ids[1], "1")
    kept_bodies.keep_part(store, ids[4], "1", b"y" * 30, 100)
    assert [bool(kept_bodies.kept_numbers(store, ids[uid])) for uid in (1, 2, 3, 4)] == [
        True, False, True, True]
    # A part larger than the whole limit is not kept, and drops nothing.
    kept_bodies.keep_part(store, ids[2], "1", b"z" * 101, 100)
    assert kept_bodies.kept_numbers(store, ids[2]) == set()
    assert kept_bodies.kept_numbers(store, ids[4]) == {"1"}
    store.close()
