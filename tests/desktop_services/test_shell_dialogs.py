"""Dialog requests that the command line does not answer: zenno-shell shows a
GTK file chooser on its display (a private Xvfb here), and the choice or the
cancel goes back to the page."""

import json
import os
import pathlib
import shutil
import subprocess
import time
import urllib.parse

import pytest
from recording_apps import install_recorder, recorded
from xvfb import private_display
from zenno_shell import home_env, shell_command

HERE = pathlib.Path(__file__).resolve().parent

pytestmark = pytest.mark.skipif(not (shutil.which("Xvfb") and shutil.which("xdotool")),
                                reason="needs Xvfb and xdotool")


@pytest.fixture
def display():
    with private_display() as name:
        yield name


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=20).stdout.strip()


def visible(display, title):
    """The ids of the visible windows titled `title`. A search without --sync,
    so that the caller's deadline governs."""
    return xdotool(display, "search", "--onlyvisible", "--name", title).splitlines()


def wait_until(condition, seconds):
    """condition()'s first true answer within `seconds`, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.2)
    return None


def answer(display, title, *keys, text=None):
    """Waits for the dialog titled `title`, types into it and waits for it to
    close. On a busy machine GTK may not yet have put the focus where the keys
    go, and the dialog stays open: it is answered again."""
    windows = wait_until(lambda: visible(display, title), 30)
    assert windows, "no window titled %r appeared" % title
    window = windows[0]
    for _ in range(3):
        time.sleep(0.4)  # let GTK finish mapping its widgets
        xdotool(display, "windowfocus", "--sync", window)
        if text is not None:
            if title != "^Save$":
                xdotool(display, "key", "ctrl+l")
            xdotool(display, "key", "ctrl+a")
            xdotool(display, "type", "--delay", "10", text)
            time.sleep(0.3)
        for key in keys:
            xdotool(display, "key", key)
        if wait_until(lambda: window not in visible(display, title), 8):
            return
    raise AssertionError("the window titled %r did not take the answer" % title)


def start_shell(tmp_path, display, page, fragment="", cwd=None):
    # GTK keeps the chooser's settings in memory, not in the user's dconf.
    env = home_env(tmp_path, drop=("WAYLAND_DISPLAY",), DISPLAY=display,
                   XDG_CONFIG_HOME=tmp_path / "config", GSETTINGS_BACKEND="memory")
    url = (HERE / "pages" / page).as_uri() + fragment
    # The client's start page: the one page that gets the native objects.
    (tmp_path / "zenno.url").write_text(url + "\n")
    return subprocess.Popen(shell_command(url, "--trace", tmp_path / "trace.jsonl", timeout=30),
                            cwd=cwd,
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def test_open_and_save_through_the_file_chooser(tmp_path, display):
    picked = tmp_path / "picked file.txt"
    picked.write_text("x")
    target = tmp_path / "saved.eml"
    shell = start_shell(tmp_path, display, "dialogs.html")
    try:
        answer(display, "Attach a file", "Return", text=str(picked))
        answer(display, "^Save$", "Return", text=str(target))
        out, err = shell.communicate(timeout=30)
    finally:
        shell.kill()
    assert shell.returncode == 0, (out, err)
    assert out.splitlines() == ['opened ' + json.dumps([str(picked)]),
                                'saved ' + json.dumps(str(target))]
    sent = [json.loads(line) for line in (tmp_path / "trace.jsonl").read_text().splitlines()]
    assert [(m["name"], m["args"]) for m in sent] == [
        ("Zenno.Dialog.Open.Request", ["Attach a file"]),
        ("Zenno.Dialog.Save.Request", [True, "note.eml", ""]),
        ("Zenno.Shutdown.Request", []),
    ]


def test_cancelled_dialogs_answer_null(tmp_path, display):
    shell = start_shell(tmp_path, display, "dialogs.html")
    try:
        answer(display, "Attach a file", "Escape")
        answer(display, "^Save$", "Escape")
        out, err = shell.communicate(timeout=30)
    finally:
        shell.kill()
    assert shell.returncode == 0, (out, err)
    assert out.splitlines() == ["opened null", "saved null"]


def test_save_suggests_a_safe_name_in_downloads_or_the_pages_folder(tmp_path, display):
    downloads = tmp_path / "Downloads"
    downloads.mkdir()
    chosen = tmp_path / "chosen folder"
    chosen.mkdir()
    # The working directory is never where a dialog starts.
    work = tmp_path / "work"
    work.mkdir()
    shell = start_shell(tmp_path, display, "save_names.html",
                        fragment="#" + urllib.parse.quote(str(chosen)), cwd=work)
    try:
        answer(display, "^Save$", "Return")
        answer(display, "^Save$", "Return")
        out, err = shell.communicate(timeout=30)
    finally:
        shell.kill()
    assert shell.returncode == 0, (out, err)
    assert out.splitlines() == ["first " + json.dumps(str(downloads / "invfdp.desktop")),
                                "second " + json.dumps(str(chosen / "report.pdf"))]


@pytest.mark.parametrize("key, outcome, launched", [
    ("alt+o", "opened: the user agreed", True),
    ("Return", "not opened: the user declined", False),  # Cancel is the default
    ("Escape", "not opened: the user declined", False),
])
def test_a_file_that_may_run_opens_only_when_the_user_agrees(tmp_path, display, key, outcome,
                                                             launched):
    record = install_recorder(tmp_path, ["application/x-shellscript"])
    docs = tmp_path / "data" / "Orvel" / "Plugin" / "docs"
    docs.mkdir(parents=True)
    (docs / "install.sh").write_text("#!/bin/sh\ntrue\n")

    env = home_env(tmp_path, drop=("WAYLAND_DISPLAY",), DISPLAY=display,
                   XDG_CONFIG_HOME=tmp_path / "config", GSETTINGS_BACKEND="memory")
    url = (HERE / "pages" / "open_risky.html").as_uri()
    (tmp_path / "zenno.url").write_text(url + "\n")
    shell = subprocess.Popen(shell_command(url, timeout=30), env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        answer(display, "^Open File$", key)
        # The page stays open; the shell says what became of the file.
        line = shell.stderr.readline()
        assert shell.stdout.readline() == "open true\n"
    finally:
        shell.kill()
        shell.communicate()
    assert line == "zenno-shell: %s %s\n" % (docs / "install.sh", outcome)
    if launched:
        assert recorded(record, 1) == [str(docs / "install.sh")]
    else:
        assert not record.exists()
