"""UID sets of a selection packed into command lines, and COPYUID read back."""

import random

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore import uid_batches


def test_ten_thousand_scattered_uids_take_a_few_lines_within_the_limit():
    uids = random.Random(5).sample(range(1, 200000), 10000)
    mailbox = b'"Archive/' + b"x" * 200 + b'"'
    lines = uid_batches.commands(b"UID MOVE", uids, mailbox)
    assert 2 <= len(lines) <= 12
    assert all(len(b"Z99999 " + line + b"\r\n") <= uid_batches.MAX_LINE for line in lines)
    assert all(line.endswith(b" " + mailbox) for line in lines)
    covered = [uid for line in lines for uid in uid_batches.expand(line.split(b" ")[2])]
    assert sorted(covered) == sorted(uids)


@pytest.mark.parametrize("uids, text", [
    ([5], b"5"),
    ([3, 1, 2, 2, 7, 9, 8], b"1:3,7:9"),
    ([10, 12, 14], b"10,12,14"),
])
def test_runs_of_uids_become_ranges(uids, text):
    assert list(uid_batches.uid_sets(uids, 100)) == [text]


@pytest.mark.parametrize("text, mapping", [
    (b"[COPYUID 38505 304,319:320 3956:3958] Done", {304: 3956, 319: 3957, 320: 3958}),
    (b"* OK [COPYUID 1 7 20] Moved UIDs.", {7: 20}),
    (b"[copyuid 1 4:2 10:12] done", {2: 10, 3: 11, 4: 12}),
    # Sets of different sizes say nothing trustworthy.
    (b"[COPYUID 1 1:3 10:11] Done", {}),
    (b"OK Copy completed.", {}),
])
def test_copyuid_says_where_each_message_went(text, mapping):
    assert uid_batches.copied(text, {}) == mapping
