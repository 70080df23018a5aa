"""zenno-shell as a user meets it on the command line: its version, what it
says about a page that does not load, mailto: URLs handed to the page, and the
one client per session of --client (on the session bus this test runs on)."""
import http.server
import os
import socket
import subprocess
import threading

import pytest
from zenno_shell import home_env, plugin_dir, shell_command

VERSION = os.environ["ZENNO_VERSION"]


def no_applications(home):
    """Settings with no default applications, so that a URL the link rule sends
    out goes nowhere. The MIME database stays: without it WebKit cannot tell
    that a file: page is HTML and never shows it."""
    empty = home / "empty"
    empty.mkdir(exist_ok=True)
    if not (empty / "mime").exists():
        (empty / "mime").symlink_to("/usr/share/mime")
    return dict(XDG_DATA_DIRS=empty, XDG_CONFIG_DIRS=empty, XDG_CONFIG_HOME=empty)


def run(home, target, *options, **env):
    environment = home_env(home, **no_applications(home), **env)
    return subprocess.run(shell_command(target, *options, timeout=30), env=environment,
                          capture_output=True, text=True, timeout=60)


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class _Redirect(http.server.BaseHTTPRequestHandler):
    location = ""

    def do_GET(self):
        self.send_response(302)
        self.send_header("Location", self.location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class redirecting_site:
    """A local web site whose every page redirects to `location`."""

    def __init__(self, location):
        handler = type("Handler", (_Redirect,), {"location": location})
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def test_version():
    done = subprocess.run([os.environ["ZENNO_SHELL"], "--version"], capture_output=True,
                          text=True, timeout=30)
    assert (done.returncode, done.stdout) == (0, f"zenno-shell {VERSION}\n")


@pytest.mark.parametrize("case", ["missing file", "refused", "link rule"])
def test_load_failures_are_named(tmp_path, case):
    port = closed_port()
    if case == "missing file":
        target, expected = tmp_path / "nowhere.html", "net::ERR_FILE_NOT_FOUND (no such file)"
    elif case == "refused":
        # The start page's origin: loaded inside, and the server is not there.
        (tmp_path / "zenno.url").write_text(f"http://127.0.0.1:{port}/\n")
        target = f"http://127.0.0.1:{port}/page.html"
        expected = "net::ERR_CONNECTION_REFUSED (the server refused the connection)"
    else:
        # The start page itself sends the window to another site.
        with redirecting_site("https://www.example.org/elsewhere") as site:
            target = f"{site}/page.html"
            expected = ("https://www.example.org/elsewhere is not loaded here: the client's"
                        " link rule keeps it out of the window")
            done = run(tmp_path, target)
    if case != "link rule":
        done = run(tmp_path, target)
    assert done.returncode == 2, done.stderr
    assert expected in done.stderr
    assert "(error -" not in done.stderr


def test_mailto_arguments_reach_the_mail_listener(tmp_path):
    page = tmp_path / "mail.html"
    page.write_text("""<script>
var links = [];
zenno_cef.addSendEmailListener(function (url) {
  links.push(url);
  if (links.length == 2) { console.log(links.join(" ")); zenno_cef.shutdown(); }
});
setTimeout(function () { zenno_cef.composerReady(true); }, 50);
</script>""")
    done = run(tmp_path, page, "mailto:a@example.org", "MAILTO:b@example.org?subject=x")
    assert done.returncode == 0, done.stderr
    assert done.stdout == "mailto:a@example.org MAILTO:b@example.org?subject=x\n"


MAIL_PAGE = """<script>
var links = 0;
zenno_cef.addSendEmailListener(function (url) {
  console.log("mail link: " + url);
  if (++links == %d) zenno_cef.shutdown();
});
zenno_cef.composerReady(true);
</script>"""


@pytest.mark.skipif(not os.environ.get("DBUS_SESSION_BUS_ADDRESS"), reason="needs a session bus")
def test_client_hands_later_links_to_the_running_one(tmp_path):
    (tmp_path / "client.html").write_text(MAIL_PAGE % 2)
    (tmp_path / "zenno.url").write_text("\n  %s \r\n" % (tmp_path / "client.html").as_uri())
    env = home_env(tmp_path)
    client = [os.environ["ZENNO_SHELL"], "--helper", os.environ["ZENNO_WEB_EXTENSIONS"],
              "--timeout", "30", "--client"]
    first = subprocess.Popen(client + ["mailto:a@example.org"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        # The start page of zenno.url got the link it was started with.
        assert first.stdout.readline() == "mail link: mailto:a@example.org\n"
        # A run without --client is on its own, beside the client.
        (tmp_path / "alone.html").write_text(MAIL_PAGE % 1)
        alone = run(tmp_path, tmp_path / "alone.html", "mailto:c@example.org")
        assert (alone.returncode, alone.stdout) == (0, "mail link: mailto:c@example.org\n")
        second = subprocess.run(client + ["mailto:b@example.org"], env=env, capture_output=True,
                                text=True, timeout=30)
        assert (second.returncode, second.stdout, second.stderr) == (0, "", "")
        out, err = first.communicate(timeout=30)
    finally:
        first.kill()
    assert (first.returncode, out) == (0, "mail link: mailto:b@example.org\n"), err


@pytest.mark.parametrize("installed, start_page", [
    (False, "demo or hello page"), (True, "mail window"), (True, "zenno.url")])
def test_client_start_page(tmp_path, installed, start_page):
    """Without a URL the client opens ~/zenno.url's page, else the mail window
    once it is installed in the plug-in directory (with the Core preloaded for
    it), else the default page."""
    # A second for the preparing thread to be seen in the log.
    report = ("<script>console.log('start page ' + location.href);"
              " setTimeout(function () { zenno_cef.shutdown(); }, 1000);</script>")
    if installed:
        client = plugin_dir(tmp_path) / "client"
        client.mkdir(parents=True)
        (client / "index.html").write_text(report)
    if start_page == "zenno.url":
        (tmp_path / "own.html").write_text(report)
        (tmp_path / "zenno.url").write_text((tmp_path / "own.html").as_uri() + "\n")
    environment = home_env(tmp_path, **no_applications(tmp_path))
    # The page named last is the target; --client without one picks its own.
    command = shell_command("unused", "--client", timeout=30)[:-1]
    done = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=60)
    log = plugin_dir(tmp_path) / "zenno-browser.log"
    preloaded = log.exists() and "Preparing the Core in " in log.read_text(errors="replace")
    assert preloaded == (start_page == "mail window")
    if start_page == "mail window":
        assert done.stdout == "start page zenno:///file/client/index.html\n", done.stderr
    elif start_page == "zenno.url":
        assert done.stdout == "start page %s\n" % (tmp_path / "own.html").as_uri(), done.stderr
    else:
        assert "start page zenno:" not in done.stdout
