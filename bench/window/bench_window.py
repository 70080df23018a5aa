#!/usr/bin/python3
"""The mail window over a store of 20,000 messages, in zenno-shell's WebKit
window on a private Xvfb:

- from the shell's start (it makes the window at once) to the first frame
  with the list's rows painted, the first 50 rows loaded from the Core;
  anchor: the same engine's first paint of a static page holding the same 50
  rows with the client's own style sheet, started the same way;
- scrolling the list from top to bottom, a fling of 600 pixels (some 14 rows) a frame: the
  gaps between requestAnimationFrame callbacks, and the page's own work per
  frame (drawing rows and handling the Core's answers, by performance.now);
- opening an HTML mail with two inline images from a private Dovecot, from
  the Enter key's event to the first frame with its body painted (the mail's
  frame loaded, its images with it); anchor: the same mail's text part, sent
  as a mail of its own and opened the same way;
- from the shell's start to the first rows painted on a German desktop, with
  the catalog and the accessibility markup; anchor: the same window without
  them (the bench_bare setting, which only this benchmark sets), the runs
  interleaved.

Usage: /usr/bin/python3 bench/window/bench_window.py [--build DIR] [--count N] [--rounds R]
"""
import argparse
import html
import json
import os
import pathlib
import shutil
import statistics
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"), str(ROOT / "tests" / "support"),
                str(ROOT / "tests" / "window")]

NAME = "bench_window"
FRAME_MS = 1000.0 / 60


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZENNO_BUILD_DIR",
                                                          str(ROOT / "build")))
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--rounds", type=int, default=5)
    return parser.parse_args()


def fill_store(plugin, count):
    """A store of `count` INBOX messages synced from a private Dovecot; the
    account's settings stay in it."""
    import mailgen
    from core_connection import Connection
    from dovecot import Dovecot
    with Dovecot() as server:
        server.fill(mailgen.mailbox(count, seed=11, folders=False))
        server.start()
        conn = Connection(plugin)
        try:
            assert conn.call("account_set", server.account(name="bench"))["ok"]
            reply = conn.request("sync", {"name": "bench", "password": server.password},
                                 timeout=600)
            assert reply["ok"], reply
            rows = conn.call("list_messages", {"account": "bench", "folder": "INBOX",
                                                "order": "-date", "limit": 50})["result"]
        finally:
            conn.disconnect()
    return rows


def static_page(plugin, rows):
    """The anchor: the same rows as static markup with the client's style."""
    def row(index, message):
        return ('<div class="row%s" style="transform: translateY(%dpx)"><span class="marks">'
                '<span class="flag">%s</span><span class="clip"></span></span>'
                '<span class="from">%s</span><span class="date">%s</span>'
                '<span class="subject">%s</span><span class="size">%d</span></div>'
                % ("" if message["seen"] else " unread", index * 44,
                   "\u2691" if message["flagged"] else "",
                   html.escape(message["from_name"] or message["from_addr"] or ""),
                   html.escape(message["date"] or ""), html.escape(message["subject"] or ""),
                   message["size"] or 0))
    page = plugin / "client" / "static.html"
    page.write_text(
        '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Zenno</title>'
        '<link rel="stylesheet" href="zenno:text/css,///file/client/style.css"></head><body>'
        '<div class="main"><nav class="folders"></nav><section class="middle">'
        '<div class="toolbar"><input type="search"></div><div class="list">'
        '<div class="list-spacer" style="height: %dpx"></div>%s</div></section>'
        '<article class="reader"></article></div>'
        '<script>requestAnimationFrame(function () { requestAnimationFrame(function () {'
        ' console.log("window: painted " + JSON.stringify({at: Date.now()}));'
        ' zenno_cef.shutdown(); }); });</script></body></html>'
        % (len(rows) * 44, "".join(row(i, m) for i, m in enumerate(rows))))
    return "zenno:///file/client/static.html"


def empty_scroll_page(plugin, height):
    """The engine's own frame pacing: the same fling through an empty list as
    tall as the client's, with nothing drawn into it."""
    page = plugin / "client" / "scroll.html"
    page.write_text(
        '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Zenno</title>'
        '<link rel="stylesheet" href="zenno:text/css,///file/client/style.css"></head><body>'
        '<div class="main"><nav class="folders"></nav><section class="middle">'
        '<div class="toolbar"><input type="search"></div><div class="list" id="list">'
        '<div class="list-spacer" style="height: %dpx"></div></div></section>'
        '<article class="reader"></article></div><script>'
        'var view = document.getElementById("list"), gaps = [], last = null;'
        'function frame(now) {'
        '  if (last !== null) gaps.push(now - last);'
        '  last = now;'
        '  if (view.scrollTop + view.clientHeight >= view.scrollHeight - 1) {'
        '    console.log("window: scrolled " + JSON.stringify({gaps: gaps}));'
        '    zenno_cef.shutdown(); return; }'
        '  view.scrollTop += 600; requestAnimationFrame(frame); }'
        'setTimeout(function () { requestAnimationFrame(frame); }, 1000);'
        '</script></body></html>' % height)
    return "zenno:///file/client/scroll.html"


def first_paint(root, display, url=None, bench="paint", language=None, bare=False):
    """Milliseconds from the shell's start to the page's first painted frame.
    `language`: the desktop's (LANGUAGE); `bare`: the window without its
    catalog lookups and accessibility markup (the bench_bare setting)."""
    from window_session import Window, write_config
    run = Window(root, display, extra_env={"LANGUAGE": language} if language else None,
                 **({"url": url} if url else {}))
    write_config(run.plugin, bench=bench)
    if bare:
        config = run.plugin / "settings" / "client.json"
        config.write_text(json.dumps(dict(json.loads(config.read_text()), bench_bare=True)))
    try:
        run.start()
        started = run.shell_started()
        painted = run.wait("painted", timeout=60)
        assert url or painted["loaded"] >= 50, painted
        return painted["at"] - started * 1000.0
    finally:
        run.close()


def scroll(root, display, url=None):
    from window_session import Window, write_config
    run = Window(root, display, timeout=300, **({"url": url} if url else {}))
    write_config(run.plugin, bench="scroll")
    try:
        run.start()
        return run.wait("scrolled", timeout=280)
    finally:
        run.close()


HTML_SUBJECT = "Opening bench: the HTML mail"
TEXT_SUBJECT = "Opening bench: its text part"
TEXT = "Hello,\n\nthe figures of the quarter are in the two charts below.\n\nAnn\n" * 4


def opening_mails():
    """The HTML mail (text and HTML alternatives, the HTML showing two image
    parts by cid:) and its text part as a mail of its own, newest of all."""
    import base64
    import mailgen
    html_text = ('<p>%s</p><p><img src="cid:one@bench"></p><p><img src="cid:two@bench"></p>'
                 % html.escape(TEXT).replace("\n", "<br>"))
    images = "".join(
        "--rel\nContent-Type: image/png\nContent-ID: <%s>\nContent-Disposition: inline\n"
        "Content-Transfer-Encoding: base64\n\n%s" % (cid, base64.encodebytes(
            mailgen.png(480, 240, colour)).decode("ascii"))
        for cid, colour in (("one@bench", (200, 40, 90)), ("two@bench", (30, 120, 200))))
    head = "From: Ann Lee <ann@example.org>\nTo: bob@example.org\nSubject: %s\n" \
           "Date: %s\nMIME-Version: 1.0\n"
    rich = (head % (HTML_SUBJECT, "Mon, 01 Jan 2035 10:01:00 +0000") +
            'Content-Type: multipart/related; boundary=rel\n\n--rel\n'
            'Content-Type: multipart/alternative; boundary=alt\n\n'
            '--alt\nContent-Type: text/plain; charset=utf-8\n\n%s\n'
            '--alt\nContent-Type: text/html; charset=utf-8\n\n%s\n--alt--\n%s--rel--\n'
            % (TEXT, html_text, images))
    plain = (head % (TEXT_SUBJECT, "Mon, 01 Jan 2035 10:00:00 +0000") +
             "Content-Type: text/plain; charset=utf-8\n\n" + TEXT)
    return [("INBOX", rich.encode(), "S", 2051258460), ("INBOX", plain.encode(), "S", 2051258400)]


def opening(root, display, rounds):
    """Milliseconds from Enter to the body painted, each round the HTML mail
    (first row) and then the text one (second row); the first round, which
    reads the structures from the server, is left out."""
    import mailgen
    from dovecot import Dovecot
    from window_session import Window, write_config
    html_ms, text_ms = [], []
    with Dovecot() as server:
        server.fill(mailgen.mailbox(30, seed=7, folders=False) + opening_mails())
        server.start()
        run = Window(root / "opening", display)
        write_config(run.plugin, server.account(name="bench"), server.password)
        try:
            run.start()
            run.wait("watching", timeout=120)
            for index in range(rounds + 1):
                for key, row, out in (("k", 0, html_ms), ("j", 1, text_ms)):
                    run.drop_events()
                    run.key(key)
                    run.wait("key", lambda d: d["selected"] == row)
                    run.key("Return")
                    opened = run.wait("opened", timeout=30)
                    assert opened["subject"] == (HTML_SUBJECT, TEXT_SUBJECT)[row], opened
                    assert len(opened["images"]) == (2, 0)[row], opened
                    painted = run.wait("body-painted", timeout=30)
                    if index:
                        out.append(painted["ms"])
        finally:
            run.close()
    return html_ms, text_ms


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def main():
    args = parse_args()
    os.environ["ZENNO_BUILD_DIR"] = args.build
    os.environ["ZENNO_CORE_DIR"] = str(pathlib.Path(args.build) / "lib" / "zenno" / "Core")
    import bench_report
    from xvfb import private_display
    rounds = 2 if bench_report.quick() else args.rounds
    count = 5000 if bench_report.quick() else args.count
    root = pathlib.Path(tempfile.mkdtemp(prefix="zenno-bench-window-"))
    try:
        data = root / "share" / "Orvel" / "Plugin"
        (root / "session").mkdir(parents=True)
        from window_session import CLIENT
        import subprocess
        subprocess.run([str(CLIENT / "install.sh"), str(data)], check=True)
        print("filling a store of %d messages..." % count, flush=True)
        rows = fill_store(data, count)
        anchor_url = static_page(data, rows)
        empty_url = empty_scroll_page(data, count * 44)
        with private_display() as display:
            window, static, words, bare = [], [], [], []
            for _ in range(rounds):
                static.append(first_paint(root, display, url=anchor_url))
                window.append(first_paint(root, display))
                words.append(first_paint(root, display, language="de"))
                bare.append(first_paint(root, display, language="de", bare=True))
            scrolled = scroll(root, display)
            empty = scroll(root, display, url=empty_url)["gaps"]
            html_ms, text_ms = opening(root, display, 3 if bench_report.quick() else 10)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    paint = statistics.median(window)
    anchor = statistics.median(static)
    ratio = paint / anchor
    print("first rows painted: %.0f ms (median of %d: %s)" % (
        paint, rounds, ", ".join("%.0f" % v for v in window)))
    print("static page painted: %.0f ms (median of %d: %s)" % (
        anchor, rounds, ", ".join("%.0f" % v for v in static)))
    figure = "start to first 50 rows painted, %d messages" % count
    bench_report.report(NAME, figure, paint, "ms", "static page of the same rows", anchor, "ms",
                        ratio, "value < 500 ms", paint < 500)
    bench_report.report(NAME, figure, paint, "ms", "static page of the same rows", anchor, "ms",
                        ratio, "ratio <= 1.5", ratio <= 1.5)

    words_ms, bare_ms = statistics.median(words), statistics.median(bare)
    print("German window, first rows painted: %.0f ms (median of %d: %s)" % (
        words_ms, rounds, ", ".join("%.0f" % v for v in words)))
    print("the same without catalog and accessibility markup: %.0f ms (median of %d: %s)" % (
        bare_ms, rounds, ", ".join("%.0f" % v for v in bare)))
    bench_report.report(NAME, "start to first 50 rows painted, German, with catalog and "
                        "accessibility markup", words_ms, "ms",
                        "the same window without them (bench_bare)", bare_ms, "ms",
                        words_ms / bare_ms, "ratio <= 1.10", words_ms / bare_ms <= 1.10)
    gaps, work = scrolled["gaps"], scrolled["work"]
    p95 = percentile(gaps, 0.95)
    worst = max(gaps)
    work_p95, work_max = percentile(work, 0.95), max(work)
    if os.environ.get("ZENNO_BENCH_VERBOSE"):
        print("gaps:", " ".join("%.0f" % g for g in gaps))
        print("work:", " ".join("%.1f" % w for w in work))
    print("scroll over %d rows: %d frames, gaps p95 %.1f ms, max %.1f ms; page work p95 %.2f ms, "
          "max %.2f ms" % (scrolled["rows"], len(gaps), p95, worst, work_p95, work_max))
    empty_p95, empty_worst = percentile(empty, 0.95), max(empty)
    print("the same fling through an empty list: gaps p95 %.1f ms, max %.1f ms" % (
        empty_p95, empty_worst))
    anchor_name = "the same fling through an empty list"
    bench_report.report(NAME, "scroll, p95 gap between frames", p95, "ms", anchor_name, empty_p95,
                        "ms", p95 / empty_p95, "p95 < 17.5 ms", p95 < 17.5)
    bench_report.report(NAME, "scroll, longest gap between frames", worst, "ms", anchor_name,
                        empty_worst, "ms", worst / empty_worst, "max <= 34 ms", worst <= 34)
    anchor_name = "one frame at 60 Hz"
    bench_report.report(NAME, "scroll, page work per frame (max)", work_max, "ms", anchor_name,
                        FRAME_MS, "ms", work_max / FRAME_MS, "max < 8 ms", work_max < 8)

    html_median, text_median = statistics.median(html_ms), statistics.median(text_ms)
    print("open the HTML mail with two inline images: %.0f ms (median of %d: %s)" % (
        html_median, len(html_ms), ", ".join("%.0f" % v for v in html_ms)))
    print("open its text part: %.0f ms (median of %d: %s)" % (
        text_median, len(text_ms), ", ".join("%.0f" % v for v in text_ms)))
    bench_report.report(NAME, "open an HTML mail with two inline images, Enter to body painted",
                        html_median, "ms", "the same mail's text part", text_median, "ms",
                        html_median / text_median, "-", None)


if __name__ == "__main__":
    main()
