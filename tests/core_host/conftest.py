"""Runs pages in zenno-shell with the real helper, each test in a home of its own.

A page prints what it observed with console.log and ends with done(), which
prints "DONE" and asks the shell to shut down. Cores are either the included
reference Core or small Cores that a test writes into its home and names in
"core.ini".
"""

import json
import os
import py_compile
import shutil
import subprocess
import time

import pytest
from zenno_shell import home_env, plugin_dir, shell_command

INCLUDED_CORE = os.environ["ZENNO_INCLUDED_CORE"]
HERE = os.path.dirname(os.path.abspath(__file__))

# Helpers every page gets before its own script.
PRELUDE = r"""
function log() { console.log(Array.prototype.join.call(arguments, " ")); }
function report(name, value) { console.log(name + " " + JSON.stringify(value)); }
function done() {
  console.log("DONE");
  try { zenno_cef.shutdown(); } catch (e) {}
}
function attempt(fn) {
  try { return {value: String(fn())}; } catch (e) { return {error: String(e.message)}; }
}
function later(ms, fn) { setTimeout(fn, ms); }
// Calls fn every 20 ms until it returns true or `tries` run out; then next(ok).
function poll(fn, tries, next) {
  if (fn()) return next(true);
  if (tries <= 0) return next(false);
  setTimeout(function () { poll(fn, tries - 1, next); }, 20);
}
"""


class Run:
    def __init__(self, returncode, stdout, stderr, home):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.lines = stdout.splitlines()
        self.home = home

    def reported(self, name):
        """Every value the page reported under `name`, in order."""
        prefix = name + " "
        return [json.loads(line[len(prefix):]) for line in self.lines if line.startswith(prefix)]

    def one(self, name):
        values = self.reported(name)
        assert len(values) == 1, (name, self.stdout, self.stderr)
        return values[0]


class Home:
    """HOME, the data directory with the plug-in directory, and the Cores."""

    def __init__(self, root):
        self.root = str(root)
        self.plugin = str(plugin_dir(self.root))
        self.resources = None  # the build's resources, with the included Core
        self.shell_pid = None  # zenno-shell of the latest run
        os.makedirs(self.plugin)

    def env(self):
        if self.resources is None:
            return home_env(self.root)
        return home_env(self.root, ZENNO_RESOURCES_DIR=self.resources)

    def no_cores(self):
        """Neither an installed nor an included Core."""
        self.resources = os.path.join(self.root, "resources")
        os.makedirs(self.resources, exist_ok=True)
        ini = os.path.join(self.plugin, "core.ini")
        if os.path.exists(ini):
            os.remove(ini)

    def make_core(self, startup, name="TestCore", compiled=None, version="9.9.1"):
        """A Core whose startup module is `startup` (source text), installed through
        core.ini. compiled "c" or "o" leaves only that compiled form of it."""
        core = os.path.join(self.root, name)
        code = os.path.join(core, "Code", "orvel")
        os.makedirs(code)
        with open(os.path.join(core, "version.txt"), "w") as f:
            f.write(version + "\n")
        os.symlink(os.path.join(INCLUDED_CORE, "Python"), os.path.join(core, "Python"))
        os.symlink(os.path.join(INCLUDED_CORE, "Code", "modules"),
                   os.path.join(core, "Code", "modules"))
        shutil.copy(os.path.join(HERE, "cores", "testcore.py"), code)
        source = os.path.join(code, "startup.py")
        with open(source, "w") as f:
            f.write(startup)
        if compiled:
            py_compile.compile(source, cfile=source + compiled, doraise=True, optimize=2)
            os.remove(source)
        self.install(core)
        return core

    def install(self, core):
        """Names `core` in core.ini, as an install does."""
        with open(os.path.join(self.plugin, "core.ini"), "w") as f:
            f.write("[install]\nlocation=%s\n" % core)

    def run(self, script, timeout=30, on_line=None, options=()):
        page = os.path.join(self.root, "page.html")
        with open(page, "w") as f:
            f.write("<script>\n" + PRELUDE + script + "\n</script>\n")
        return run_page(page, self, timeout, on_line, options)

    def browser_log(self):
        return read(os.path.join(self.plugin, "zenno-browser.log"))

    def debug_log(self):
        return read(os.path.join(self.plugin, "python-debug.log"))


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return None


def run_page(page, home, timeout, on_line=None, options=()):
    """Runs the page until it prints DONE and the shell ends (stopped if it
    lingers), or until `timeout`. on_line(line) sees each line as it comes;
    `options` go to the shell."""
    process = subprocess.Popen(shell_command(page, *options, timeout=timeout), env=home.env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    home.shell_pid = process.pid
    out = []
    for line in process.stdout:
        out.append(line)
        if on_line is not None:
            on_line(line.strip())
        if line.strip() == "DONE":
            break
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.terminate()
        process.wait(10)
    out.append(process.stdout.read())
    stderr = process.stderr.read()
    process.stdout.close()
    process.stderr.close()
    run = Run(process.returncode, "".join(out), stderr, home)
    assert "DONE" in run.lines, "page did not finish:\n%s\n%s" % (run.stdout, stderr)
    return run


@pytest.fixture
def home(tmp_path):
    return Home(tmp_path)


def wait_for(predicate, seconds=5.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()
