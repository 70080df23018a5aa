"""The mail window end to end: zenno-shell's WebKit window on a private X
display against a private Dovecot, driven through the X server as a person
would drive it. Screenshots of its states go to build/test-artifacts/window/."""

import email.header
import email.utils
import json
import os
import pathlib
import signal
import subprocess
import time

import pytest

import mailgen
from conftest import fixture_messages
from core_connection import Connection
from dovecot import Dovecot, append
import drag_source
import window_session
from window_session import Window, write_config
from recording_site import RecordingSite
from xvfb import private_display


@pytest.fixture(scope="module")
def site():
    """Nothing a mail names may reach it unless the user asked for the mail's
    remote content."""
    with RecordingSite() as recording:
        yield recording


@pytest.fixture(scope="module")
def web(site):
    return site.url


def hostile_mail(web):
    """HTML mail that tries every way of running script and of reaching the web."""
    html = """<html><head>
<link rel="stylesheet" href="{w}/style.css">
<meta http-equiv="refresh" content="0; url={w}/refresh">
<style>body {{ background: url({w}/background.png); }}</style>
</head><body onload="new Image().src='{w}/onload'">
<a id="pay" href="{w}/link" target="_top" style="position: fixed; left: 0; top: 0;
   width: 300px; height: 60px; display: block; background: #fd0">Pay the invoice</a>
<script>new Image().src = "{w}/script"; top.location = "{w}/top";</script>
<img src="{w}/remote.png" width="20" height="20">
<img src="missing.png" onerror="new Image().src='{w}/onerror'">
<iframe src="{w}/frame"></iframe>
<form action="{w}/form"><input name="q"></form>
<p>Invoice text.</p>
</body></html>""".format(w=web)
    return ("From: Mallory <mallory@invoices.example>\nSubject: Your invoice\n"
            "Date: Thu, 05 Mar 2026 09:00:00 +0000\nMIME-Version: 1.0\n"
            "Content-Type: text/html; charset=utf-8\n\n" + html).encode()


def encoded_mail():
    return ("From: =?utf-8?q?Zo=C3=AB_Caf=C3=A9?= <zoe@cafe.example>\n"
            "Subject: =?utf-8?b?RXNwcmVzc28gbWFjaGluZSDimJU=?=\n"
            "Date: Tue, 03 Mar 2026 09:00:00 +0000\nMIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: quoted-printable\n\n"
            "The machine in the caf=C3=A9 is broken again.=0AIt needs a n=\new pump.\n").encode()


def fake_opener(root, name, types):
    """A default application of the session for `types` that only notes what
    it is given, in root/<name>.txt."""
    applications = root / "share" / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    script = root / (name + ".sh")
    script.write_text('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % (root / (name + ".txt")))
    script.chmod(0o755)
    (applications / ("test-%s.desktop" % name)).write_text(
        "[Desktop Entry]\nType=Application\nName=Test %s\nExec=%s %%u\nMimeType=%s;\n"
        % (name, script, ";".join(types)))
    lists = applications / "mimeapps.list"
    text = lists.read_text() if lists.exists() else "[Default Applications]\n"
    lists.write_text(text + "".join("%s=test-%s.desktop\n" % (t, name) for t in types))
    return root / (name + ".txt")


def wait_for_file(path, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and not path.exists():
        time.sleep(0.1)
    return path.exists()


@pytest.fixture(scope="module")
def server(web):
    known, _ = fixture_messages()
    # The second known message is replaced by one with encoded header and body.
    messages = mailgen.mailbox(40, seed=5, folders=False) + [
        known[0], ("INBOX", encoded_mail(), "S", 1772528400),
        ("INBOX", hostile_mail(web), "", 1772701200)]
    with Dovecot() as dovecot:
        dovecot.fill(messages)
        dovecot.start()
        yield dovecot


def inbox_by_date(server):
    """(subject, date) of the server's INBOX, newest first, as a reader decodes them."""
    imap = server.client()
    imap.select("INBOX", readonly=True)
    _, data = imap.fetch("1:*", "(BODY.PEEK[HEADER.FIELDS (SUBJECT DATE)])")
    imap.logout()
    out = []
    for item in data:
        if not isinstance(item, tuple):
            continue
        headers = email.message_from_bytes(item[1])
        subject = str(email.header.make_header(email.header.decode_header(
            headers.get("Subject", ""))))
        out.append((" ".join(subject.split()),
                    email.utils.mktime_tz(email.utils.parsedate_tz(headers["Date"]))))
    return sorted(out, key=lambda entry: entry[1], reverse=True)


def server_flags(server, subject):
    imap = server.client()
    imap.select("INBOX", readonly=True)
    _, found = imap.search("UTF-8", "SUBJECT", subject.encode())
    _, data = imap.fetch(found[0].split()[-1], "(FLAGS)")
    imap.logout()
    return data[0].decode()


@pytest.fixture(scope="module")
def window(tmp_path_factory, server, display):
    root = tmp_path_factory.mktemp("window")
    run = Window(root, display)
    # A stand-in for the benchmark's hooks that says when a page loads it.
    (run.plugin / "client" / "bench_hooks.js").write_text(
        'console.log("window: bench-hooks {}");\nexport function install() {}\n')
    opened_by_browser = fake_opener(root, "browser", ["x-scheme-handler/http",
                                                      "x-scheme-handler/https"])
    write_config(run.plugin, server.account(name="test"), server.password)
    run.start()
    run.browser_log = opened_by_browser
    yield run
    run.close()


def test_list_shows_the_synced_messages_in_date_order(window, server):
    window.wait("synced", timeout=60)
    rows = window.wait("rows", lambda d: d["total"] == 43)
    expected = inbox_by_date(server)
    assert [" ".join(s.split()) for s in rows["subjects"]] == [s for s, _ in expected]
    assert rows["subjects"][:3] == ["Your invoice", "Espresso machine \u2615", "Quarterly numbers"]
    window.screenshot("inbox-light")


def test_the_password_is_in_the_keyring_and_in_no_file(window, server):
    """The window connected with the password from its session's keyring; no
    file of the run (plug-in directory, settings, logs, the session's data)
    holds it."""
    deadline = time.monotonic() + 60
    while not any(line.startswith("window: synced ") for line in window.output):
        assert time.monotonic() < deadline, "".join(window.output[-40:])
        time.sleep(0.2)
    holding = [str(path) for path in window.root.rglob("*")
               if path.is_file() and not path.is_symlink()
               and server.password.encode() in path.read_bytes()]
    assert holding == []


def test_only_a_benchmark_loads_the_benchmark_hooks(window):
    """The window of a product's run starts without bench_hooks.js."""
    deadline = time.monotonic() + 60
    while not any(line.startswith("window: main ") for line in window.output):
        assert time.monotonic() < deadline, "".join(window.output[-40:])
        time.sleep(0.2)
    assert not [line for line in window.output if line.startswith("window: bench-hooks")]


def test_opening_a_message_shows_its_decoded_subject_and_body(window):
    window.key("j", "j", "Return")
    shown = window.wait("opened", lambda d: d["subject"].startswith("Espresso"))
    assert shown["subject"] == "Espresso machine \u2615"
    assert shown["from"] == "Zo\u00eb Caf\u00e9 <zoe@cafe.example>"
    assert shown["text"].startswith("The machine in the caf\u00e9 is broken again.\nIt needs a "
                                    "new pump.")
    assert shown["type"] == "text/plain" and shown["frame"] is None
    window.screenshot("message-light")


def test_flag_and_unread_keys_reach_the_server(window, server):
    assert "\\Flagged" not in server_flags(server, "Espresso")
    window.key("s")
    assert window.wait("flags", lambda d: d["flagged"])["seen"] is True
    assert "\\Flagged" in server_flags(server, "Espresso")
    window.key("u")
    assert window.wait("flags", lambda d: not d["seen"])["flagged"] is True
    assert "\\Seen" not in server_flags(server, "Espresso")
    # Unread again: the folder's count and the title say so.
    window.wait("unread", lambda d: d["title"].startswith("Inbox ("))


def test_html_mail_runs_no_script_and_loads_nothing_remote(window, server, site, web):
    site.requests.clear()
    window.key("k", "Return")
    shown = window.wait("opened", lambda d: d["subject"] == "Your invoice")
    assert shown["type"] == "text/html" and shown["frame"] is not None
    assert shown["remoteButton"] is not None, "the page offers no remote content"
    time.sleep(2)
    window.screenshot("html-mail-blocked-light")
    assert site.requests == []

    # A click on the mail's link goes to the default browser; the client stays.
    frame = shown["frame"]
    window.click(frame["x"] + 40, frame["y"] + 20)
    assert wait_for_file(window.browser_log), window.helper_log()
    assert window.browser_log.read_text().split() == [web + "/link"]
    assert site.requests == []

    # Asked for, the mail's remote images and styles load; its scripts still never run.
    button = shown["remoteButton"]
    window.click(button["x"] + button["width"] / 2, button["y"] + button["height"] / 2)
    window.wait("remote-loaded")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and "/remote.png" not in site.requests:
        time.sleep(0.1)
    time.sleep(1)
    assert set(site.requests) <= {"/remote.png", "/background.png"}
    assert "/remote.png" in site.requests


def test_search_and_escape(window):
    window.key("slash")
    window.type("espresso")
    found = window.wait("search", lambda d: d["query"] == "espresso")
    assert found["subjects"] == ["Espresso machine \u2615"]
    window.screenshot("search-light")
    window.key("Escape")
    assert window.wait("rows")["total"] == 43


@pytest.mark.parametrize("dropped", ["zenno:text/html,///file/mail.db", "{web}/spoof.html",
                                     "file:///etc/hostname"])
def test_a_drop_never_replaces_the_window(window, site, web, dropped):
    site.requests.clear()
    shown = len(window.output)
    # Over the list: the reading pane's body is the mail's own view, which
    # takes no drops at all.
    drag_source.drag(window.display, dropped.format(web=web), (380, 300))
    # Still the window, and still answering keys; nothing of the drop loaded.
    window.key("j")
    window.wait("key", lambda d: d["key"] == "j")
    after = "".join(window.output[shown:])
    assert "Not opened without a click" not in window.helper_log()
    assert "No native objects for a page" not in window.helper_log()
    assert site.requests == []
    if not dropped.startswith("file:"):  # WebKit may take a file as a file and go nowhere
        assert "a drop does not navigate the window" in after, after


def test_new_mail_updates_the_list_and_raises_a_notification_and_the_badge(window, server):
    window.wait("watching", timeout=30)
    imap = server.client()
    append(imap, "INBOX", b"From: Bo <bo@example.org>\r\nSubject: Fresh news\r\n"
           b"Date: %s\r\n\r\nJust now.\r\n" % email.utils.formatdate().encode())
    imap.logout()
    rows = window.wait("rows", lambda d: d["subjects"][:1] == ["Fresh news"], timeout=30)
    assert rows["total"] == 44
    window.wait("notified", lambda d: d["subject"] == "Fresh news")
    unread = window.wait("unread", lambda d: d["inbox"] > 0)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        events = window.recorded()
        notes = [e for e in events if e.get("call") == "Notify" and "Fresh news" in e.get("body", "")]
        badges = [e for e in events if e.get("signal") == "Update"]
        if notes and badges and badges[-1]["properties"].get("count") == unread["inbox"]:
            break
        # The count may change again (a message read meanwhile): the badge
        # follows the newest one.
        try:
            unread = window.wait("unread", lambda d: d["inbox"] > 0, timeout=0.2)
        except AssertionError:
            pass
    assert notes, events
    assert badges[-1]["properties"]["count"] == unread["inbox"]
    assert badges[-1]["properties"]["count-visible"] is True
    assert unread["title"] == "Inbox (%d) \u2014 Zenno" % unread["inbox"]


LOGO_COLOUR = (200, 20, 120)
CHART_COLOUR = (20, 160, 60)


def inline_images_mail(web):
    """HTML mail that shows two of its own parts by cid: (an inline logo and an
    image its sender also attached), names a part it lacks and a remote image."""
    html = """<html><body style="margin: 0">
<img src="cid:logo@x" width="60" height="30" style="position: absolute; left: 16px; top: 16px">
<div style="position: absolute; left: 16px; top: 66px; width: 120px; height: 30px;
     background: url('cid:chart%40x')"></div>
<img src="cid:missing@x" width="20" height="20" style="position: absolute; left: 16px; top: 116px">
<img src="{w}/tracker.png" width="1" height="1">
<p style="position: absolute; left: 16px; top: 146px">Our new logo, and this month's chart.</p>
</body></html>""".format(w=web)
    return mailgen.related_mail("Inline images", html, [
        {"id": "logo@x", "data": mailgen.png(60, 30, LOGO_COLOUR), "filename": "logo.png"},
        {"id": "chart@x", "data": mailgen.png(10, 10, CHART_COLOUR), "filename": "chart.png",
         "disposition": "attachment"}], date=email.utils.formatdate())


def pixel(path, x, y):
    data = subprocess.run(["convert", str(path), "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                           "rgb:-"], check=True, capture_output=True).stdout
    return tuple(data[:3])


def near(colour, wanted):
    return all(abs(a - b) <= 4 for a, b in zip(colour, wanted))


def screenshot_of_inline_images(run, frame, name):
    """A screenshot once the frame shows the logo and the chart where the mail
    puts them (the window may take a moment to paint); fails when it never does."""
    deadline = time.monotonic() + 10
    while True:
        shot = run.screenshot(name)
        logo = pixel(shot, frame["x"] + 46, frame["y"] + 31)
        chart = pixel(shot, frame["x"] + 76, frame["y"] + 81)
        if near(logo, LOGO_COLOUR) and near(chart, CHART_COLOUR):
            return shot
        assert time.monotonic() < deadline, (logo, chart)


def test_html_mail_shows_its_own_images_by_cid_and_nothing_remote(window, server, site, web):
    site.requests.clear()
    imap = server.client()
    append(imap, "INBOX", inline_images_mail(web))
    imap.logout()
    window.wait("rows", lambda d: d["subjects"][:1] == ["Inline images"], timeout=30)
    window.key(*["k"] * 4)
    window.wait("key", lambda d: d["selected"] == 0)
    window.key("Return")
    shown = window.wait("opened", lambda d: d["subject"] == "Inline images")
    assert shown["type"] == "text/html" and sorted(shown["images"]) == ["chart@x", "logo@x"]
    # One Core call for all of it, and the keyring was read at the start.
    assert (shown["calls"], shown["keyringReads"]) == (1, 0)
    # The logo is part of the body; the chart its sender also attached.
    assert [a["name"] for a in shown["attachments"]] == ["chart.png"]
    assert shown["remoteButton"] is not None
    shot = screenshot_of_inline_images(window, shown["frame"], "html-inline-images-light")
    assert not near(pixel(shot, shown["frame"]["x"] + 26, shown["frame"]["y"] + 126), LOGO_COLOUR)
    time.sleep(1)
    assert site.requests == []


def test_inline_images_in_the_dark_scheme(tmp_path, server, web):
    imap = server.client()
    imap.select("INBOX", readonly=True)
    if not imap.search(None, "SUBJECT", '"Inline images"')[1][0]:
        append(imap, "INBOX", inline_images_mail(web))
    imap.logout()
    with private_display() as display:
        run = Window(tmp_path, display, dark=True)
        write_config(run.plugin, server.account(name="dark"), server.password)
        try:
            run.start()
            rows = run.wait("rows", lambda d: "Inline images" in d["subjects"], timeout=60)
            run.key(*["j"] * (rows["subjects"].index("Inline images") + 1), "Return")
            shown = run.wait("opened", lambda d: d["subject"] == "Inline images")
            assert sorted(shown["images"]) == ["chart@x", "logo@x"]
            screenshot_of_inline_images(run, shown["frame"], "html-inline-images-dark")
        finally:
            run.close()


def test_first_run_form_attachments_and_mailto_in_dark(tmp_path, server):
    """The account form with a wrong and then the right password, a mailto link
    from the desktop, and an attachment saved and opened, in the dark scheme."""
    _, blob = fixture_messages()
    saved = tmp_path / "saved-report.bin"
    with private_display() as display:
        first_run(tmp_path, server, display, blob, saved)


def first_run(tmp_path, server, display, blob, saved):
    run = Window(tmp_path, display, dark=True, options=[
        "--save-dialog", str(saved),
        "--send", 'Zenno.OpenComposerWindow.Request:["mailto:ann@example.org?subject=Hello%20there'
                  '&cc=bob@example.org,carol@example.org&bcc=dave%40example.org&body=a+b%0D%0Ac"]'])
    opened_files = fake_opener(tmp_path, "opener", ["application/octet-stream"])
    settings = server.account(name="mine")
    write_config(run.plugin, settings)  # no password: the form asks for it
    try:
        run.start()
        assert run.wait("setup", timeout=30)["focused"] == "password"
        run.focus()
        time.sleep(1)  # the window's first frames
        run.screenshot("account-form-dark")
        run.type("wrong")
        run.key("Return")
        failed = run.wait("setup", lambda d: d["error"])
        assert failed["focused"] == "password"
        run.type(server.password)
        run.key("Return")
        run.wait("synced", timeout=60)
        rows = run.wait("rows", lambda d: "Quarterly numbers" in d["subjects"])
        compose = run.wait("compose")
        assert (compose["to"], compose["cc"], compose["subject"]) == (
            ["ann@example.org"], ["bob@example.org", "carol@example.org"], "Hello there")
        assert (compose["bcc"], compose["text"]) == (["dave@example.org"], "a+b\nc")
        run.screenshot("compose-dark")
        run.key(*["j"] * (rows["subjects"].index("Quarterly numbers") + 1), "Return")
        shown = run.wait("opened", lambda d: d["subject"] == "Quarterly numbers")
        run.screenshot("message-with-attachment-dark")
        [attachment] = shown["attachments"]
        assert attachment["size"] in ("767 bytes", "768 bytes", "769 bytes")  # from the encoded size

        save = attachment["save"]
        run.click(save["x"] + save["width"] / 2, save["y"] + save["height"] / 2)
        assert run.wait("saved")["path"] == str(saved)
        assert saved.read_bytes() == blob

        button = attachment["open"]
        run.click(button["x"] + button["width"] / 2, button["y"] + button["height"] / 2)
        written = run.wait("attachment-opened")
        assert wait_for_file(opened_files), run.helper_log()
        path = opened_files.read_text().split("\n")[0]
        assert path == written["path"] or path == "file://" + written["path"]
        private = run.plugin / "Attachments"
        assert pathlib.Path(written["path"]).parent.parent == private
        assert pathlib.Path(written["path"]).read_bytes() == blob
    finally:
        run.close()


def test_run_window_connects_to_the_demo_server_without_typing():
    """What scripts/run does with a display: the private server, the form
    filled in and sent, the inbox synced and watched."""
    with private_display() as display:
        env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        process = subprocess.Popen(
            [str(window_session.CLIENT / "run_window.sh"), str(window_session.BUILD),
             "--timeout", "90"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, start_new_session=True)
        try:
            lines = []
            for line in process.stdout:
                lines.append(line)
                if "watching INBOX" in line:
                    break
            assert lines and "watching INBOX" in lines[-1], "".join(lines)
        finally:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=30)


def test_frames_that_are_not_the_clients_own_get_no_native_objects(tmp_path):
    """A mail's frame never gets the native objects, even were its scripts to
    run: only the client's own pages (zenno:, file:) do."""
    with private_display() as display:
        run = Window(tmp_path, display, url="zenno:///file/client/frames.html")
        report = ("<script>console.log('window: frame ' + JSON.stringify({name: '%s', "
                  "native: typeof _zenno + ' ' + typeof zenno_cef}))</script>")
        (run.plugin / "client" / "frames.html").write_text(
            "<!DOCTYPE html><title>Zenno</title>%s"
            '<iframe srcdoc="%s"></iframe><iframe sandbox="allow-scripts" srcdoc="%s"></iframe>'
            '<iframe src="zenno:///file/client/own.html"></iframe>'
            % (report % "main", report % "srcdoc", report % "sandboxed"))
        (run.plugin / "client" / "own.html").write_text(report % "own")
        try:
            run.start()
            seen = {}
            for _ in range(4):
                frame = run.wait("frame", lambda d: d["name"] not in seen)
                seen[frame["name"]] = frame["native"]
        finally:
            run.close()
    assert seen == {"main": "object object", "own": "object object",
                    "srcdoc": "undefined undefined", "sandboxed": "undefined undefined"}


SANITIZED_CASES = {
    # name: (mail HTML, what must not survive in the frame's document)
    "script": ("<p>x</p><script>alert(1)</script>", ["<script"]),
    "handlers": ('<img src="cid:a" onerror="alert(1)"><body onload="x()">', ["onerror", "onload"]),
    "javascript link": ('<a href="javascript:alert(1)">x</a>', ["javascript:"]),
    "file link": ('<a href="file:///etc/passwd">x</a>', ["file:"]),
    "refresh": ('<meta http-equiv="refresh" content="0; url=http://x.example/">', ["refresh"]),
    "base": ('<base href="http://x.example/"><a href="y">y</a>', ["<base", "x.example"]),
    "embedded": ('<iframe src="http://x.example/"></iframe><object data="x"></object>'
                 '<embed src="x"><form action="http://x.example/"><input></form>',
                 ["<iframe", "<object", "<embed", "<form", "<input"]),
    "svg script": ('<svg><script>alert(1)</script><a xlink:href="javascript:x()">s</a></svg>',
                   ["<script", "javascript:"]),
}


def test_mail_html_is_stripped_of_what_could_act(tmp_path):
    """MailView's document for the frame, case by case: the policy comes first,
    nothing that runs, refreshes, embeds or rebases survives, and web links
    leave as new windows marked for the default browser."""
    cases = dict(SANITIZED_CASES, link=('<a href="https://x.example/a?b=1#c">x</a>', []))
    with private_display() as display:
        run = Window(tmp_path, display, url="zenno:///file/client/mailview-test.html")
        (run.plugin / "client" / "mailview-test.html").write_text(
            '<!DOCTYPE html><title>Zenno</title>'
            '<script type="module">'
            'import { MailView } from "zenno:///file/client/mailview.js";'
            'var cases = %s;'
            'Object.keys(cases).forEach(function (name) {'
            '  var shown = MailView.frameDocument(cases[name], false);'
            '  console.log("window: case " + JSON.stringify({name: name, html: shown.html}));'
            '});'
            'setTimeout(function () { zenno_cef.shutdown(); }, 500);</script>'
            # The cases' own "</script>" must not end the page's script.
            % json.dumps({k: v[0] for k, v in cases.items()}).replace("</", "<\\/"))
        try:
            run.start()
            shown = {}
            for _ in cases:
                case = run.wait("case", lambda d: d["name"] not in shown)
                shown[case["name"]] = case["html"]
        finally:
            run.close()
    for name, (_, forbidden) in SANITIZED_CASES.items():
        document = shown[name]
        head = document.split("<head>", 1)[1]
        assert head.startswith('<meta http-equiv="Content-Security-Policy" content="default-src '
                               "'none'"), (name, document)
        assert "script-src 'none'" in head
        for text in forbidden:
            assert text not in document.split("<style>", 1)[1], (name, text, document)
    assert ('href="https://x.example/a?b=1&amp;zennoexternal=true#c" target="_blank" '
            'rel="noopener noreferrer"') in shown["link"]


def test_a_password_the_server_refuses_brings_the_account_form(tmp_path, server, display):
    """The keyring's password for an account set up before no longer logs
    in: the Core asks for another (auth_needed) and the form shows its error."""
    run = Window(tmp_path, display)
    account = server.account(name="changed")
    connection = Connection(run.plugin)
    try:
        assert connection.call("account_set", account)["ok"]
    finally:
        connection.disconnect()
    write_config(run.plugin, account, "an old password")
    try:
        run.start()
        run.wait("main", timeout=60)
        asked = run.wait("setup", lambda d: d["error"], timeout=60)
    finally:
        run.close()
    assert "Authentication failed" in asked["error"] and asked["focused"] == "password"


def test_keyring_entries_are_per_server_and_an_old_entry_moves(tmp_path):
    """Two accounts of one user on two servers keep two passwords; the entry
    of an earlier version, under the user name alone, moves to the account
    that reads it first."""
    with private_display() as display:
        run = Window(tmp_path, display, url="zenno:///file/client/keyring-test.html")
        (run.plugin / "client" / "keyring-test.html").write_text("""<!DOCTYPE html>
<title>Zenno</title><script type="module">
import { Session } from "zenno:///file/client/session.js";
import { createStore, windowState } from "zenno:///file/client/store.js";
zenno_cef.setCredentials("ann@example.org", "old secret");
function account(host, port, security) {
  return {user: "ann@example.org", host: host, port: port, security: security};
}
var one = account("imap.one.example", 993, "tls");
var two = account("imap.two.example", 143, "starttls");
var session = new Session(createStore(windowState()));
var report = {moved: session.password(one), again: session.password(one),
              old: zenno_cef.getPassword("ann@example.org"),
              entry: zenno_cef.getPassword("ann@example.org@imap.one.example:993"),
              other: session.password(two)};
session.setPassword(two, "two secret");
session.setPassword(one, "one secret");
// A view of its own reads them from the keyring.
var fresh = new Session(createStore(windowState()));
report.both = [fresh.password(one), fresh.password(two)];
console.log("window: keyring " + JSON.stringify(report));
setTimeout(function () { zenno_cef.shutdown(); }, 200);
</script>""")
        try:
            run.start()
            report = run.wait("keyring")
        finally:
            run.close()
    assert report == {"moved": "old secret", "again": "old secret", "old": "",
                      "entry": "old secret", "other": "", "both": ["one secret", "two secret"]}
