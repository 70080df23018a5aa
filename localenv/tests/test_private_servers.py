"""The private servers end with whoever started them: however that process
ends (killed outright, terminated, interrupted), no server of it, no process
the server started and no directory of it is left."""

import os
import pathlib
import secrets
import signal
import subprocess
import textwrap

import pytest

import leftovers
import private_run
from process_tree import alive, tree, wait_gone

LOCALENV = pathlib.Path(__file__).resolve().parents[1]
SOURCE = LOCALENV.parent
PYTHON = "/usr/bin/python3"


@pytest.fixture
def run(tmp_path):
    """A run id of the test's own, for the programs it starts; whatever they
    leave is swept afterwards."""
    run_id = "t" + secrets.token_hex(5)
    env = dict(os.environ, ZENNO_RUN_ID=run_id)
    yield run_id, env
    leftovers.sweep(run_id, *leftovers.find(run_id))


def start_ready(command, env, **options):
    """Starts `command`, which prints "ready" once its server is up."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, text=True, **options)
    for line in process.stdout:
        if "ready" in line:
            return process
    process.wait()
    raise AssertionError("%s ended (%s) before it was ready" % (command, process.returncode))


STARTERS = {
    "dovecot": [PYTHON, "-c", textwrap.dedent("""\
        import time
        from dovecot import Dovecot
        Dovecot().start()
        print("ready", flush=True)
        time.sleep(120)""")],
    "xvfb": [PYTHON, "-c", textwrap.dedent("""\
        import time
        from xvfb import private_display
        with private_display():
            print("ready", flush=True)
            time.sleep(120)""")],
    "session": [str(LOCALENV / "session.sh"), "sh", "-c", "echo ready; exec sleep 120"],
}


@pytest.mark.parametrize("kind", sorted(STARTERS))
def test_a_server_ends_with_the_process_that_started_it_killed_outright(kind, run):
    """CTest kills a test that overran its grace period with SIGKILL: nothing
    it started may outlive it (Dovecot's master and its own children, the
    display, the session's bus, keyring and recorder)."""
    run_id, env = run
    process = start_ready(STARTERS[kind], env)
    started = tree(process.pid)
    assert len(started) > 1, started
    process.kill()
    process.wait()
    del started[process.pid]
    assert wait_gone(started) == {}


def test_mailserver_hands_sigterm_to_its_command_and_then_stops_the_server(run):
    run_id, env = run
    command = "trap 'echo told to stop; exit 0' TERM; echo ready; sleep 120 >/dev/null & wait"
    process = start_ready([str(SOURCE / "scripts" / "mailserver"), "--count", "5", "--",
                           "sh", "-c", command], env)
    started = tree(process.pid)
    assert any("dovecot" in private_run.command_line(pid) for pid in started), started
    process.send_signal(signal.SIGTERM)
    rest, _ = process.communicate(timeout=60)
    assert "told to stop" in rest
    assert process.returncode != 0
    # Stopped before it exited: no waiting for the server's processes here.
    del started[process.pid]
    still = alive(started)
    still = {pid: line for pid, line in still.items() if "sleep" not in line}
    assert still == {}
    assert leftovers.find(run_id)[1] == []


SUITE = textwrap.dedent("""\
    import time
    import pytest
    from dovecot import Dovecot

    @pytest.fixture
    def server():
        with Dovecot() as dovecot:
            dovecot.start()
            yield dovecot

    def test_waits(server):
        print("ready", flush=True)
        time.sleep(120)

    def test_forgets_its_server():
        Dovecot().start()
    """)


def run_suite(tmp_path, env, selection):
    (tmp_path / "test_suite.py").write_text(SUITE)
    return [PYTHON, "-m", "pytest", "-q", "-s", "-p", "no:cacheprovider", "-p", "zenno_cleanup",
            "%s::%s" % (tmp_path / "test_suite.py", selection)], env


def test_a_terminated_suite_tears_its_fixtures_down(run, tmp_path):
    """CTest's SIGTERM at a timeout: the fixture stops its server and removes
    its directory before the suite exits."""
    run_id, env = run
    command, env = run_suite(tmp_path, env, "test_waits")
    process = start_ready(command, env)
    started = tree(process.pid)
    process.send_signal(signal.SIGTERM)
    process.communicate(timeout=60)
    assert process.returncode != 0
    del started[process.pid]
    assert alive(started) == {}
    assert leftovers.find(run_id) == ({}, [])


def test_a_suite_that_leaves_a_server_running_fails_and_names_it(run, tmp_path):
    run_id, env = run
    command, env = run_suite(tmp_path, env, "test_forgets_its_server")
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    assert result.returncode == 1, result.stdout
    assert "1 passed" in result.stdout
    assert "left behind" in result.stdout and "dovecot (process group" in result.stdout
    assert "zenno-imap-%s-" % run_id in result.stdout
    # And it is stopped and removed then, not left to the next run.
    assert leftovers.find(run_id) == ({}, [])


def test_the_check_names_what_a_run_left_and_sweeps_it(run, tmp_path, capsys):
    run_id, env = run
    directory = pathlib.Path(private_run.temp_root()) / ("zenno-probe-%s-x" % run_id)
    directory.mkdir()
    server = subprocess.Popen(["sleep", "120"], env=env, start_new_session=True)
    try:
        assert leftovers.main(["--run", run_id]) == 1
        out = capsys.readouterr().out
        assert "left running: %d sleep 120" % server.pid in out
        assert "left behind: %s" % directory in out
        assert leftovers.main(["--run", run_id, "--sweep"]) == 1
        server.wait(timeout=10)
        assert not directory.exists()
        assert leftovers.main(["--run", run_id]) == 0
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
