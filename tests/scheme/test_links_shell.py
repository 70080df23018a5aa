"""Links that leave the client: zenno-shell with the real helper, and a
recording launcher as the desktop's default browser. Only a person's click
on a link opens the desktop's browser; a page, or a mail's frame, that
navigates by itself starts nothing outside."""

import http.server
import threading
import time

import drag_source
import pytest


def finished(process):
    process.terminate()
    return process.communicate(timeout=30)


# A link over the whole window, so that a click anywhere is a click on it.
LINK_PAGE = """<!DOCTYPE html>
<style>a { position: fixed; inset: 0; display: block; }</style>
<a id="link" href="%s" %s>out</a>
<script>
addEventListener("load", function () {
  setTimeout(function () { console.log("ready " + location.href); }, 300);
});
</script>"""


def test_navigations_a_page_starts_by_itself_open_nothing_outside(desktop):
    url = desktop.page("nav.html", """<script>
console.log("start " + location.href);
location.href = "https://www.example.org/path?q=1";
setTimeout(function () { location.href = "mailto:someone@example.org?zennoexternal=true"; }, 100);
// A click nobody made.
setTimeout(function () {
  var a = document.createElement("a");
  a.href = "https://www.example.org/scripted";
  document.documentElement.appendChild(a);
  if (a.click) a.click();
}, 200);
setTimeout(function () { console.log("still " + location.href); }, 700);
</script>
<iframe src="https://www.example.org/framed"></iframe>""")
    # One document the whole time, and nothing handed to the desktop.
    assert desktop.run_lines(url, timeout=2) == ["start " + url, "still " + url]
    assert desktop.launched(1, wait=1.0) == []
    log = desktop.browser_log()
    assert "Not opened without a click: https://www.example.org/path?q=1" in log
    assert "Not opened without a click: mailto:someone@example.org?zennoexternal=true" in log


@pytest.mark.parametrize("target", ["", 'target="_blank" rel="noopener"'])
def test_a_click_on_a_link_opens_it_outside_and_the_page_stays(desktop, target):
    url = desktop.page("link.html", LINK_PAGE % ("https://www.example.org/clicked?q=1", target))
    process = desktop.start(url)
    desktop.wait_line("ready " + url)
    desktop.click(200, 150)
    assert desktop.launched(1) == ["https://www.example.org/clicked?q=1"]
    finished(process)
    assert desktop.lines == ["ready " + url]


def test_without_a_default_browser_a_click_is_logged_and_the_page_stays(desktop):
    desktop.forget_browser()
    url = desktop.page("link.html", LINK_PAGE % ("https://www.example.org/nowhere", ""))
    process = desktop.start(url)
    desktop.wait_line("ready " + url)
    desktop.click(200, 150)
    deadline = time.monotonic() + 10
    message = "Unable to open URL in external browser: https://www.example.org/nowhere, error 15"
    while message not in desktop.browser_log():
        assert time.monotonic() < deadline, desktop.browser_log()
        time.sleep(0.05)
    finished(process)
    # GIO's code for "no application for this scheme" is G_IO_ERROR_NOT_SUPPORTED.
    assert desktop.lines == ["ready " + url]
    assert desktop.launched(1, wait=0.5) == []


class Site(http.server.BaseHTTPRequestHandler):
    """A start page whose link, and whose own script, redirect out of the client."""
    requests = []
    script = False  # whether the start page goes to the link by itself

    def do_GET(self):
        Site.requests.append(self.path)
        if self.path == "/":
            if Site.script:
                body = b'<script>console.log("ready " + location.href);' \
                       b' location.href = "/go";</script>'
            else:
                body = (LINK_PAGE % ("/go", "")).encode()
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
    Site.script = False
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}"
    server.shutdown()
    server.server_close()


# The site's root is the start page: its own links stay inside.
def test_a_scripts_redirect_out_of_the_client_is_cancelled_and_opens_nothing(desktop, site):
    Site.script = True
    assert desktop.run_lines(f"{site}/", timeout=3) == [f"ready {site}/"]
    assert Site.requests == ["/", "/go"]
    assert desktop.launched(1, wait=1.0) == []
    assert "Not opened without a click: https://www.example.org/redirected" in desktop.browser_log()


def test_a_clicked_links_redirect_out_of_the_client_opens_outside(desktop, site):
    process = desktop.start(f"{site}/")
    desktop.wait_line(f"ready {site}/")
    desktop.click(200, 150)
    assert desktop.launched(1) == ["https://www.example.org/redirected"]
    finished(process)
    assert desktop.lines == [f"ready {site}/"]
    assert Site.requests == ["/", "/go"]


# -- drops ----------------------------------------------------------------------

DROP_PAGE = """<!DOCTYPE html>
<style>html, body { margin: 0; width: 100%%; height: 100%%; }</style>
<script>
console.log("page " + location.href + " " + typeof zenno_cef);
%s
</script>"""

TAKES_DROPS = """
document.addEventListener("dragover", function (e) { e.preventDefault(); });
document.addEventListener("drop", function (e) {
  e.preventDefault();
  console.log("dropped " + e.dataTransfer.getData("text/uri-list").trim());
});"""


def drag(desktop, uri):
    """Drags `uri` from a GTK drag source onto the window and lets go."""
    drag_source.drag(desktop.env()["DISPLAY"], uri, (250, 200))


def local_page(desktop, name, text):
    path = desktop.root / name
    path.write_text(text)
    return path.as_uri()


@pytest.mark.parametrize("kind", ["zenno", "file", "http"])
def test_a_drop_does_not_replace_the_window(desktop, site, kind):
    (desktop.plugin / "mail.db").write_text("<script>console.log('store ran')</script>")
    dropped = {
        "zenno": "zenno:text/html,///file/mail.db",
        "file": local_page(desktop, "invoice.html",
                           "<script>console.log('page ' + location.href + ' ' +"
                           " typeof zenno_cef)</script>"),
        "http": f"{site}/spoof.html",
    }[kind]
    url = desktop.page("drop.html", DROP_PAGE % "")
    process = desktop.start(url)
    desktop.wait_line(f"page {url} object")
    drag(desktop, dropped)
    time.sleep(1)
    _, err = finished(process)
    # The window's page the whole time: nothing else loaded, ran or opened.
    assert desktop.lines == [f"page {url} object"]
    # WebKit takes a dropped file: URL as a file now and then, and goes
    # nowhere then; a dropped link it always tries to follow.
    if kind != "file":
        assert "a drop does not navigate the window" in err, err
    assert Site.requests == []
    assert desktop.launched(1, wait=0.5) == []


def test_a_page_that_takes_drops_gets_them(desktop, site):
    url = desktop.page("drop.html", DROP_PAGE % TAKES_DROPS)
    process = desktop.start(url)
    desktop.wait_line(f"page {url} object")
    drag(desktop, f"{site}/spoof.html")
    desktop.wait_line(f"dropped {site}/spoof.html")
    _, err = finished(process)
    assert desktop.lines == [f"page {url} object", f"dropped {site}/spoof.html"]
    assert "a drop does not navigate" not in err


# -- frames and the main frame --------------------------------------------------

def test_a_frame_that_navigates_itself_or_follows_links_no_one_clicked_opens_nothing(desktop):
    # Frames as the mail's is made (sandboxed, popups allowed), one of them
    # given scripts as a mail that slipped through would have them.
    refresh = '<meta http-equiv="refresh" content="0;url=https://www.example.org/refreshed">'
    clicks = ('<a id="a" target="_blank" href="https://www.example.org/popup">x</a>'
              '<a id="b" href="https://www.example.org/self">y</a>'
              '<script>a.click(); setTimeout(function () { b.click(); }, 100);</script>')
    url = desktop.page("frames.html", """<!DOCTYPE html>
<iframe sandbox="allow-popups" srcdoc='%s'></iframe>
<iframe sandbox="allow-popups allow-scripts" srcdoc='%s'></iframe>
<iframe sandbox="allow-popups" srcdoc='<iframe src="https://www.example.org/nested"></iframe>'></iframe>
<script>setTimeout(function () { console.log("still " + location.href); }, 1500);</script>
""" % (refresh, clicks))
    assert desktop.run_lines(url, timeout=3) == ["still " + url]
    # WebKit lets no popup open without a click, and the refresh may be held
    # back too; what reaches the rule goes nowhere.
    assert desktop.launched(1, wait=1.0) == []
    log = desktop.browser_log()
    for where in ("self", "nested"):
        assert f"Not opened without a click: https://www.example.org/{where}" in log, log


def test_the_main_frame_goes_to_no_page_that_is_not_the_clients(desktop):
    desktop.page("other.html", "<script>console.log('other ' + typeof zenno_cef)</script>")
    served = desktop.plugin / "served" / "page.html"
    served.parent.mkdir()
    served.write_text("<script>console.log('served ' + typeof zenno_cef)</script>")
    url = desktop.page("start.html", """<!DOCTYPE html>
<script>
console.log("start " + typeof zenno_cef);
if (!sessionStorage.getItem("went")) {
  sessionStorage.setItem("went", "1");
  // A frame may show what the scheme serves, without the native objects.
  var frame = document.createElement("iframe");
  frame.src = "zenno:///file/served/page.html";
  document.documentElement.appendChild(frame);
  // The main frame may not go there, and may go to another client page.
  setTimeout(function () { location.href = "zenno:///file/served/page.html"; }, 500);
  setTimeout(function () { location.href = "other.html"; }, 1500);
}
</script>""")
    lines = desktop.run_lines(url, timeout=4)
    assert lines == ["start object", "served undefined", "other object"], lines
