"""Rows stored by the worker thread are the rows executemany stores."""

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore.mailstore import MailStore

ROWS = [
    ("acct", "INBOX", 1, "\\Seen", True, False, "<a@x>", "Grüße, \"quoted\" \\ back", "Zoë",
     "z@x", "a@x, b@y", "c@z", "Mon, 01 Jan 2024 00:00:00 +0000", 1704067200, 2018, "[]", None),
    ("acct", "INBOX", 2, "", False, True, "", "", "", "", "", "", "", None, 0,
     '[{"filename":"a.pdf","type":"application/pdf","size":10,"part":"2"}]',
     '[{"part":"1","type":"text/plain"}]'),
    ("acct", "INBOX", 4294967295, "\\Flagged \\Seen", True, True, "<b@x>", "日本語 \U0001f600",
     "", "", "", "", "", -86400, 2 ** 40, "[]", None),
]
ZERO = ("acct", "INBOX", 3, "", False, False, "", "a\x00b", "", "", "", "", "", 0, 1, "[]", None)


def stored(tmp_path, name, rows, worker):
    store = MailStore(str(tmp_path / name))
    with store.writing() as cursor:
        if worker:
            store.start_insert(cursor, rows).wait()
        else:
            store.insert_rows(cursor, rows)
    found = list(store.connection.cursor().execute("SELECT * FROM messages ORDER BY id"))
    store.close()
    return found


@pytest.mark.parametrize("rows", [ROWS, ROWS + [ZERO]], ids=["plain", "zero character"])
def test_the_worker_stores_the_same_rows(tmp_path, rows):
    expected = stored(tmp_path, "many.db", rows, worker=False)
    assert stored(tmp_path, "worker.db", rows, worker=True) == expected
    assert len(expected) == len(rows)


def test_a_failed_step_keeps_nothing_of_the_worker(tmp_path):
    store = MailStore(str(tmp_path / "m.db"))
    with pytest.raises(RuntimeError):
        with store.writing() as cursor:
            job = store.start_insert(cursor, ROWS)
            job.wait()
            raise RuntimeError("the step failed")
    assert store.count() == 0
    store.close()
