"""scripts/run with the window open, ended as a terminal's Ctrl-C ends it
(SIGINT to its whole process group) or by SIGTERM to that group: it leaves no
server, bus, keyring or display of its own and no directory of its own."""

import os
import pathlib
import queue
import secrets
import signal
import subprocess
import threading

import pytest

import leftovers
from process_tree import alive, tree
from xvfb import display_env, private_display

SOURCE = pathlib.Path(os.environ.get("ZENNO_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD = pathlib.Path(os.environ.get("ZENNO_BUILD_DIR", SOURCE / "build"))


def lines_of(stream):
    found = queue.Queue()

    def read():
        for line in stream:
            found.put(line)
        found.put(None)

    threading.Thread(target=read, daemon=True).start()
    return found


@pytest.mark.parametrize("signal_number", [signal.SIGINT, signal.SIGTERM],
                         ids=["SIGINT", "SIGTERM"])
def test_scripts_run_ended_with_the_window_open_leaves_nothing(signal_number):
    run_id = "r" + secrets.token_hex(5)
    with private_display() as display:
        env = display_env(os.environ, display)
        env.update(ZENNO_RUN_ID=run_id, ZENNO_BUILD=str(BUILD))
        process = subprocess.Popen([str(SOURCE / "scripts" / "run"), "--window", "-j", "2"],
                                   env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True, start_new_session=True)
        try:
            lines, seen = lines_of(process.stdout), []
            while not seen or "watching INBOX" not in seen[-1]:
                seen.append(lines.get(timeout=150))
                assert seen[-1] is not None, "scripts/run ended:\n" + "".join(seen[:-1])
            # The window is open on the demo server's synced inbox.
            started = tree(process.pid)
            kinds = " ".join(alive(started).values())
            for program in ("dovecot", "dbus-daemon", "zenno-shell"):
                assert program in kinds
            os.killpg(process.pid, signal_number)
            process.wait(timeout=90)
            assert alive(started) == {}
            assert leftovers.find(run_id) == ({}, [])
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            leftovers.sweep(run_id, *leftovers.find(run_id))
