#!/usr/bin/python3
"""Times the reference Core moving 10,000 selected messages (every other one
of a folder of 20,000) to another folder, from the request to the store
updated, beside imaplib sending the same UID MOVE command lines on a session
of its own, on the same server in the same run. Both start from a logged-in
session with another folder selected, so both select the source first.

Usage: /usr/bin/python3 bench/mail/bench_mail_move.py [--build DIR] [--count N] [--rounds R]

DIR is the build tree (default: $ZENNO_BUILD_DIR, else build/ beside this
checkout). Each round moves from folders of their own into empty folders of
their own (the Core's and the anchor's alike), so every round starts from the
same state, once the store's search index has been filled after the sync;
the figure is the best round.
"""
import argparse
import os
import pathlib
import shutil
import sqlite3
import ssl
import sys
import tempfile
import time
import imaplib

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"), str(ROOT / "tests" / "support")]
import bench_report  # noqa: E402
from dovecot import Dovecot  # noqa: E402

NAME = "bench_mail_move"


def raw_message(n):
    return (b"From: Sender %d <s%d@example.org>\r\nTo: bench@example.org\r\nSubject: move %d\r\n"
            b"Message-ID: <move%d@bench>\r\nDate: Mon, 4 Jan 2027 10:00:00 +0000\r\n\r\nbody\r\n"
            % (n, n, n, n))


def anchor_move(server, folder, uids, target):
    """imaplib on a logged-in session with another folder selected, as the
    Core's is: SELECT of the source, then the Core's command lines for the
    same UIDs. Its folders are synced by the Core too, so that the server
holds the same cached fields for them (a move copies those)."""
    from zennocore import uid_batches
    context = ssl.create_default_context(cafile=server.ca_file)
    imap = imaplib.IMAP4_SSL(server.host, server.imaps_port, ssl_context=context)
    imap.login(server.user, server.password)
    imap.select(target)
    started = time.perf_counter()
    imap.select(folder)
    for line in uid_batches.commands(b"UID MOVE", uids, target.encode()):
        status, data = imap._simple_command(*line.decode().split(" ", 1))
        assert status == "OK", data
    seconds = time.perf_counter() - started
    imap.logout()
    return seconds


def index_filling(path):
    """Whether the store's search index is still being filled after a sync."""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
    try:
        return bool(db.execute("SELECT 1 FROM store_state WHERE name = 'search_fill_from'")
                    .fetchall())
    finally:
        db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZENNO_BUILD_DIR") or
                        str(ROOT / "build"))
    parser.add_argument("--count", type=int, default=4000 if bench_report.quick() else 20000)
    parser.add_argument("--rounds", type=int, default=2 if bench_report.quick() else 5)
    args = parser.parse_args()
    core_dir = pathlib.Path(args.build) / "lib" / "zenno" / "Core"
    os.environ["ZENNO_CORE_DIR"] = str(core_dir)
    sys.path[:0] = [str(pathlib.Path(args.build) / "python")]
    from core_connection import Connection

    sources = ["Core%d" % r for r in range(args.rounds)] + \
        ["Anchor%d" % r for r in range(args.rounds)]
    chosen = list(range(1, args.count + 1, 2))  # every other UID: a scattered selection
    plugin = tempfile.mkdtemp(prefix="zenno-bench-move-")
    with Dovecot(user="bench@example.org") as server:
        targets = ["To" + folder for folder in sources]
        server.fill([(folder, raw_message(n), "", 1800000000 + n)
                     for folder in sources for n in range(args.count)])
        server.start()
        imap = server.client()
        for target in targets:
            imap.create(target)
        imap.logout()
        conn = Connection(plugin)
        try:
            assert conn.call("account_set", server.account(name="bench"))["ok"]
            synced = conn.request("sync", {"name": "bench", "password": server.password,
                                           "folders": sources + targets},
                                  timeout=900)
            assert synced["ok"], synced
            # The index fills in the background after a first sync: moves are
            # timed once it is full, as they are a minute after the first sync.
            # Read through a connection of the benchmark's own: the Core's is
            # its thread's alone.
            deadline = time.monotonic() + 300
            while index_filling(conn.core._mail_store().path) and time.monotonic() < deadline:
                time.sleep(0.2)
            core, anchor = [], []
            for round_ in range(args.rounds):
                folder = "Core%d" % round_
                rows = conn.call("list_messages", {"folder": folder, "order": "id",
                                                   "limit": args.count})["result"]
                by_uid = {row["uid"]: row["id"] for row in rows}
                ids = [by_uid[uid] for uid in chosen]
                started = time.perf_counter()
                reply = conn.request("move_messages", {"ids": ids, "folder": "ToCore%d" % round_},
                                     timeout=600)
                core.append(time.perf_counter() - started)
                assert reply["ok"] and reply["result"]["moved"] == len(ids), reply
                left = conn.call("count_messages", {"folder": folder})["result"]
                assert left == args.count - len(ids), left
                anchor.append(anchor_move(server, "Anchor%d" % round_, chosen,
                                          "ToAnchor%d" % round_))
        finally:
            conn.disconnect()
            shutil.rmtree(plugin, ignore_errors=True)

    best_core, best_anchor = min(core), min(anchor)
    figure = "move %d selected messages to another folder" % len(chosen)
    ratio = best_core / best_anchor
    print("%s: %.3f s (rounds %s); imaplib UID MOVE %.3f s (rounds %s): ratio %.2f (goal <= 1.3)"
          % (figure, best_core, ", ".join("%.3f" % s for s in core), best_anchor,
             ", ".join("%.3f" % s for s in anchor), ratio))
    bench_report.report(NAME, figure, best_core, "s", "imaplib sending the same UID MOVE",
                        best_anchor, "s", ratio, "ratio <= 1.3", ratio <= 1.3)


if __name__ == "__main__":
    main()
