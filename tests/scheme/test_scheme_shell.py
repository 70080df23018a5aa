"""zenno: pages and their scripts served from the plug-in directory's served
folders (and nothing else of it), and navigations that leave the client:
zenno-shell with the real helper, and a recording launcher as the desktop's
default browser."""

import http.server
import subprocess
import threading
import time

import pytest
from zenno_shell import engine, home_env, plugin_dir, shell_command


class Desktop:
    """A home whose desktop opens http, https and mailto URLs with a recorder
    that appends each URL it is given to a file."""

    def __init__(self, root):
        self.root = root
        self.plugin = plugin_dir(root)
        self.plugin.mkdir(parents=True)
        self.launched_file = root / "launched.txt"
        recorder = root / "record-url"
        recorder.write_text('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.launched_file)
        recorder.chmod(0o755)
        applications = root / "data" / "applications"
        applications.mkdir(parents=True)
        (applications / "zenno-recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
            f"Exec={recorder} %u\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n")
        (root / "config").mkdir()
        (root / "config" / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(
                f"x-scheme-handler/{scheme}=zenno-recorder.desktop\n"
                for scheme in ("http", "https", "mailto")))
        # No system-wide applications: nothing but the recorder can be chosen.
        (root / "system").mkdir()

    def env(self):
        return home_env(self.root, drop=("XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS"),
                        XDG_CONFIG_HOME=self.root / "config", XDG_DATA_DIRS=self.root / "system")

    def write(self, name, text):
        path = self.plugin / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def run(self, url, timeout=1.5):
        return subprocess.run(shell_command(url, timeout=timeout), env=self.env(), capture_output=True, text=True,
                              timeout=60)

    def launched(self, expected_count, wait=10.0):
        """The URLs the recorder received, once it has `expected_count` (the
        launcher runs apart from the helper and may still be starting)."""
        deadline = time.monotonic() + wait
        while True:
            lines = (self.launched_file.read_text().splitlines()
                     if self.launched_file.exists() else [])
            if len(lines) >= expected_count or time.monotonic() > deadline:
                return lines
            time.sleep(0.05)

    def browser_log(self):
        return (self.plugin / "zenno-browser.log").read_text()


@pytest.fixture
def desktop(tmp_path):
    return Desktop(tmp_path)


def ran_until_timeout(result):
    # 3: the page ran until the shell's timeout; anything else is a failure.
    assert result.returncode == 3, (result.returncode, result.stdout, result.stderr)
    return result


def test_page_and_its_scripts_come_from_the_clients_folder(desktop):
    desktop.write("client/app/page.html", """<!DOCTYPE html>
<script>console.log("inline " + location.href);</script>
<script src="lib/first.js"></script>
<script src="zenno:///file/client/app/my%20lib.js"></script>
<script src="zenno:///file/client/app/%2e%2e/secret.js"></script>
<script src="zenno:///file/client/app/missing.js"></script>
<script>console.log("last");</script>
""")
    desktop.write("client/app/lib/first.js", 'console.log("first");')
    desktop.write("client/app/my lib.js", 'console.log("encoded name");')
    desktop.write("client/secret.js", 'console.log("outside the page folder");')
    result = ran_until_timeout(desktop.run("zenno:///file/client/app/page.html"))
    if engine() == "webkit":
        # WebKit resolves the dot segments before asking for the URL: the
        # request is for zenno:///file/client/secret.js, a file of the client.
        assert result.stdout.splitlines() == [
            "inline zenno:///file/client/app/page.html", "first", "encoded name",
            "outside the page folder", "last"]
        assert "zenno:///file/client/app/missing.js" in result.stderr
        return
    assert result.stdout.splitlines() == [
        "inline zenno:///file/client/app/page.html", "first", "encoded name", "last"]
    # Refused requests fail their loads and run nothing.
    assert "Failed to load script: zenno:///file/client/app/%2e%2e/secret.js" in result.stderr
    assert "Failed to load script: zenno:///file/client/app/missing.js" in result.stderr


def test_a_page_gets_nothing_of_the_store_logs_settings_or_attachments(desktop):
    """A script stored in a mail (its subject in the store's journal, an
    attachment) never runs, as a script or as a page, whatever type the URL
    asks for. Each file runs both as a script and as a document."""
    stored = '/*<script>console.log("ran " + location.href);</script>*/ console.log("ran as script");'
    for name in ("mail.db", "mail.db-wal", "zenno-browser.log", "attachments/1/x.html",
                 "client/data/config.js"):
        desktop.write(name, stored)
    desktop.write("client/page.html", """<!DOCTYPE html>
<script src="zenno:text/javascript,///file/mail.db-wal"></script>
<script src="zenno:///file/mail.db"></script>
<script src="zenno:///file/zenno-browser.log"></script>
<script src="zenno:///file/client/data/config.js"></script>
<iframe src="zenno:text/html,///file/mail.db-wal"></iframe>
<iframe src="zenno:text/html,///file/attachments/1/x.html"></iframe>
<iframe src="zenno:///file/attachments/1/x.html"></iframe>
<script>setTimeout(function () { console.log("page done"); }, 600);</script>
""")
    result = ran_until_timeout(desktop.run("zenno:///file/client/page.html"))
    assert result.stdout.splitlines() == ["page done"]
    for url in ("zenno:text/html,///file/mail.db-wal", "zenno:///file/attachments/1/x.html"):
        result = desktop.run(url)
        assert (result.returncode, result.stdout) == (2, ""), (url, result.stderr)


@pytest.mark.parametrize("url", [
    "zenno:///file/../Plugin/client/index.html",
    "zenno:///file/%2e%2e/Plugin/client/index.html",
    "zenno:///files/client/index.html",
    "zenno:///file/client/index.html%00.png",
    "zenno:///file/client/",
    "zenno:///file/index.html",
])
def test_refused_url_fails_the_load(desktop, url):
    desktop.write("client/index.html", '<script>console.log("served");</script>')
    desktop.write("index.html", '<script>console.log("served");</script>')
    result = desktop.run(url)
    assert result.returncode == 2, (result.stdout, result.stderr)
    assert result.stdout == ""
    assert f"cannot load {url}" in result.stderr


def test_external_link_opens_outside_and_the_page_stays(desktop):
    desktop.write("client/nav.html", """<script>
console.log("start " + location.href);
location.href = "https://www.example.org/path?q=1";
setTimeout(function () {
  // Marked external, but no web or mail URL: refused, not launched.
  location.href = "file:///etc/hostname?zennoexternal=true";
}, 100);
setTimeout(function () { location.href = "mailto:someone@example.org?zennoexternal=true"; }, 200);
setTimeout(function () { console.log("still " + location.href); }, 700);
</script>""")
    result = ran_until_timeout(desktop.run("zenno:///file/client/nav.html"))
    # One document the whole time: neither a new load nor a failed one.
    assert result.stdout.splitlines() == [
        "start zenno:///file/client/nav.html", "still zenno:///file/client/nav.html"]
    assert desktop.launched(2) == [
        "https://www.example.org/path?q=1", "mailto:someone@example.org?zennoexternal=true"]
    if engine() == "webkit":
        return  # WebKit refuses a zenno: page's navigation to file: before any rule is asked
    assert ("open_in_browser (" in desktop.browser_log()
            and "Unable to open URL in external browser: file:///etc/hostname?zennoexternal=true,"
                " error -1" in desktop.browser_log())


def test_without_a_default_browser_the_failure_is_logged_and_the_page_stays(desktop):
    (desktop.root / "config" / "mimeapps.list").unlink()
    (desktop.root / "data" / "applications" / "zenno-recorder.desktop").unlink()
    desktop.write("client/nav.html", """<script>
location.href = "https://www.example.org/nowhere";
setTimeout(function () { console.log("still " + location.href); }, 500);
</script>""")
    result = ran_until_timeout(desktop.run("zenno:///file/client/nav.html"))
    assert result.stdout.splitlines() == ["still zenno:///file/client/nav.html"]
    # GIO's code for "no application for this scheme": G_IO_ERROR_NOT_SUPPORTED.
    assert ("Unable to open URL in external browser: https://www.example.org/nowhere, error 15"
            in desktop.browser_log())
    assert desktop.launched(1, wait=0.5) == []


class Site(http.server.BaseHTTPRequestHandler):
    """A start page that follows a link which redirects out of the client."""
    requests = []

    def do_GET(self):
        Site.requests.append(self.path)
        if self.path == "/start.html":
            body = b"""<script>
console.log("at " + location.href);
location.href = "/go";
setTimeout(function () { console.log("still " + location.href); }, 700);
</script>"""
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path == "/go":
            self.send_response(302)
            self.send_header("Location", "https://www.example.org/redirected")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


@pytest.fixture
def site():
    Site.requests = []
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}"
    server.shutdown()
    server.server_close()


def test_redirect_out_of_the_client_is_cancelled_at_the_redirect(desktop, site):
    # The local site is the start page, so its own links stay inside.
    (desktop.root / "zenno.url").write_text(f"\n  {site}/\r\n")
    result = ran_until_timeout(desktop.run(f"{site}/start.html"))
    assert result.stdout.splitlines() == [f"at {site}/start.html", f"still {site}/start.html"]
    assert desktop.launched(1) == ["https://www.example.org/redirected"]
    assert Site.requests == ["/start.html", "/go"]
