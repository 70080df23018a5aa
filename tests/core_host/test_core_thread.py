"""The core thread with Cores the tests write: what launch_main receives, the
interpreter's settings, compiled-only Cores, failing Cores and no Core."""

import os
import shutil

import pytest

# Answers every request with what the Core saw of its call and its interpreter.
PROBE_CORE = r'''
import json, os, signal, sys
import testcore

def _caught(signum):
    # Whether the process has a handler for the signal, from the kernel's view.
    with open("/proc/self/status") as f:
        mask = next(int(l.split()[1], 16) for l in f if l.startswith("SigCgt:"))
    return bool(mask & (1 << (signum - 1)))

def launch_main(*args):
    print("probe run with", args[2])
    sys.stdout.write("no line end yet")
    debug_log = os.path.join(args[1], "python-debug.log")
    with open(debug_log, encoding="utf-8") as f:
        unbuffered = f.read().endswith("no line end yet")
    facts = {
        "count": len(args),
        "types": [type(a).__name__ for a in args],
        "values": list(args[:8]),
        "signal_fd_is_socket": os.path.exists("/proc/self/fd/%d" % args[11]),
        "sys": [getattr(sys, n, None) for n in ("darwinver", "orvel_target", "orvel_arch")],
        "flags": [sys.flags.optimize, sys.flags.dont_write_bytecode, sys.flags.no_site,
                  sys.flags.ignore_environment],
        "site": "site" in sys.modules,
        "sigint_caught": _caught(signal.SIGINT),
        "home": sys.prefix,
        "first_on_path": sys.path[0],
        "file": os.path.basename(__file__),
        "unbuffered": unbuffered,
    }
    testcore.serve(args, lambda op, text, n: (b"facts", json.dumps(facts), n))
'''

# Starts the Core and reports whether the dropped callback ran, by itself,
# within 5 s.
DROPPED_WITHIN = r"""
var core = _zenno.createModule("core");
var finished = false;
function finish(dropped) {
  if (finished) return;
  finished = true;
  report("dropped", dropped);
  done();
}
report("started", core.startup(function () {}, function () { finish(true); }, "", "", false,
                                false));
later(5000, function () { finish(false); });
"""

ASK = r"""
var core = _zenno.createModule("core");
function ask(flags, next) {
  core.startup(function (op, text, n) { report("facts", JSON.parse(text)); core.disconnect(); },
               function () { next(); }, "Gr\u00fc\u00dfe \u2713", "second", flags[0], flags[1]);
  core.sendMessage("facts?", "", 1);
}
"""


def test_launch_main_gets_the_twelve_values_in_a_configured_interpreter(home):
    core = home.make_core(PROBE_CORE)
    run = home.run(ASK + r"""
ask([true, true], function () { ask([false, false], done); });
""")
    first, second = run.reported("facts")
    assert first["count"] == 12
    assert first["types"] == ["str"] * 8 + ["int"] * 4
    page_dir = os.path.dirname(os.path.join(home.root, "page.html"))
    assert first["values"][:7] == [os.path.join(core, "Code", "orvel", "startup.py"), home.plugin,
                                   "Grüße ✓", "second", "file://" + page_dir, "d", "c"]
    assert second["values"][5:7] == ["p", "n"]
    assert first["values"][7].rstrip("/").endswith(os.path.join("share", "zenno"))
    assert first["signal_fd_is_socket"]
    assert first["sys"] == ["osx", "osx", "i386"]
    assert first["flags"] == [2, 1, 1, 1]
    assert first["site"] is False
    # No SIGINT handler of the interpreter's own.
    assert first["sigint_caught"] is False
    assert first["home"] == os.path.join(core, "Python")
    assert first["first_on_path"] == os.path.join(core, "Code", "orvel")
    assert first["unbuffered"] is True
    # Only the latest run's output is kept.
    log = home.debug_log()
    assert "probe run with second" not in log
    assert log.count("probe run with") == 1 and "Grüße ✓" in log
    assert not any(name.endswith(".pyc") or name == "__pycache__"
                   for _, dirs, files in os.walk(core, followlinks=False) for name in dirs + files)


@pytest.mark.parametrize("suffix", ["c", "o"])
def test_compiled_only_startup_module_is_imported(home, suffix):
    home.make_core(PROBE_CORE, compiled=suffix)
    run = home.run(ASK + "ask([false, false], done);")
    assert run.one("facts")["file"] == "startup.py" + suffix
    assert "Found startup script: " in home.browser_log()


# Raises on its first run only (a marker file remembers), then serves pings.
FAILING_ONCE = r'''
import os, sys
import testcore

def launch_main(*args):
    marker = os.path.join(args[1], "failed-once")
    if not os.path.exists(marker):
        open(marker, "w").close()
        %s
    print("second run serves")
    testcore.serve(args, lambda op, text, n: (op, text, n))
'''


@pytest.mark.parametrize("failure, trace", [
    ("raise RuntimeError('Core failed on purpose')", "RuntimeError: Core failed on purpose"),
    # SystemExit must not end the render process.
    ("sys.exit(3)", None),
])
def test_failing_launch_main_is_logged_and_the_next_startup_works(home, failure, trace):
    home.make_core(FAILING_ONCE % failure)
    run = home.run(r"""
var core = _zenno.createModule("core");
var dropped = 0;
core.startup(function () {}, function () { dropped += 1; }, "", "", false, false);
// The core thread closes the Core's end of the socket, so sending fails.
poll(function () { return !core.sendMessage("ping", "x", 1); }, 250, function (refused) {
  report("refused", refused);
  core.disconnect();
  core.startup(function (op, text, n) { report("answer", [op, text, n]); core.disconnect(); },
               function () { dropped += 1; later(100, function () { report("dropped", dropped); done(); }); },
               "", "", false, false);
  core.sendMessage("ping", "again", 2);
});
""")
    assert run.one("refused") is True
    assert run.one("answer") == ["ping", "again", 2]
    assert run.one("dropped") == 2
    log = home.browser_log()
    assert log.count("launch_main returned NULL.") == 1
    assert log.count("Closing writesig socket.") == 2
    # Logged as a line of the method that wrote the byte.
    assert "CoreObject, sendMessage (" in next(
        entry for entry in log.splitlines() if "Error writing to signal socket." in entry)
    assert home.debug_log() == "second run serves\n"


@pytest.mark.parametrize("startup, line", [
    ("raise ImportError('broken Core')", "Unable to import startup script: "),
    ("x = 1", "Unable to find launch_main function."),
    ("launch_main = 42", "launch_main is not callable."),
])
def test_startup_module_failures(home, startup, line):
    home.make_core(startup)
    run = home.run(DROPPED_WITHIN)
    assert run.one("dropped") is True
    log = home.browser_log()
    # The core thread's lines name the unit and the thread body, run.
    for text in (line, "Closing writesig socket."):
        found = [entry for entry in log.splitlines() if text in entry]
        assert found and all("] CoreObject, run (" in entry for entry in found), (text, found)
    if "ImportError" in startup:
        assert "ImportError: broken Core" in home.debug_log()


# Tells whether its preload() ran (in the interpreter, before this run).
PRELOADING_CORE = r'''
import json, sys
import testcore

def preload():
    sys.zenno_preloaded = True

def launch_main(*args):
    testcore.serve(args, lambda op, text, n: (b"preloaded",
                                              json.dumps(getattr(sys, "zenno_preloaded", False)),
                                              n))
'''


@pytest.mark.parametrize("options, preloaded", [((), False), (("--preload-core",), True)])
def test_preload_core_gets_the_interpreter_ready_before_the_first_startup(home, options,
                                                                          preloaded):
    home.make_core(PRELOADING_CORE)
    # The page gives the preparation a head start: it races the page's startup.
    run = home.run(ASK + "later(2000, function () { ask([false, false], done); });",
                   options=options)
    assert run.one("facts") is preloaded
    assert ("Preparing the Core in " in home.browser_log()) is preloaded


def test_a_preloaded_core_that_fails_to_import_is_reported_by_the_startup(home):
    home.make_core("raise ImportError('broken Core')")
    run = home.run(DROPPED_WITHIN, options=("--preload-core",))
    assert run.one("dropped") is True
    assert "Unable to import startup script: " in home.browser_log()
    # Once: the preload keeps its own failure to itself.
    assert home.debug_log().count("ImportError: broken Core") == 1


def test_no_core_at_all_leaves_the_interpreter_untouched(home):
    home.no_cores()
    run = home.run(DROPPED_WITHIN)
    assert run.one("started") is True
    assert run.one("dropped") is True
    log = home.browser_log()
    assert "Tried to start Core thread, but there's no Core directory!" in log
    assert "Set PYTHONHOME" not in log
    assert home.debug_log() is None


@pytest.mark.parametrize("breakage", ["missing directory", "no standard library"])
def test_core_that_cannot_start_drops_the_connection(home, breakage):
    core = home.make_core("def launch_main(*args): pass\n")
    if breakage == "missing directory":
        shutil.rmtree(core)
    else:
        os.remove(os.path.join(core, "Python"))
    run = home.run(DROPPED_WITHIN)
    assert run.one("started") is True
    assert run.one("dropped") is True, "the dropped callback did not run within 5 s"


def test_core_without_a_standard_library_fails_each_startup_without_harm(home):
    core = home.make_core("def launch_main(*args): pass\n")
    os.remove(os.path.join(core, "Python"))
    os.mkdir(os.path.join(core, "Python"))
    run = home.run(r"""
var core = _zenno.createModule("core");
var results = [];
function attemptOnce(next) {
  core.startup(function () {}, function () {
    results.push(!core.sendMessage("ping", "x", 1));
    core.disconnect();
    next();
  }, "", "", false, false);
}
attemptOnce(function () { attemptOnce(function () { report("refused", results); done(); }); });
""")
    assert run.one("refused") == [True, True]
    log = home.browser_log()
    first = log.index("Unable to initialise Python: ")
    # The second start reports the first start's failure instead of retrying.
    line = log[first:log.index("\n", first)]
    assert log.count(line) == 2
