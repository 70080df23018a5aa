"""Pages in zenno-shell with the real helper: the native objects in every
context, exceptions, the install round trip, and the helper's logs."""

import json
import os
import pathlib
import subprocess

import pytest
from zenno_shell import home_env as shell_env, plugin_dir, shell_command

PAGES = pathlib.Path(__file__).resolve().parent / "pages"

METHODS = "checkVersion,createModule,getMemoryInfo,getWritableDirectory,installCore"


@pytest.fixture
def home(tmp_path):
    return tmp_path


def run_page(home, page, *options, timeout=3):
    """Runs `page` until the shell's timeout; returns the finished process."""
    command = shell_command(PAGES / page, *options, timeout=timeout)
    result = subprocess.run(command, env=shell_env(home), capture_output=True, text=True,
                            timeout=60)
    # 3: the page ran until the timeout, as these pages do; anything else
    # means the helper or the page failed.
    assert result.returncode == 3, (result.returncode, result.stdout, result.stderr)
    return result


def test_every_context_of_the_start_page_has_both_objects(home):
    out = run_page(home, "objects.html").stdout.splitlines()
    mains = [line for line in out if line.startswith("main:")]
    inners = [line for line in out if line.startswith("inner:")]
    # The page reloads itself: the first load and at least one reload.
    assert len(mains) >= 2, out
    assert len(inners) >= 2, out
    assert all(line == "main: object object " + METHODS for line in mains), out
    # Another local page, in a frame of the start page, is not the client's.
    assert all(line == "inner: undefined undefined" for line in inners), out


def test_method_exceptions_reach_the_page_with_their_text(home):
    result = run_page(home, "errors.html")
    assert result.stdout.splitlines() == [
        "caught Error: No such module: mail",
        "caught Error: Incorrect component argument.",
        "memory true dir " + str(plugin_dir(home)),
        "plugin version true false",
    ]
    assert "Uncaught Error: Method does not take 1 parameters." in result.stderr


def test_install_request_and_reply(home):
    trace = home / "trace.jsonl"
    result = run_page(home, "install.html", "--trace", str(trace),
                      "--reply", "Zenno.InstallCore.Request=Zenno.InstallCore.Reply:[true]")
    assert result.stdout.splitlines() == [
        "requested true busy false",
        "installed true",
        # Still pending while its callback runs: a new request is refused.
        "again false",
    ]
    sent = [json.loads(line) for line in trace.read_text().splitlines()]
    assert sent == [{"name": "Zenno.InstallCore.Request",
                     "args": [PAGES.as_uri(), "1.2"]}]
    log = (plugin_dir(home) / "zenno-browser.log").read_text()
    assert log.count("Install requested, but one is already in progress - returning failure.") == 2


def test_browser_log_follows_the_browser_and_holds_the_units_lines(home):
    run_page(home, "errors.html")
    lines = (plugin_dir(home) / "zenno-browser.log").read_text().splitlines()
    assert lines[0].endswith("] " + "-" * 80), lines[0]
    assert "helper/src/app/appfuncs.cc, AppStartLogging (" in lines[1]
    assert lines[1].endswith("Start logging.")
    text = "\n".join(lines)
    for part in ("helper/src/objects/zenno_object.cc, createModule (",
                 "Create module: mail", "No such module: mail",
                 "helper/src/coreversion/check_version.cc, checkPluginVersion (",
                 'Checking "plugin" version - current version = 1.0.185, required version = 2'):
        assert part in text, part
    assert "AppStopLogging (" in lines[-1] and lines[-1].endswith("Stop logging."), lines[-1]


def helper_pids(shell_pid):
    """The render processes that the shell started."""
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            name, rest = (entry / "stat").read_text().rsplit(")", 1)
        except OSError:
            continue
        # WebKit's network process is a child too; its web processes are the render processes.
        if "WebKitWebProces" not in name:
            continue
        if int(rest.split()[1]) == shell_pid:
            pids.append(int(entry.name))
    return pids


def test_render_process_output_goes_to_its_log(home):
    out_log = plugin_dir(home) / "zenno-render-out.log"
    command = shell_command(PAGES / "idle.html", timeout=5)
    with subprocess.Popen(command, env=shell_env(home), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True) as shell:
        try:
            assert shell.stdout.readline() == "idle\n"
            pids = helper_pids(shell.pid)
            assert len(pids) == 1, pids
            fd = pathlib.Path("/proc") / str(pids[0]) / "fd"
            assert os.readlink(fd / "1") == str(out_log)
            assert os.readlink(fd / "2") == str(out_log)
        finally:
            shell.kill()
    assert out_log.exists()
