"""What one run (a whole scripts/test, a scripts/run, a benchmark) starts in
private, kept so that nothing of it outlives the run unnoticed.

The run's id is ZENNO_RUN_ID; scripts/test sets it for every test, and a
process without one makes one and hands it on through its environment.

- Directories: `make_dir(kind)` makes <tmp>/zenno-<kind>-<run>-XXXXXXXX.
- Servers: `Server(kind, process)` records a server that runs in a process
  group of its own (start_new_session) in the run's record folder
  <tmp>/zenno-run-<run>/, one file per server: its process group, start time
  and command line. `stop()` ends the group and waits until every member is
  gone, or raises `StillRunning` naming what is left; the record goes with it.
- `dies_with_parent()`: a command prefix that makes the program get SIGKILL
  (or another signal) when the thread that started it ends, so a server outlives no test process, even
  one killed outright (a server must then be started from a thread that lives
  as long as it should).

What this process made and has not removed or stopped by the time it exits is
stopped and removed then (atexit); `exit_on_termination()` turns SIGTERM and
SIGHUP into an exception so that a terminated process gets there as well.
`leftovers.py` finds what a whole run left behind."""

import atexit
import json
import os
import re
import secrets
import shutil
import signal
import subprocess
import tempfile
import time

RUN_ID_VARIABLE = "ZENNO_RUN_ID"

_made_dirs = []
_live_servers = []
# What is meant to last as long as this process (made once, used by every
# test in it), which still_here() leaves out.
_for_process = set()


class StillRunning(RuntimeError):
    """A server whose processes did not end."""


def run_id():
    """This run's id (letters and digits), made and put into the environment
    when there is none yet."""
    value = os.environ.get(RUN_ID_VARIABLE, "")
    if not re.fullmatch(r"[A-Za-z0-9]{1,40}", value):
        value = time.strftime("%H%M%S") + secrets.token_hex(3)
        os.environ[RUN_ID_VARIABLE] = value
    return value


def dies_with_parent(signal_name="KILL"):
    return ["setpriv", "--pdeathsig", signal_name, "--"]


def temp_root():
    return tempfile.gettempdir()


def dir_prefix(kind, run=None):
    return "zenno-%s-%s-" % (kind, run or run_id())


def make_dir(kind, for_process=False):
    """A new private directory of this run; removed at this process's exit at
    the latest, and meant to be removed before then unless `for_process`."""
    path = tempfile.mkdtemp(prefix=dir_prefix(kind))
    _made_dirs.append(path)
    if for_process:
        _for_process.add(path)
    return path


def remove_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    if path in _made_dirs:
        _made_dirs.remove(path)


def records_dir(run=None):
    return os.path.join(temp_root(), "zenno-run-%s" % (run or run_id()))


def start_ticks(pid):
    """When the process started (clock ticks since boot), which tells a
    process from a later one that got its number; None when it is gone or a
    zombie."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return None if fields[0] in ("Z", "X") else int(fields[19])


def group_members(pgid):
    """The live (not zombie) processes of process group `pgid`."""
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid and fields[0] not in ("Z", "X"):
            members.append(int(name))
    return members


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as handle:
            return handle.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return ""


def end_group(pgid, first=signal.SIGKILL, timeout=10.0):
    """Sends `first` to the group (SIGKILL after half the timeout if it was
    another) and waits until no member is left. Returns the members still
    there at the end (empty when all are gone)."""
    deadline = time.monotonic() + timeout
    escalate_at = time.monotonic() + timeout / 2
    number = first
    while True:
        try:
            os.killpg(pgid, number)
        except ProcessLookupError:
            return []
        except PermissionError:
            pass
        left = group_members(pgid)
        if not left or time.monotonic() > deadline:
            return left
        if time.monotonic() > escalate_at:
            number = signal.SIGKILL
        time.sleep(0.02)


class Server:
    """A running server of this run: `process` (a subprocess.Popen) leads a
    process group of its own."""

    def __init__(self, kind, process, directory=None, for_process=False):
        self.kind = kind
        self.process = process
        self.pgid = process.pid
        folder = records_dir()
        self.record = os.path.join(folder, "%s-%d" % (kind, process.pid))
        entry = json.dumps({"kind": kind, "pid": process.pid, "pgid": self.pgid,
                            "started": start_ticks(process.pid), "directory": directory,
                            "command": command_line(process.pid)})
        _live_servers.append(self)
        if for_process:
            _for_process.add(self)
        # Another process of the run removes the folder when its last record goes.
        for _ in range(100):
            os.makedirs(folder, exist_ok=True)
            try:
                with open(self.record, "w") as handle:
                    handle.write(entry)
                break
            except FileNotFoundError:
                continue

    def describe(self):
        return "%s (process group %d: %s)" % (self.kind, self.pgid, self.process.args)

    def stop(self, first=signal.SIGKILL, timeout=10.0):
        """Ends every process of the server; raises StillRunning when some did
        not end within `timeout` seconds."""
        left = end_group(self.pgid, first, timeout)
        try:
            # Reaps the leader, which end_group cannot tell from a zombie.
            self.process.wait(timeout=1)
        except subprocess.TimeoutExpired:
            pass
        if left:
            raise StillRunning("%s did not stop: %s" % (self.describe(), ", ".join(
                "%d %s" % (pid, command_line(pid)) for pid in left)))
        if self in _live_servers:
            _live_servers.remove(self)
        try:
            os.unlink(self.record)
            os.rmdir(os.path.dirname(self.record))
        except OSError:
            pass


def still_here():
    """What this process started, not for its whole life, and has not stopped
    or removed: descriptions."""
    return ([server.describe() for server in _live_servers if server not in _for_process]
            + [path for path in _made_dirs if path not in _for_process])


def release_all():
    """Stops this process's servers and removes its directories."""
    for server in list(reversed(_live_servers)):
        try:
            server.stop()
        except StillRunning:
            pass
    for path in list(reversed(_made_dirs)):
        remove_dir(path)


atexit.register(release_all)


def exit_on_termination(exception=SystemExit):
    """SIGTERM and SIGHUP raise `exception` (KeyboardInterrupt in pytest, which
    then tears its fixtures down) and SIGINT raises KeyboardInterrupt, so that
    cleanup code and atexit run. Later ones are ignored: a signal sent to a
    whole process group often arrives twice, from the sender and handed on by
    a parent, and the second must not cut the cleanup short."""
    names = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)

    def terminated(number, frame):
        for each in names:
            signal.signal(each, signal.SIG_IGN)
        if number == signal.SIGINT or exception is not SystemExit:
            raise KeyboardInterrupt() if number == signal.SIGINT else exception()
        raise SystemExit(128 + number)

    for number in names:
        signal.signal(number, terminated)
