#!/usr/bin/python3
"""Times the reference Core's initial sync of 20,000 messages from a private
Dovecot into its store, beside two anchors measured in the same run on the
same server: the raw transfer (the same pipelined FETCH commands, the replies
only read off the socket) and a straightforward Python pipeline (imaplib, the
header fields parsed with email.parser's compat32 policy, sqlite3). Also the
cold first sync and the second sync with nothing new.

Usage: /usr/bin/python3 bench/mail/bench_mail_sync.py [--build DIR] [--count N] [--rounds R]

DIR is the build tree (default: $ZENNO_BUILD_DIR, else build/ beside this
checkout). Each figure is the best of R rounds, Core and anchors taking turns.
"""
import email.parser
import email.policy
import imaplib
import os
import pathlib
import shutil
import socket
import sqlite3
import ssl
import statistics
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"), str(ROOT / "tests" / "support")]
import bench_report  # noqa: E402
import mail_bench  # noqa: E402
import mailgen  # noqa: E402
from dovecot import Dovecot  # noqa: E402

NAME = "bench_mail_sync"


def core_sync(server, core_dir):
    """(seconds of the whole sync request as the page sees it, the Core's answer)."""
    from core_connection import Connection
    plugin = tempfile.mkdtemp(prefix="zenno-bench-core-")
    conn = Connection(plugin)
    try:
        assert conn.call("account_set", server.account(name="bench"))["ok"]
        started = time.perf_counter()
        reply = conn.request("sync", {"name": "bench", "password": server.password,
                                      "folders": ["INBOX"]}, timeout=600)
        seconds = time.perf_counter() - started
        assert reply["ok"], reply
        again = time.perf_counter()
        second = conn.request("sync", {"name": "bench", "password": server.password,
                                       "folders": ["INBOX"]}, timeout=600)
        second_seconds = time.perf_counter() - again
        assert second["ok"] and second["result"]["new"] == 0, second
        return seconds, reply["result"], second_seconds
    finally:
        conn.disconnect()
        shutil.rmtree(plugin, ignore_errors=True)


def _tls(server):
    context = ssl.create_default_context(cafile=server.ca_file)
    sock = context.wrap_socket(socket.create_connection((server.host, server.imaps_port)),
                               server_hostname=server.host)
    return sock


def raw_transfer(server, commands):
    """Logs in, selects, sends the commands at once and reads until the last
    tag completes; nothing is parsed. Returns (seconds, bytes read)."""
    from zennocore.imap import quote
    started = time.perf_counter()
    sock = _tls(server)
    total = 0
    lines = [b"a LOGIN " + quote(server.user) + b" " + quote(server.password), b"b SELECT INBOX"]
    lines += [b"c%d %s" % (n, command) for n, command in enumerate(commands)]
    sock.sendall(b"".join(line + b"\r\n" for line in lines))
    last = b"\r\nc%d OK" % (len(commands) - 1)
    tail = b""
    while True:
        chunk = sock.recv(1 << 18)
        if not chunk:
            raise RuntimeError("the server closed the connection")
        total += len(chunk)
        tail = (tail + chunk)[-200:]
        if last in tail:
            break
    seconds = time.perf_counter() - started
    sock.close()
    return seconds, total


def stdlib_pipeline(server, batch):
    """imaplib, email.parser (compat32) for the header fields, sqlite3."""
    started = time.perf_counter()
    directory = tempfile.mkdtemp(prefix="zenno-bench-stdlib-")
    db = sqlite3.connect(os.path.join(directory, "mail.db"))
    db.execute("CREATE TABLE messages (uid INTEGER, flags TEXT, subject TEXT, sender TEXT, "
               "recipients TEXT, date TEXT, message_id TEXT, size INTEGER)")
    context = ssl.create_default_context(cafile=server.ca_file)
    imap = imaplib.IMAP4_SSL(server.host, server.imaps_port, ssl_context=context)
    imap.login(server.user, server.password)
    _, data = imap.select("INBOX")
    _, data = imap.response("UIDNEXT")
    uidnext = int(data[0])
    parser = email.parser.BytesHeaderParser(policy=email.policy.compat32)
    count = 0
    for low in range(1, uidnext, batch):
        high = min(uidnext - 1, low + batch - 1)
        _, data = imap.uid("FETCH", "%d:%d" % (low, high),
                           "(UID FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE "
                           "BODY.PEEK[HEADER.FIELDS (FROM TO CC SUBJECT DATE MESSAGE-ID)])")
        rows = []
        # One message is one or more (text, literal) tuples (an envelope field
        # may come as a literal too) and a closing ")"; the header fields are
        # its last literal, UID, FLAGS and RFC822.SIZE lie before the envelope.
        first = block = None
        for item in data:
            if isinstance(item, tuple):
                first = first or item[0]
                block = item[1]
                continue
            if first is None:
                continue
            headers = parser.parsebytes(block)
            uid = int(first.split(b"UID ", 1)[1].split(b" ", 1)[0])
            flags = first.split(b"FLAGS (", 1)[1].split(b")", 1)[0].decode()
            size = int(first.split(b"RFC822.SIZE ", 1)[1].split(b" ", 1)[0])
            rows.append((uid, flags, str(headers["Subject"]), str(headers["From"]),
                         str(headers["To"]), str(headers["Date"]), str(headers["Message-ID"]),
                         size))
            first = block = None
        db.executemany("INSERT INTO messages VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows)
        count += len(rows)
    db.commit()
    imap.logout()
    seconds = time.perf_counter() - started
    db.close()
    shutil.rmtree(directory, ignore_errors=True)
    return seconds, count


def raw_flag_check(server, count):
    return raw_transfer(server, [b"UID FETCH 1:%d (UID FLAGS)" % count])[0]


def main():
    quick = bench_report.quick()
    args = mail_bench.arguments(__doc__, 5000 if quick else 20000, 2 if quick else 3)
    core_dir = args.core_dir
    import core_connection  # noqa: F401  (puts the Core on sys.path)
    from zennocore import mailsync

    with Dovecot(user="bench@example.org") as server:
        started = time.perf_counter()
        server.fill(mailgen.mailbox(args.count, seed=3, folders=False))
        print("%d messages written in %.1f s" % (args.count, time.perf_counter() - started))
        server.start()
        commands = [b"UID FETCH %d:%d %s" % (low, high, mailsync.FETCH_ITEMS)
                    for low, high in mailsync._uid_ranges(1, args.count)]

        cold, answer, _ = core_sync(server, core_dir)
        print("cold sync (the server builds its cache): %.3f s, %d messages"
              % (cold, answer["messages"]))
        assert answer["messages"] == args.count
        runs = {"core": [], "second": [], "raw": [], "stdlib": [], "flags": []}
        received = 0
        for _ in range(args.rounds):
            seconds, _, second = core_sync(server, core_dir)
            runs["core"].append(seconds)
            runs["second"].append(second)
            seconds, received = raw_transfer(server, commands)
            runs["raw"].append(seconds)
            seconds, count = stdlib_pipeline(server, mailsync.BATCH)
            assert count == args.count
            runs["stdlib"].append(seconds)
            runs["flags"].append(raw_flag_check(server, args.count))
        best = {key: min(values) for key, values in runs.items()}
        print("replies: %.1f MB" % (received / 1e6))
        for key, values in runs.items():
            print("  %-7s best %.3f s  median %.3f s" % (key, min(values),
                                                         statistics.median(values)))

    figure = "initial sync of %d messages" % args.count
    ratio = best["core"] / best["raw"]
    print("%s: %.3f s; raw transfer %.3f s: ratio %.2f (goal <= 1.25)"
          % (figure, best["core"], best["raw"], ratio))
    bench_report.report(NAME, figure, best["core"], "s", "raw transfer", best["raw"], "s",
                        ratio, "ratio <= 1.25", ratio <= 1.25)
    speedup = best["stdlib"] / best["core"]
    print("%s: %.3f s; imaplib + email.parser + sqlite3 %.3f s: %.2f times faster (goal >= 1.5)"
          % (figure, best["core"], best["stdlib"], speedup))
    bench_report.report(NAME, figure, best["core"], "s", "imaplib + email.parser + sqlite3",
                        best["stdlib"], "s", speedup, "speed-up >= 1.5", speedup >= 1.5)
    cold_ratio = cold / best["raw"]
    print("cold %s: %.3f s; raw transfer (warm) %.3f s: ratio %.2f"
          % (figure, cold, best["raw"], cold_ratio))
    bench_report.report(NAME, "cold " + figure, cold, "s", "raw transfer (warm)", best["raw"],
                        "s", cold_ratio, "-", None)
    second_ratio = best["second"] / best["flags"]
    print("second sync, nothing new: %.3f s; raw flag and UID check %.3f s (goal < 0.5 s)"
          % (best["second"], best["flags"]))
    bench_report.report(NAME, "second sync, nothing new", best["second"], "s",
                        "raw flag and UID check", best["flags"], "s", second_ratio,
                        "value < 0.5 s", best["second"] < 0.5)


if __name__ == "__main__":
    main()
