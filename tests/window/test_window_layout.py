"""The window's layout in pictures: a right-to-left subject in the list and the
reading pane drawn as if marked right-to-left by hand, and narrow and wide
windows, light and dark (screenshots in build/test-artifacts/window/)."""

import base64
import contextlib
import html
import subprocess
import time

import pytest

import mailgen
from dovecot import Dovecot
from window_session import ARTIFACTS, Window, write_config
from xvfb import private_display

# Hebrew with a number and a Latin word in it: shown left-to-right, the number
# and the word move to the other end and the line sits at the wrong side.
RTL_SUBJECT = "\u05e1\u05d9\u05db\u05d5\u05dd \u05ea\u05e7\u05e6\u05d9\u05d1 2026 \u05e9\u05dc Zenno"
MEASURE_SUBJECT = "One long paragraph"


def mail(subject, body, date):
    return ("From: Ann Lee <ann@example.org>\nSubject: =?utf-8?b?%s?=\nDate: %s\n"
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n\n%s\n"
            % (base64.b64encode(subject.encode()).decode(), date, body)).encode()


@pytest.fixture(scope="module")
def server():
    paragraph = " ".join(["The lines of a long paragraph wrap at a readable measure."] * 40)
    with Dovecot() as dovecot:
        dovecot.fill(mailgen.mailbox(20, seed=2, folders=False) + [
            ("INBOX", mail(MEASURE_SUBJECT, paragraph, "Thu, 05 Mar 2026 09:00:00 +0000"), "S",
             1772701200),
            ("INBOX", mail(RTL_SUBJECT, "\u05e9\u05dc\u05d5\u05dd", "Fri, 06 Mar 2026 "
                           "09:00:00 +0000"), "", 1772787600)])
        dovecot.start()
        yield dovecot


def run_window(root, display, server, size, dark=False):
    run = Window(root, display, size=size, dark=dark)
    write_config(run.plugin, server.account(name="test"), server.password)
    run.start()
    run.wait("synced", timeout=90)
    run.wait("rows", lambda d: d["folder"] == "INBOX" and d["total"] == 22)
    return run


@contextlib.contextmanager
def window_of_size(root, server, size, dark):
    """A run on a display of its own of the window's size."""
    with private_display("%dx%d" % size) as display:
        run = run_window(root, display, server, size, dark)
        try:
            yield run
        finally:
            run.close()


def crop(picture, rect, name, shift=(0, 0)):
    """The part of a screenshot inside rect (window pixels), one pixel in from
    each side so that neither copy's edge antialiasing counts, moved by shift."""
    path = ARTIFACTS / (name + ".png")
    x, y = int(rect["x"]) + 1 + shift[0], int(rect["y"]) + 1 + shift[1]
    subprocess.run(["convert", str(picture), "-crop", "%dx%d+%d+%d" % (
        int(rect["width"]) - 2, int(rect["height"]) - 2, x, y), "+repage", str(path)], check=True)
    return path


def differing(a, b):
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", str(a), str(b), "null:"],
                          capture_output=True, text=True)
    return int(float(done.stderr.split()[0]))


def reference_page(row_subject, heading):
    """The subject alone with dir="rtl" set by hand, at the places the window
    drew it: in a selected, read row of the list, and as the reading pane's
    heading."""
    text = html.escape(RTL_SUBJECT)
    s, h = row_subject, heading
    return """<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Zenno</title>
<link rel="stylesheet" href="zenno:///file/client/style.css"></head><body>
<div class="row selected" style="right: auto; transform: none; left: {rl}px; top: {rt}px;
     width: {rw}px; grid-template-columns: {sw}px; border: 0">
  <span class="subject" dir="rtl" style="grid-row: 2; grid-column: 1">{text}</span></div>
<header class="headers" style="position: absolute; left: 0; top: 0; padding: 0; border: 0">
  <h2 dir="rtl" style="position: absolute; left: {hx}px; top: {hy}px; width: {hw}px;
      margin: 0">{text}</h2></header>
</body></html>""".format(rl=s["x"] - 30, rt=s["y"] - 22, rw=s["width"] + 40, sw=s["width"],
                         hx=h["x"], hy=h["y"], hw=h["width"], text=text)


def shown_up(run, timeout=30):
    """Waits for a run's window that says nothing (no trace) to be on screen:
    the search can meet a window that is just going, or not there yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            run.focus()
            break
        except subprocess.CalledProcessError:
            run.window_id = None
            assert time.monotonic() < deadline, "".join(run.output[-20:])
            time.sleep(0.3)
    # Its page has been laid out and painted by the next frames.
    time.sleep(1)


def test_a_right_to_left_subject_reads_as_if_marked_by_hand(tmp_path, server):
    with private_display() as display:
        run = run_window(tmp_path / "window", display, server, (1024, 768))
        try:
            run.key("j", "Return")
            shown = run.wait("opened", lambda d: d["subject"] == RTL_SUBJECT)
            run.wait("flags", lambda d: d["seen"])
            window_picture = run.screenshot("rtl-subject-light")
        finally:
            run.close()
        row, heading = shown["listRow"]["subject"], shown["subjectRect"]
        assert row["direction"] == "rtl" and row["bidi"] == "isolate"
        assert shown["subjectDir"] == "auto"

        reference = Window(tmp_path / "reference", display,
                           url="zenno:///file/client/rtl-reference.html")
        (reference.plugin / "client" / "rtl-reference.html").write_text(
            reference_page(row["rect"], heading))
        reference.start()
        try:
            shown_up(reference)
            reference_picture = reference.screenshot("rtl-subject-reference")
        finally:
            reference.close()
    for name, rect in (("row", row["rect"]), ("heading", heading)):
        ours = crop(window_picture, rect, "rtl-%s-window" % name)
        # A row at a fractional place in the list's scrolled layer may be
        # snapped a pixel away from the same row on a plain page.
        least = min(differing(ours, crop(reference_picture, rect, "rtl-%s-reference" % name,
                                         (dx, dy)))
                    for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        assert least <= rect["width"] * rect["height"] * 0.01, name


def body_width(picture, pane, top):
    """How wide the body's text is drawn: the inked part of the pane below `top`."""
    done = subprocess.run(["convert", str(picture), "-crop", "%dx%d+%d+%d" % (
        pane["width"] - 20, pane["y"] + pane["height"] - top - 10, pane["x"] + 10, top),
        "+repage", "-fuzz", "20%", "-trim", "-format", "%w", "info:"],
        capture_output=True, text=True, check=True)
    return int(done.stdout)


@pytest.mark.parametrize("dark", [False, True], ids=["light", "dark"])
def test_narrow_window_shows_one_pane_at_a_time(tmp_path, server, dark):
    theme = "dark" if dark else "light"
    with window_of_size(tmp_path, server, (480, 800), dark) as run:
        run.screenshot("narrow-list-" + theme)
        run.key("j", "Return")
        shown = run.wait("opened", lambda d: d["subject"] == RTL_SUBJECT)
        # The message has the whole width; the list and folders are away.
        assert (shown["pane"]["x"], shown["pane"]["width"]) == (0, 480)
        run.screenshot("narrow-message-" + theme)


@pytest.mark.parametrize("dark", [False, True], ids=["light", "dark"])
def test_wide_window_keeps_body_lines_readable(tmp_path, server, dark):
    theme = "dark" if dark else "light"
    with window_of_size(tmp_path, server, (2560, 1440), dark) as run:
        run.key("j", "j", "Return")
        shown = run.wait("opened", lambda d: d["subject"] == MEASURE_SUBJECT)
        picture = run.screenshot("wide-message-" + theme)
    pane = {k: int(v) for k, v in shown["pane"].items()}
    assert pane["width"] > 1200
    top = int(shown["fromRect"]["y"] + 80)
    # About 80 characters of 14px text, whatever the pane's width.
    assert 400 < body_width(picture, pane, top) < 800
