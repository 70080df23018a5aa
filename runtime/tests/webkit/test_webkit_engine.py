"""The WebKit engine in its own processes: zenno-shell under a
private Xvfb, with the engine's test extension as the render application
(`engineTest.send(name, ...)` sends a process message; messages from the
shell call `onEngineMessage`)."""

import json
import os
import pathlib
import subprocess
import time

import pytest

from png_pixels import read_png
from xvfb import private_display
from zenno_shell import home_env, plugin_dir

SHELL = os.environ["ZENNO_SHELL"]
EXTENSION = os.environ["ZENNO_TEST_EXTENSION_DIR"]
SHUTDOWN = "engineTest.send('Zenno.Shutdown.Request');"


@pytest.fixture(scope="module")
def display():
    with private_display() as value:
        yield value


def command(page, *options, timeout=20):
    return [SHELL, "--helper", EXTENSION, "--timeout", str(timeout),
            *options, str(page)]


def run(tmp_path, display, html, *options, name="page.html", timeout=20, url=None):
    page = tmp_path / name
    page.write_text(html)
    if url:
        page = url
    env = home_env(tmp_path, drop=("WAYLAND_DISPLAY",), DISPLAY=display)
    return subprocess.run(command(page, *options, timeout=timeout), env=env, capture_output=True,
                          text=True, timeout=60)


def test_console_exceptions_messages_and_shutdown(tmp_path, display):
    trace = tmp_path / "trace.jsonl"
    result = run(tmp_path, display, """<script>
console.log("log line", 1);
console.error("error line");
window.onEngineMessage = function (name, a, b) {
  console.log("got " + name + " " + JSON.stringify([a, b]));
  setTimeout(function () { null.x; }, 0);
  setTimeout(function () { %s }, 50);
};
engineTest.send("Zenno.Test.Hello", 7, "two", true, 2.5, null);
</script>""" % SHUTDOWN, "--trace", trace, "--send", 'Zenno.Test.Ping:[3, "x"]')
    assert result.returncode == 0, result
    assert result.stdout.splitlines() == ["log line 1", 'got Zenno.Test.Ping [3,"x"]']
    errors = result.stderr.splitlines()
    assert errors[0] == "error line (%s:3)" % (tmp_path / "page.html").as_uri()
    assert errors[1].startswith("Uncaught TypeError: ") and ":6)" in errors[1], errors
    sent = [json.loads(line) for line in trace.read_text().splitlines()]
    sent = [m for m in sent if not m["name"].startswith("Engine.Context")]
    assert sent == [{"name": "Zenno.Test.Hello", "args": [7, "two", True, 2.5, None]},
                    {"name": "Zenno.Shutdown.Request", "args": []}]


def client_pages(tmp_path, pages):
    """Pages of the client's folder, where the window may go from one to another."""
    folder = plugin_dir(tmp_path) / "client"
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in pages.items():
        (folder / name).write_text(text)
    return "zenno:///file/client/"


def test_each_frame_document_gets_a_context_released_when_it_goes(tmp_path, display):
    trace = tmp_path / "trace.jsonl"
    client = client_pages(tmp_path, {
        "child.html": "<script>console.log('child ' + engineTest.isMain);</script>",
        "next.html": "<script>console.log('next'); setTimeout(function () { %s }, 100);"
                     "</script>" % SHUTDOWN,
        "page.html": """<iframe src="child.html"></iframe><script>
console.log("main " + engineTest.isMain);
window.onload = function () { location.href = "next.html"; };
</script>"""})
    result = run(tmp_path, display, "", "--trace", trace, url=client + "page.html")
    assert result.returncode == 0, result
    assert sorted(result.stdout.splitlines()[:2]) == ["child false", "main true"]
    assert result.stdout.splitlines()[2:] == ["next"]
    events = [(m["name"].split(".")[1], m["args"][0].rsplit("/", 1)[-1], m["args"][1])
              for m in map(json.loads, trace.read_text().splitlines())
              if m["name"].startswith("Engine.Context") and m["args"][0].endswith(".html")]
    assert set(events[:2]) == {("ContextCreated", "page.html", True),
                               ("ContextCreated", "child.html", False)}
    # Both documents of the first page go before the next page's context comes.
    assert set(events[2:4]) == {("ContextReleased", "page.html", True),
                                ("ContextReleased", "child.html", False)}, events
    assert events[4:] == [("ContextCreated", "next.html", True)], events


def test_exit_status_for_load_failure_cancelled_start_and_timeout(tmp_path, display):
    env = home_env(tmp_path, drop=("WAYLAND_DISPLAY",), DISPLAY=display)
    missing = subprocess.run(command(tmp_path / "missing.html"), env=env, capture_output=True,
                             text=True, timeout=60)
    assert missing.returncode == 2, missing
    assert "cannot load" in missing.stderr
    # The render application's navigation rule cancels every URL naming "blocked".
    blocked = run(tmp_path, display, "<script>console.log('ran')</script>", name="blocked.html")
    assert blocked.returncode == 2 and "ran" not in blocked.stdout, blocked
    waiting = run(tmp_path, display, "<script>console.log('waiting')</script>", timeout=1)
    assert waiting.returncode == 3 and waiting.stdout == "waiting\n", waiting


def test_navigation_passes_the_render_side_rule(tmp_path, display):
    client = client_pages(tmp_path, {
        "next.html": "<script>console.log('next'); %s</script>" % SHUTDOWN,
        "blocked-child.html": "<script>console.log('child ran')</script>",
        # A child frame's navigation passes the rule too.
        "page.html": """<iframe src="blocked-child.html"></iframe><script>
console.log("first");
location.href = "blocked.html";
setTimeout(function () { console.log("still first"); location.href = "next.html"; }, 300);
</script>"""})
    result = run(tmp_path, display, "", url=client + "page.html")
    assert result.returncode == 0, result
    assert result.stdout.splitlines() == ["first", "still first", "next"]


def test_a_dead_web_process_ends_the_run_with_status_4(tmp_path, display):
    page = tmp_path / "page.html"
    page.write_text("<script>console.log('up')</script>")
    env = home_env(tmp_path, drop=("WAYLAND_DISPLAY",), DISPLAY=display)
    shell = subprocess.Popen(command(page), env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert shell.stdout.readline() == "up\n"
        children = subprocess.run(["ps", "--ppid", str(shell.pid), "-o", "pid=,comm="],
                                  capture_output=True, text=True).stdout.split("\n")
        web = [int(line.split()[0]) for line in children if "WebKitWebProces" in line]
        assert web, children
        os.kill(web[0], 9)
        out, err = shell.communicate(timeout=30)
    finally:
        shell.kill()
    assert shell.returncode == 4, (out, err)
    assert "render process" in err


def test_title_follows_the_document(tmp_path, display):
    page = tmp_path / "page.html"
    page.write_text("<title>First title</title><script>"
                    "setTimeout(function () { document.title = 'Second title'; }, 200);"
                    "</script>")
    env = home_env(tmp_path, drop=("WAYLAND_DISPLAY",), DISPLAY=display)
    shell = subprocess.Popen(command(page, timeout=10), env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        seen = set()
        for _ in range(100):
            for title in ("First title", "Second title"):
                found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title],
                                       env=dict(os.environ, DISPLAY=display),
                                       capture_output=True, text=True)
                if found.stdout.strip():
                    seen.add(title)
            if "Second title" in seen:
                break
            time.sleep(0.05)
    finally:
        shell.kill()
        shell.wait()
    assert "Second title" in seen


def test_dom_style_events_and_fetch_from_the_scheme(tmp_path, display):
    # The client's pages come from the scheme, and so does what they fetch.
    app = plugin_dir(tmp_path) / "client" / "app"
    app.mkdir(parents=True)
    (app / "data.json").write_text('{"mails": 3}')
    page = """<style>.box { width: 40px; color: rgb(1, 2, 3); }</style>
<body><script>
var list = document.createElement("ul");
for (var i = 0; i < 3; ++i) {
  var item = document.createElement("li");
  item.className = "box";
  item.textContent = "item " + i;
  list.appendChild(item);
}
document.body.appendChild(list);
var style = getComputedStyle(list.firstChild);
console.log("items " + document.querySelectorAll("li.box").length + " " + style.color +
            " " + style.width);
var clicks = [];
list.addEventListener("click", function (e) { clicks.push(e.target.textContent); });
list.children[1].dispatchEvent(new MouseEvent("click", {bubbles: true}));
console.log("clicked " + clicks.join());
fetch("zenno:///file/client/app/data.json").then(function (r) { return r.json(); })
  .then(function (data) { console.log("fetched " + data.mails); %s })
  .catch(function (e) { console.error("fetch failed " + e); %s });
</script></body>""" % (SHUTDOWN, SHUTDOWN)
    (app / "page.html").write_text(page)
    result = run(tmp_path, display, "", url="zenno:///file/client/app/page.html")
    assert result.returncode == 0, result
    assert result.stdout.splitlines() == ["items 3 rgb(1, 2, 3) 40px", "clicked item 1",
                                          "fetched 3"], result.stderr


def test_screenshot_shows_the_box_where_the_page_put_it(tmp_path, display):
    shot = tmp_path / "shot.png"
    result = run(tmp_path, display, """<body style="margin: 0; background: rgb(255, 255, 255)">
<div style="position: absolute; left: 40px; top: 30px; width: 100px; height: 60px;
            background: rgb(0, 128, 255)"></div>
<script>requestAnimationFrame(function () { setTimeout(function () { %s }, 50); });</script>
</body>""" % SHUTDOWN, "--size", "320x200", "--screenshot", shot)
    assert result.returncode == 0, result
    width, height, rows = read_png(shot)
    assert (width, height) == (320, 200)
    assert rows[60][90] == (0, 128, 255)      # inside the box
    assert rows[30][40] == (0, 128, 255)      # its top left pixel
    assert rows[29][40] == (255, 255, 255)    # just above it
    assert rows[60][140] == (255, 255, 255)   # just right of it
    assert rows[150][250] == (255, 255, 255)


def peak_while_fetching(tmp_path, display, size):
    """The UI process's peak resident KiB while a page reads a `size`-byte
    zenno: resource through a stream reader."""
    app = plugin_dir(tmp_path) / "client" / "app"
    app.mkdir(parents=True, exist_ok=True)
    with open(app / "big.bin", "wb") as f:
        f.truncate(size)
    (app / "page.html").write_text("""<script>
fetch("zenno:///file/client/app/big.bin").then(function (response) {
  var reader = response.body.getReader(), total = 0;
  function pump() {
    return reader.read().then(function (part) {
      if (part.done) {
        console.log("bytes " + total);
        setTimeout(function () { %s }, 500);
        return;
      }
      total += part.value.length;
      return pump();
    });
  }
  return pump();
}).catch(function (e) { console.log("failed " + e); });
</script>""" % SHUTDOWN)
    env = home_env(tmp_path, drop=("WAYLAND_DISPLAY",), DISPLAY=display)
    shell = subprocess.Popen(command("zenno:///file/client/app/page.html", timeout=60), env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = shell.stdout.readline()
        status = (pathlib.Path("/proc") / str(shell.pid) / "status").read_text()
        peak_kib = int(next(l for l in status.splitlines() if l.startswith("VmHWM:")).split()[1])
        out, err = shell.communicate(timeout=30)
    finally:
        shell.kill()
    assert line == "bytes %d\n" % size, (line, out, err)
    assert shell.returncode == 0, err
    return peak_kib


def test_a_large_scheme_resource_streams_without_being_held(tmp_path, display):
    small = peak_while_fetching(tmp_path, display, 1024 * 1024)
    large = peak_while_fetching(tmp_path, display, 256 * 1024 * 1024)
    # The UI process served the whole file; at no time did it hold a quarter of it.
    assert large - small < 64 * 1024, (small, large)
