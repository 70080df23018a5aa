#!/usr/bin/python3
"""Opening a kept message with the server down, in the mail window
(zenno-shell on a private Xvfb), from the Enter key's event to the first
frame with its body painted: an HTML mail with two inline images (its text,
HTML and images read once while the server was up), and beside it the same
mail opened from the server, each copy the first time, in the same run.

Usage: /usr/bin/python3 bench/mail/bench_mail_offline.py [--build DIR] [--rounds R]
"""
import os
import pathlib
import statistics
import sys
import tempfile
import shutil

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"),
                str(ROOT / "tests" / "support"), str(ROOT / "tests" / "window"),
                str(ROOT / "bench" / "window")]
import bench_report  # noqa: E402
import mail_bench  # noqa: E402

NAME = "bench_mail_offline"


def copies(count):
    """`count` copies of the window benchmark's HTML mail, newest first, sent
    years ago: older than what a watch fetches ahead, so that the anchor's
    copies come from the server."""
    import bench_window
    rich = bench_window.opening_mails()[0]
    folder, raw, flags, when = rich
    raw = raw.replace(b" 2035 ", b" 2020 ")
    return [(folder, raw.replace(bench_window.HTML_SUBJECT.encode(),
                                 b"%s %d" % (bench_window.HTML_SUBJECT.encode(), n)),
             flags, when - n * 60) for n in range(count)]


def open_row(run, key, row):
    """Milliseconds from Enter to the body painted of the row `key` moves to."""
    run.drop_events()
    run.key(key)
    run.wait("key", lambda d: d["selected"] == row)
    run.key("Return")
    opened = run.wait("opened", timeout=30)
    assert len(opened["images"]) == 2, opened
    return run.wait("body-painted", timeout=30)["ms"]


def measure(root, display, rounds):
    from dovecot import Dovecot
    from window_session import Window, write_config
    online, offline = [], []
    with Dovecot() as server:
        server.fill(copies(rounds + 1))
        server.start()
        run = Window(root / "offline", display)
        write_config(run.plugin, server.account(name="bench"), server.password)
        try:
            run.start()
            run.wait("watching", timeout=120)
            # Down the list, each copy from the server (and kept); the first
            # one warms the page up.
            for row in range(rounds + 1):
                ms = open_row(run, "k" if row == 0 else "j", row)
                if row:
                    online.append(ms)
            server.stop()
            run.wait("connection", lambda d: d["state"] == "connecting", timeout=30)
            # Back up the list, each copy from the store.
            for row in range(rounds - 1, -1, -1):
                offline.append(open_row(run, "k", row))
        finally:
            run.close()
    return online, offline


def main():
    args = mail_bench.arguments(__doc__, 0, 3 if bench_report.quick() else 10)
    os.environ["ZENNO_BUILD_DIR"] = args.build
    from xvfb import private_display
    root = pathlib.Path(tempfile.mkdtemp(prefix="zenno-bench-offline-"))
    try:
        with private_display() as display:
            online, offline = measure(root, display, args.rounds)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    kept, served = statistics.median(offline), statistics.median(online)
    print("open a kept message, server down: %.1f ms (median of %d: %s)" % (
        kept, len(offline), ", ".join("%.0f" % v for v in offline)))
    print("open it from the server: %.1f ms (median of %d: %s)" % (
        served, len(online), ", ".join("%.0f" % v for v in online)))
    bench_report.report(NAME, "open a kept HTML mail with two images, server down, Enter to "
                        "body painted", kept, "ms", "the same mail from the server", served,
                        "ms", kept / served, "value < 50 ms", kept < 50)


if __name__ == "__main__":
    main()
