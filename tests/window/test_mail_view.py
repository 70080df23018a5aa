"""The mail body in its own view: a web view of its own over the reading pane,
in a web process without the helper, with a memory limit. A mail that is too
heavy ends only that view; the window, its keys and the Core go on."""
import json
import pathlib
import subprocess
import time

import pytest

from dovecot import Dovecot
from test_window import fake_opener, wait_for_file
from window_session import ARTIFACTS, Window, write_config
from xvfb import private_display

ARABIC = "\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645 \u0641\u064a \u0627\u0644\u0627\u062c\u062a\u0645\u0627\u0639 \u063a\u062f\u0627\n\u0627\u0644\u0633\u0627\u0639\u0629 \u0627\u0644\u062a\u0627\u0633\u0639\u0629"


def mail(subject, body, day, kind="text/html"):
    return ("From: Ann <ann@example.org>\nSubject: %s\nDate: Mon, %02d Mar 2026 09:00:00 +0000\n"
            "MIME-Version: 1.0\nContent-Type: %s; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n\n%s\n" % (subject, day, kind, body)).encode()


def heavy_layout(size):
    span = '<span style="box-shadow: 0 0 400px 400px #c00; filter: blur(60px)">heavy </span>'
    return "<html><body>%s</body></html>" % (span * (size // len(span)))


def links_html():
    block = 'style="display: block; height: 40px; background: #fd0; margin: 0 0 10px"'
    return ("<html><body>"
            '<a href="https://secure.example/path?a=1&amp;b=2#part" %s>https</a>'
            '<a href="http://plain.example/x" %s>http</a>'
            '<a href="mailto:bob@example.org?subject=Hi%%20there" %s>mailto</a>'
            "</body></html>" % (block, block, block))


def by_hand(direction):
    return ('<html><body dir="%s"><div style="white-space: pre-wrap">%s</div></body></html>'
            % (direction, ARABIC))


# Newest first, as the list shows them: index in the list -> subject.
MAILS = [
    ("Links", links_html()),
    ("Long", "<html><body>%s</body></html>" % "".join(
        "<p>Paragraph %d of a long mail.</p>" % n for n in range(200))),
    ("Heavy layout", heavy_layout(240 * 1024)),
    ("Many spans", "<html><body>%s</body></html>" % ("<span>w</span>" * 150000)),
    ("Arabic text", ARABIC),
    ("Arabic rtl", by_hand("rtl")),
    ("Arabic ltr", by_hand("ltr")),
]
SUBJECTS = [subject for subject, _ in MAILS]


@pytest.fixture(scope="module")
def server():
    messages = [("INBOX", mail(subject, body, 28 - index,
                               "text/plain" if subject == "Arabic text" else "text/html"),
                 "S", 1774000000 - index * 86400)
                for index, (subject, body) in enumerate(MAILS)]
    with Dovecot() as dovecot:
        dovecot.fill(messages)
        dovecot.start()
        yield dovecot


def settings(run, server, **extra):
    write_config(run.plugin, server.account(name="test"), server.password)
    path = run.plugin / "settings" / "client.json"
    path.write_text(json.dumps(dict(json.loads(path.read_text()), **extra)))


@pytest.fixture(scope="module")
def window(tmp_path_factory, server, display):
    root = tmp_path_factory.mktemp("mailview")
    run = Window(root, display)
    run.opened_links = fake_opener(root, "browser", ["x-scheme-handler/http",
                                                    "x-scheme-handler/https",
                                                    "x-scheme-handler/mailto"])
    run.pdf = root / "printed.pdf"
    settings(run, server, mailViewMemoryMiB=1024, printTo=str(run.pdf))
    run.start()
    run.wait("rows", lambda d: d.get("total") == len(MAILS), timeout=60)
    run.at = -1
    yield run
    run.close()


def open_mail(window, subject):
    """Moves the selection to `subject` and opens it; the "opened" detail."""
    target = SUBJECTS.index(subject)
    step = "j" if target > window.at else "k"
    window.key(*([step] * abs(target - window.at)), "Return")
    window.at = target
    return window.wait("opened", lambda d: d["subject"] == subject)


def web_processes(window):
    """{pid: whether the helper is loaded} of the run's WebKit web processes."""
    found = subprocess.run(["pgrep", "-g", str(window.process.pid), "^WebKitWebProces"],
                           capture_output=True, text=True).stdout.split()
    loaded = {}
    for pid in found:
        try:
            loaded[int(pid)] = "libzenno-helper" in pathlib.Path("/proc/%s/maps" % pid).read_text()
        except OSError:
            pass
    return loaded


def test_links_reach_the_desktop_on_a_click_exactly_as_the_mail_has_them(window):
    shown = open_mail(window, "Links")
    window.wait("body-painted", lambda d: d["id"] == shown["id"])
    time.sleep(0.5)
    # Shown, nothing is handed out.
    assert not window.opened_links.exists()
    view = shown["frame"]
    for row in range(3):
        window.click(view["x"] + 40, view["y"] + 12 + 50 * row + 20)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and (not window.opened_links.exists() or len(
            window.opened_links.read_text().split()) < 3):
        time.sleep(0.1)
    assert window.opened_links.read_text().split() == [
        "https://secure.example/path?a=1&b=2#part", "http://plain.example/x",
        "mailto:bob@example.org?subject=Hi%20there"]


def test_the_mail_view_has_a_web_process_without_the_helper(window):
    shown = open_mail(window, "Long")
    window.wait("body-painted", lambda d: d["id"] == shown["id"])
    processes = web_processes(window)
    # The window's page has the native objects; the mail's own process does not.
    assert sorted(processes.values()) == [False, True], processes


def test_keys_and_print_reach_the_mail_view(window):
    shown = open_mail(window, "Long")
    window.wait("body-painted", lambda d: d["id"] == shown["id"])
    view = shown["frame"]
    # A click into the mail takes the keyboard there; the window's keys still work.
    window.click(view["x"] + view["width"] / 2, view["y"] + view["height"] / 2)
    window.key("space")
    assert window.wait("read-on")["atEnd"] is False
    window.key("shift+space")
    assert window.wait("read-on")["atEnd"] is False
    window.key("Page_Up")
    assert window.wait("read-on")["atEnd"] is True
    window.key("ctrl+p")
    assert window.wait("printed", timeout=60)["detail"] == "ok"
    assert wait_for_file(window.pdf) and window.pdf.read_bytes().startswith(b"%PDF")
    window.key("j")
    assert window.wait("key", lambda d: d["key"] == "j")["selected"] is not None
    window.at += 1
    window.screenshot("mail-view-light")


def test_a_mail_past_the_memory_limit_ends_only_its_view(window):
    shown = open_mail(window, "Heavy layout")
    gone = window.wait("mail-view-gone", lambda d: d["id"] == shown["id"], timeout=120)
    assert gone["why"] == "memory"
    window.wait("mail-heavy", lambda d: d["id"] == shown["id"])
    window.screenshot("mail-view-too-heavy-light")
    # The window and the Core answer the next key.
    following = open_mail(window, "Many spans")
    assert following["type"] == "text/html"


def test_the_next_key_is_answered_before_a_heavy_mail_is_drawn(window):
    shown = open_mail(window, "Many spans") if window.at != 3 else None
    offered = window.wait("mail-heavy", lambda d: shown is None or d["id"] == shown["id"])
    button = offered["anyway"]
    window.drop_events()
    window.click(button["x"] + button["width"] / 2, button["y"] + button["height"] / 2)
    window.key("j")
    window.wait("key", lambda d: d["key"] == "j")
    window.at += 1
    assert not [d for _, event, d in window.seen if event == "body-painted"], window.seen
    window.wait("body-painted", lambda d: d["id"] == offered["id"], timeout=120)


def view_picture(window, name, rect):
    path = window.screenshot(name)
    cropped = ARTIFACTS / (name + "-body.png")
    subprocess.run(["convert", str(path), "-crop", "%dx%d+%d+%d" % (
        rect["width"], min(rect["height"], 120), rect["x"], rect["y"]), "+repage",
        str(cropped)], check=True)
    return cropped


def pixels_apart(first, second):
    done = subprocess.run(["compare", "-metric", "AE", str(first), str(second), "null:"],
                          capture_output=True, text=True)
    return float(done.stderr.split()[0])


def test_right_to_left_text_reads_right_to_left(window):
    """Plain text reads in the direction of its text: the same picture as the
    same text set right to left by hand, and not the left-to-right one."""
    shots = {}
    for subject, name in (("Arabic text", "auto"), ("Arabic rtl", "rtl"), ("Arabic ltr", "ltr")):
        shown = open_mail(window, subject)
        window.wait("body-painted", lambda d: d["id"] == shown["id"])
        shots[name] = view_picture(window, "mail-view-arabic-" + name, shown["view"])
    assert pixels_apart(shots["auto"], shots["rtl"]) == 0
    assert pixels_apart(shots["auto"], shots["ltr"]) > 100


def test_a_mail_in_its_view_in_the_dark_scheme(tmp_path, server):
    with private_display() as display:
        run = Window(tmp_path, display, dark=True)
        settings(run, server)
        run.start()
        try:
            run.wait("rows", lambda d: d.get("total") == len(MAILS), timeout=60)
            run.at = -1
            shown = open_mail(run, "Long")
            run.wait("body-painted", lambda d: d["id"] == shown["id"])
            run.screenshot("mail-view-dark")
        finally:
            run.close()
