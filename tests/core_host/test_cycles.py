"""Long runs of the included reference Core in one render process: 1,000
startup/disconnect cycles in one page, and 1,000 loads of a page that starts
the Core and navigates on without disconnecting. After a warm-up of 50 cycles
the web process's threads (the helper's and the Core's exactly, WebKit's own
within a couple) and descriptors are back at their level at the end, and its
resident memory has grown by less than 10 MB."""

import os

import pytest

CYCLES = 1000
WARM_UP = 50
MAX_GROWTH_KB = 10 * 1024

# At a SAMPLE line the page holds still for a moment (no connection open) so
# that the test can read the render process. A cycle that gets no answer
# within 10 s ends the run, naming the cycle.
SAMPLING = r"""
function sample(name, next) {
  log("SAMPLE " + name);
  later(300, next);
}
var watchdog = null;
function watch(what) {
  if (watchdog !== null) clearTimeout(watchdog);
  watchdog = setTimeout(function () { log(what + " failed: no answer within 10 s"); done(); },
                        10000);
}
"""

STARTUP_DISCONNECT = SAMPLING + r"""
var core = _zenno.createModule("core");
var cycle = 0;
function next() {
  if (cycle == %(warm)d) return sample("warm", run);
  if (cycle == %(cycles)d) return sample("end", done);
  run();
}
function run() {
  cycle += 1;
  watch("cycle " + cycle);
  var started = core.startup(function (op, text, n) {
    core.disconnect();
    later(0, next);
  }, function () {}, "", "", false, false);
  if (!started || !core.sendMessage("ping", "", cycle)) {
    log("cycle " + cycle + " failed");
    done();
  }
}
next();
"""

LOAD_NAVIGATE = SAMPLING + r"""
var match = /[?&]n=(\d+)/.exec(location.href);
var load = match ? Number(match[1]) : 0;
function navigate() {
  location.href = location.href.replace(/\?.*$/, "") + "?n=" + (load + 1);
}
var core;
function run() {
  // Kept by the page (an object nothing refers to goes with its connection),
  // and left connected: the navigation has to end the connection.
  core = _zenno.createModule("core");
  watch("load " + load);
  var started = core.startup(function () { later(0, navigate); }, function () {}, "", "", false,
                             false);
  if (!started || !core.sendMessage("ping", "", load)) {
    log("load " + load + " failed");
    done();
  }
}
if (load == %(warm)d) sample("warm", run);
else if (load == %(cycles)d) sample("end", done);
else run();
"""


def render_process(shell_pid):
    """The shell's web process, where the helper and the Core run (its
    network process is a child too)."""
    for task in os.listdir("/proc/%d/task" % shell_pid):
        with open("/proc/%d/task/%s/children" % (shell_pid, task)) as f:
            for child in f.read().split():
                with open("/proc/%s/cmdline" % child, "rb") as cmdline:
                    if b"WebKitWebProcess" in cmdline.read():
                        return int(child)
    raise AssertionError("zenno-shell has no web process")


def measure(pid):
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f)
    names = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
            names.append(f.read().strip())
    return {
        "threads": int(fields["Threads"]),
        # The helper's threads and those the Core starts from them (a new
        # thread takes its creator's name).
        "zenno_threads": sum(name.startswith("Zenno") for name in names),
        "descriptors": len(os.listdir("/proc/%d/fd" % pid)),
        "rss_kb": int(fields["VmRSS"].split()[0]),
    }


@pytest.mark.parametrize("page", [STARTUP_DISCONNECT, LOAD_NAVIGATE],
                         ids=["startup-disconnect", "load-navigate"])
def test_thousand_cycles_leave_the_render_process_as_it_was(home, page):
    samples = {}
    run = home.run(page % {"warm": WARM_UP, "cycles": CYCLES}, timeout=300,
                   on_line=lambda line: sample_at(line, samples, home))
    assert not any("failed" in line for line in run.lines), run.stdout[-2000:]
    warm, end = samples["warm"], samples["end"]
    print("after %d cycles: %s; after %d: %s" % (WARM_UP, warm, CYCLES, end))
    assert end["zenno_threads"] == warm["zenno_threads"], (warm, end)
    # WebKit's own workers come and go, a thread or two either way, with a
    # descriptor or two of theirs; one left behind per cycle would be hundreds.
    assert end["threads"] - warm["threads"] <= 2, (warm, end)
    assert end["descriptors"] - warm["descriptors"] <= 2, (warm, end)
    assert end["rss_kb"] - warm["rss_kb"] < MAX_GROWTH_KB, (warm, end)


def sample_at(line, samples, home):
    if line.startswith("SAMPLE "):
        samples[line.split()[1]] = measure(render_process(home.shell_pid))
