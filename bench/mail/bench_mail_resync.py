#!/usr/bin/python3
"""Times the reference Core's resync of a folder of 100,000 messages after
another client changed the flags of 100 of them, from the sync request to
its answer, beside two anchors measured in the same run on the same server:
imaplib asking the same question (SELECT, then UID FETCH of the flags
CHANGEDSINCE the last HIGHESTMODSEQ, its answer read into a dictionary), and
the Core's own path for servers without CONDSTORE, which fetches the flags of
every message (UID FETCH 1:<highest> (UID FLAGS)).

Usage: /usr/bin/python3 bench/mail/bench_mail_resync.py [--build DIR] [--count N] [--rounds R]

DIR is the build tree (default: $ZENNO_BUILD_DIR, else build/ beside this
checkout). Each figure is the median of R rounds, each round 100 new flag
changes before each of the three.
"""
import os
import pathlib
import random
import re
import shutil
import statistics
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"), str(ROOT / "tests" / "support")]
import bench_report  # noqa: E402
import mail_bench  # noqa: E402
from dovecot import Dovecot  # noqa: E402

NAME = "bench_mail_resync"
CHANGES = 100
_MODSEQ = re.compile(rb"HIGHESTMODSEQ (\d+)")


def messages(count):
    """Small plain messages, one folder, written straight into the Maildir."""
    start = 1700000000
    for n in range(count):
        raw = (b"From: Sender %d <s%d@example.org>\r\nTo: ann@example.org\r\n"
               b"Subject: message %d\r\nMessage-ID: <%d@bench.example>\r\n"
               b"Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n\r\nText %d.\r\n" % (n % 500, n % 500,
                                                                              n, n, n))
        yield "INBOX", raw, "S" if n % 3 else "", start + n


class Core:
    """One Core connection with a store of its own."""

    def __init__(self, server):
        from core_connection import Connection
        self.plugin = tempfile.mkdtemp(prefix="zenno-bench-resync-")
        self.conn = Connection(self.plugin)
        self.args = {"name": "bench", "password": server.password, "folders": ["INBOX"]}
        assert self.conn.call("account_set", server.account(name="bench"))["ok"]

    def sync(self):
        started = time.perf_counter()
        reply = self.conn.request("sync", self.args, timeout=600)
        seconds = time.perf_counter() - started
        assert reply["ok"], reply
        return seconds, reply["result"]

    def close(self):
        self.conn.disconnect()
        shutil.rmtree(self.plugin, ignore_errors=True)


def change_flags(imap, count):
    """Toggles \\Flagged on CHANGES random messages."""
    uids = random.sample(range(1, count + 1), CHANGES)
    imap.uid("STORE", ",".join(map(str, uids)), "+FLAGS.SILENT", "(\\Flagged)")
    imap.uid("STORE", ",".join(map(str, uids[:CHANGES // 2])), "-FLAGS.SILENT", "(\\Flagged)")


def highest_modseq(imap):
    _, data = imap.status("INBOX", "(HIGHESTMODSEQ)")
    return int(_MODSEQ.search(data[0]).group(1))


def imaplib_changedsince(server, since):
    """Seconds of SELECT and UID FETCH ... (CHANGEDSINCE since) on a logged-in
    imaplib client, the answer read into {uid: flags}; and that dictionary."""
    imap = server.client()
    try:
        started = time.perf_counter()
        imap.select("INBOX")
        _, data = imap.uid("FETCH", "1:*", "(UID FLAGS) (CHANGEDSINCE %d)" % since)
        found = {}
        for line in data:
            if not line:
                continue
            uid = int(line.split(b"UID ", 1)[1].split(b" ", 1)[0].rstrip(b")"))
            found[uid] = line.split(b"FLAGS (", 1)[1].split(b")", 1)[0]
        return time.perf_counter() - started, found
    finally:
        imap.logout()


def check_store(core, imap):
    """The Core's store flags the messages the server flags."""
    import apsw
    core_imap_sync = core.sync()
    assert core_imap_sync[1]["changed"] > 0
    store = apsw.Connection(os.path.join(core.plugin, "mail.db"), flags=apsw.SQLITE_OPEN_READONLY)
    flagged = {uid for uid, in store.cursor().execute("SELECT uid FROM messages WHERE flagged")}
    store.close()
    _, data = imap.uid("SEARCH", "FLAGGED")
    assert flagged == set(map(int, data[0].split())), "the store's flags are not the server's"


def main():
    quick = bench_report.quick()
    args = mail_bench.arguments(__doc__, 20000 if quick else 100000, 3 if quick else 7)
    import core_connection  # noqa: F401  (puts the Core on sys.path)
    from zennocore import imap as core_imap

    random.seed(5)
    with Dovecot(user="bench@example.org") as server:
        started = time.perf_counter()
        server.fill(messages(args.count))
        print("%d messages written in %.1f s" % (args.count, time.perf_counter() - started),
              flush=True)
        server.start()
        modseq_core, full_core = Core(server), Core(server)
        enable = core_imap.ImapClient.enable_modseq
        without_condstore = lambda self: None  # noqa: E731
        try:
            for core in (modseq_core, full_core):
                core_imap.ImapClient.enable_modseq = \
                    enable if core is modseq_core else without_condstore
                seconds, answer = core.sync()
                assert answer["messages"] == args.count, answer
                print("first sync: %.2f s" % seconds, flush=True)
            imap = server.client()
            imap.select("INBOX")
            runs = {"core": [], "imaplib": [], "full": []}
            for _ in range(args.rounds):
                change_flags(imap, args.count)
                core_imap.ImapClient.enable_modseq = enable
                seconds, answer = modseq_core.sync()
                assert 0 < answer["changed"], answer
                runs["core"].append(seconds)

                since = highest_modseq(imap)
                change_flags(imap, args.count)
                seconds, found = imaplib_changedsince(server, since)
                assert 0 < len(found) <= CHANGES, len(found)
                runs["imaplib"].append(seconds)

                change_flags(imap, args.count)
                core_imap.ImapClient.enable_modseq = without_condstore
                seconds, answer = full_core.sync()
                assert 0 < answer["changed"], answer
                runs["full"].append(seconds)
            check_store(modseq_core, imap)
            imap.logout()
        finally:
            core_imap.ImapClient.enable_modseq = enable
            modseq_core.close()
            full_core.close()
    median = {key: statistics.median(values) for key, values in runs.items()}
    for key, values in runs.items():
        print("  %-8s median %.4f s  best %.4f s" % (key, median[key], min(values)))
    figure = "resync of %d messages after %d flag changes" % (args.count, CHANGES)
    ratio = median["core"] / median["imaplib"]
    print("%s: %.4f s; imaplib CHANGEDSINCE %.4f s: ratio %.2f (goal <= 1.5)"
          % (figure, median["core"], median["imaplib"], ratio))
    bench_report.report(NAME, figure, median["core"], "s", "imaplib asking CHANGEDSINCE",
                        median["imaplib"], "s", ratio, "ratio <= 1.5", ratio <= 1.5)
    full = median["core"] / median["full"]
    print("%s: %.4f s; the full flag fetch %.4f s: ratio %.3f"
          % (figure, median["core"], median["full"], full))
    bench_report.report(NAME, figure, median["core"], "s", "the full flag fetch (no CONDSTORE)",
                        median["full"], "s", full, "-", None)


if __name__ == "__main__":
    main()
