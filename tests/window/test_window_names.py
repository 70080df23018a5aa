"""Names and subjects that try to lie, in the real window: bidi overrides that
turn a name into an address or a file type into another, control characters
from encoded words, a subject long enough to push the headers away; and the
file an attachment with such a name is opened as."""

import base64
import pathlib

import pytest

import mailgen
from dovecot import Dovecot
from test_window import fake_opener, wait_for_file
from window_session import Window, write_config
from xvfb import private_display

SPOOF_NAME = "Bank\u202emoc.elpmaxe@ecivres"  # reads "Bankservice@example.com"
SPOOF_SUBJECT = "Statement\u202e fdp.exe \u2067\u05d3\u05d5\u05d7\u2069 \u200f(2)"
SPOOF_FILE = "photo\u202egnp.txt"  # reads "phototxt.png"
MARKED_FILE = "\u05d3\u05d5\u05d7\u200f.txt"
LONG_SUBJECT = ("Long " + "lorem ipsum dolor sit amet " * 4000)[:100000]


def encoded(text):
    return "=?utf-8?b?%s?=" % base64.b64encode(text.encode()).decode()


def folded(text):
    """A header value of any length in lines a server takes."""
    words, lines, line = text.split(" "), [], ""
    for word in words:
        if line and len(line) + len(word) > 70:
            lines.append(line)
            line = ""
        line += (" " if line else "") + word
    return "\n ".join(lines + [line])


def messages():
    spoof = mailgen.mixed_mail(
        encoded(SPOOF_SUBJECT), "Your statement is attached.",
        [(SPOOF_FILE, b"plain text, not a picture\n"), (MARKED_FILE, b"report\n")],
        sender="%s <attacker@evil.example>" % encoded(SPOOF_NAME),
        date="Mon, 09 Mar 2026 09:00:00 +0000").replace(
            b"\nSubject:", b"\nTo: %s <me@example.org>\nSubject:" % encoded(SPOOF_NAME).encode())
    controls = ("From: =?utf-8?q?Ctl=07Name?= <ctl@example.org>\n"
                "Subject: =?utf-8?q?a=01b?= %s\n"
                "Date: Sun, 08 Mar 2026 09:00:00 +0000\n\nx\n" % encoded("c\u0085d\u009b")).encode()
    long = ("From: Ann Lee <ann@example.org>\nSubject: %s\n"
            "Date: Sat, 07 Mar 2026 09:00:00 +0000\n\nLong subject.\n" % folded(LONG_SUBJECT)).encode()
    return [("INBOX", raw, "", when) for raw, when in
            ((spoof, 1773046800), (controls, 1772960400), (long, 1772874000))]


@pytest.fixture(scope="module")
def window(tmp_path_factory):
    root = tmp_path_factory.mktemp("names")
    with private_display() as display, Dovecot() as server:
        server.fill(messages())
        server.start()
        run = Window(root, display)
        run.opened_files = fake_opener(root, "opener", ["text/plain", "application/octet-stream"])
        write_config(run.plugin, server.account(name="test"), server.password)
        try:
            run.start()
            run.wait("synced", timeout=60)
            run.wait("rows", lambda d: d["total"] == 3)
            yield run
        finally:
            run.close()


def open_row(window, index, subject):
    """Opens the list's row `index` with the keys; what the pane shows."""
    window.key(*["k"] * 4, *["j"] * index, "Return")
    return window.wait("opened", lambda d: d["subject"].startswith(subject))


def isolated(values):
    return [(value["text"], value["bidi"]) for value in values]


def test_bidi_controls_cannot_disguise_a_sender_or_a_file(window):
    shown = open_row(window, 0, "Statement")
    # Overrides and embeddings gone, the marks right-to-left text needs kept.
    assert shown["subject"] == "Statement fdp.exe \u05d3\u05d5\u05d7 \u200f(2)"
    assert shown["subjectDir"] == "auto"
    row = shown["listRow"]
    assert (row["name"]["text"], row["addr"]["text"]) == ("Bankmoc.elpmaxe@ecivres",
                                                          "attacker@evil.example")
    assert {row[key]["bidi"] for key in ("name", "addr", "subject")} == {"isolate"}
    assert row["subject"]["text"] == shown["subject"]
    # The name and its address are isolates of their own in the pane too.
    assert shown["from"] == "Bankmoc.elpmaxe@ecivres <attacker@evil.example>"
    assert [(v["kind"], v["text"], v["bidi"]) for v in shown["fromValues"]] == [
        ("name", "Bankmoc.elpmaxe@ecivres", "isolate"),
        ("addr", "attacker@evil.example", "isolate")]
    assert isolated(shown["toValues"]) == [("me@example.org", "isolate")]
    # A file name shows without bidi controls or marks: its real extension last.
    names = [(a["name"], a["bidi"]) for a in shown["attachments"]]
    assert names == [("photognp.txt", "isolate"), ("\u05d3\u05d5\u05d7.txt", "isolate")]
    window.screenshot("names-bidi")

    button = shown["attachments"][0]["open"]
    window.click(button["x"] + button["width"] / 2, button["y"] + button["height"] / 2)
    written = pathlib.Path(window.wait("attachment-opened")["path"])
    assert written.name == "photognp.txt"
    assert written.read_bytes() == b"plain text, not a picture\n"
    assert wait_for_file(window.opened_files), window.helper_log()
    assert window.opened_files.read_text().split("\n")[0] in (str(written),
                                                             "file://%s" % written)


def test_control_characters_of_encoded_words_show_as_replacement_characters(window):
    shown = open_row(window, 1, "a")
    assert shown["subject"] == "a\ufffdbc\ufffdd\ufffd"
    assert shown["listRow"]["subject"]["text"] == shown["subject"]
    assert shown["listRow"]["name"]["text"] == "Ctl\ufffdName"
    assert isolated(shown["fromValues"]) == [("Ctl\ufffdName", "isolate"),
                                             ("ctl@example.org", "isolate")]


def test_a_subject_of_100000_characters_leaves_the_headers_in_view(window):
    shown = open_row(window, 2, "Long lorem")
    assert shown["subject"] == LONG_SUBJECT.strip()
    # The whole subject is still there to read, in the element's title.
    assert shown["subjectTitle"] == shown["subject"]
    pane, subject, sender = shown["pane"], shown["subjectRect"], shown["fromRect"]
    assert subject["height"] < 100, subject
    assert pane["y"] <= sender["y"] and sender["y"] + sender["height"] <= pane["y"] + pane["height"]
    assert sender["x"] + sender["width"] <= pane["x"] + pane["width"] + 1
    window.screenshot("names-long-subject")
