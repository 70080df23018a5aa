#!/usr/bin/python3
"""Opening an ordinary HTML mail in the mail window, whose body is drawn in a
web view of its own (its own web process, laid over the reading pane): from
the Enter key's event to the body painted, the window's own trace. Anchor:
the same document (cleaned the same way at the key press) put into a srcdoc
iframe of a bench page in the same engine, from its Enter key to the frame
loaded and two frames out. Both on a private Xvfb, alternating with a second
mail so that each round draws anew.

Usage: /usr/bin/python3 bench/window/bench_mail_view.py [--build DIR] [--rounds R]
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import statistics
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"),
                str(ROOT / "tests" / "support"), str(ROOT / "tests" / "window")]

NAME = "bench_mail_view"
SUBJECTS = ("Mail view bench: the newsletter", "Mail view bench: the reply")
GOAL = 1.3
FRAME = 1 / 60


def newsletter(title):
    """An ordinary HTML mail: a table layout, headings, styled paragraphs, links."""
    items = "".join(
        '<tr><td style="padding: 8px; border-bottom: 1px solid #ddd"><h3 style="margin: 0">'
        'Item %d</h3><p style="color: #444">The quarter\'s figures for region %d are in; '
        'see <a href="https://news.example/%d">the full report</a>.</p></td></tr>' % (n, n, n)
        for n in range(40))
    return ('<html><head><style>body { font: 15px sans-serif; } .top { background: #234; '
            'color: #fff; padding: 16px; }</style></head><body><div class="top"><h1>%s</h1>'
            '</div><table style="width: 100%%; border-collapse: collapse">%s</table></body></html>'
            % (title, items))


def mails():
    head = ("From: Ann Lee <ann@example.org>\nTo: bob@example.org\nSubject: %s\nDate: %s\n"
            "MIME-Version: 1.0\nContent-Type: text/html; charset=utf-8\n\n%s\n")
    return [("INBOX", (head % (subject, "Mon, 01 Jan 2035 10:0%d:00 +0000" % (1 - n),
                               newsletter(subject))).encode(), "S", 2051258460 - 60 * n)
            for n, subject in enumerate(SUBJECTS)]


def anchor_page(plugin):
    """The bench page: Enter (and k/j) puts the next mail's cleaned document
    into a srcdoc frame and traces when it is painted."""
    page = plugin / "client" / "bench-srcdoc.html"
    page.write_text(
        '<!DOCTYPE html><html><head><title>Zenno</title>'
        '<link rel="stylesheet" href="zenno:///file/client/style.css"></head>'
        '<body style="display: flex; height: 100vh; margin: 0">'
        '<div style="width: 558px"></div><div id="holder" style="flex: 1; display: flex; '
        'flex-direction: column; padding-top: 113px"></div>'
        '<script type="module">'
        'import { MailView } from "zenno:///file/client/mailview.js";'
        'const mails = %s; let next = 0;'
        'document.addEventListener("keydown", function (event) {'
        '  if (event.key !== "Enter") return;'
        '  const since = event.timeStamp;'
        '  const shown = MailView.frameDocument(mails[next], false, {});'
        '  next = 1 - next;'
        '  const holder = document.getElementById("holder");'
        '  holder.textContent = "";'
        '  const frame = MailView.makeFrame();'
        '  frame.addEventListener("load", function () {'
        '    requestAnimationFrame(function () { requestAnimationFrame(function () {'
        '      console.log("window: body-painted " + JSON.stringify({ms: performance.now() - since}));'
        '    }); });'
        '  }, { once: true });'
        '  frame.srcdoc = shown.html;'
        '  holder.appendChild(frame);'
        '});'
        'console.log("window: ready {}");'
        '</script></body></html>' % json.dumps([newsletter(s) for s in SUBJECTS]))
    return "zenno:///file/client/bench-srcdoc.html"


def measured(run, rounds, select=None, check=None):
    """Milliseconds to the first mail painted, a round each: the first mail,
    then the second; the first round is left out."""
    out = []
    for index in range(rounds + 1):
        for row in (0, 1):
            run.drop_events()
            if select:
                select(row)
            # Each side draws on its own process's 60 Hz frames: a key at a
            # random point of the frame keeps either side from always
            # meeting its frames at the same phase.
            time.sleep(random.uniform(0, FRAME))
            run.key("Return")
            if check:
                check(row)
            painted = run.wait("body-painted", timeout=30)
            if index and row == 0:
                out.append(painted["ms"])
    return out


def window_rounds(root, display, server, rounds):
    from window_session import Window, write_config
    run = Window(root / "window", display)
    write_config(run.plugin, server.account(name="bench"), server.password)

    def select(row):
        run.key("kj"[row])
        run.wait("key", lambda d: d["selected"] == row)

    def check(row):
        opened = run.wait("opened", timeout=30)
        assert opened["subject"] == SUBJECTS[row], opened

    try:
        run.start()
        run.wait("watching", timeout=120)
        return measured(run, rounds, select, check)
    finally:
        run.close()


def anchor_rounds(root, display, rounds):
    from window_session import Window
    run = Window(root / "anchor", display, url="zenno:///file/client/bench-srcdoc.html")
    anchor_page(run.plugin)
    try:
        run.start()
        run.wait("ready", timeout=60)
        return measured(run, rounds)
    finally:
        run.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZENNO_BUILD_DIR",
                                                          str(ROOT / "build")))
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    os.environ["ZENNO_BUILD_DIR"] = args.build
    import bench_report
    import mailgen
    from dovecot import Dovecot
    from xvfb import private_display
    rounds = 3 if bench_report.quick() else args.rounds
    root = pathlib.Path(tempfile.mkdtemp(prefix="zenno-bench-mail-view-"))
    try:
        with Dovecot() as server:
            server.fill(mailgen.mailbox(30, seed=7, folders=False) + mails())
            server.start()
            with private_display() as display:
                shown = window_rounds(root, display, server, rounds)
                framed = anchor_rounds(root, display, rounds)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    value, anchor = statistics.median(shown), statistics.median(framed)
    print("mail view: %.1f ms (median of %d: %s)" % (
        value, len(shown), ", ".join("%.0f" % v for v in shown)))
    print("srcdoc frame: %.1f ms (median of %d: %s)" % (
        anchor, len(framed), ", ".join("%.0f" % v for v in framed)))
    ratio = value / anchor
    bench_report.report(NAME, "open an ordinary HTML mail, Enter to body painted, own view",
                        value, "ms", "the same document in a srcdoc frame", anchor, "ms", ratio,
                        "ratio <= %.1f" % GOAL, ratio <= GOAL)


if __name__ == "__main__":
    main()
