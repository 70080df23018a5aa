"""What a run left behind: its servers still running and its private
directories still there (private_run.py says how a run marks them).

    /usr/bin/python3 localenv/leftovers.py [--run ID] [--sweep] [--quiet]

names each of them and exits with 1 when there is any, 0 when there is none,
and 77 when there is no run to look at (no --run and no ZENNO_RUN_ID). With
--sweep it then ends those processes and removes those directories, so that
one run's leftovers do not pile up on the machine.

A process is the run's when a server record of the run names it or its
process group, when its environment carries the run's id, or when its
command line names one of the run's directories. The processes that run this
check (it and its ancestors, such as CTest) are not counted."""

import argparse
import glob
import json
import os
import shutil
import signal
import sys
import time

import private_run


def _ancestors():
    chain, pid = set(), os.getpid()
    while pid > 1:
        chain.add(pid)
        try:
            with open("/proc/%d/stat" % pid) as stat:
                pid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError):
            break
    return chain


def _carries(pid, marker, dir_marker):
    try:
        with open("/proc/%d/environ" % pid, "rb") as handle:
            if marker in handle.read().split(b"\0"):
                return True
    except OSError:
        pass
    return dir_marker in private_run.command_line(pid)


def find(run):
    """(processes, directories): {pid: description} and paths."""
    processes = {}
    exempt = _ancestors()
    for record in glob.glob(os.path.join(private_run.records_dir(run), "*")):
        try:
            with open(record) as handle:
                entry = json.load(handle)
        except (OSError, ValueError):
            continue
        pids = private_run.group_members(entry["pgid"])
        if private_run.start_ticks(entry["pid"]) == entry["started"]:
            pids.append(entry["pid"])
        for pid in pids:
            if pid not in exempt:
                processes[pid] = "%s server: %d %s" % (entry["kind"], pid,
                                                       private_run.command_line(pid))
    marker = ("%s=%s" % (private_run.RUN_ID_VARIABLE, run)).encode()
    dir_marker = "-%s-" % run
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in exempt or int(name) in processes:
            continue
        pid = int(name)
        if private_run.start_ticks(pid) is not None and _carries(pid, marker, dir_marker):
            processes[pid] = "%d %s" % (pid, private_run.command_line(pid))
    directories = sorted(glob.glob(os.path.join(private_run.temp_root(),
                                                private_run.dir_prefix("*", run) + "*")))
    return processes, directories


def find_settled(run, timeout=5.0):
    """find(), given the processes that are ending (a server killed with its
    parent goes a moment later) up to `timeout` seconds to go."""
    deadline = time.monotonic() + timeout
    while True:
        processes, directories = find(run)
        if not processes or time.monotonic() > deadline:
            return processes, directories
        time.sleep(0.1)


def report(run, sweep_too=True):
    """Prints what the run left, one line each, and sweeps it; returns how
    many there were."""
    processes, directories = find_settled(run)
    for description in processes.values():
        print("left running: %s" % description)
    for path in directories:
        print("left behind: %s" % path)
    if sweep_too:
        sweep(run, processes, directories)
    return len(processes) + len(directories)


def sweep(run, processes, directories):
    for pid in processes:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    for path in directories:
        shutil.rmtree(path, ignore_errors=True)
    shutil.rmtree(private_run.records_dir(run), ignore_errors=True)


def main(argv):
    parser = argparse.ArgumentParser(prog="leftovers.py", description=__doc__.splitlines()[0])
    parser.add_argument("--run", help="the run's id (default: ZENNO_RUN_ID)")
    parser.add_argument("--sweep", action="store_true", help="end and remove what is left")
    parser.add_argument("--quiet", action="store_true", help="say nothing when nothing is left")
    args = parser.parse_args(argv)
    run = args.run or os.environ.get(private_run.RUN_ID_VARIABLE)
    if not run:
        print("leftovers.py: no run id (ZENNO_RUN_ID): nothing to check")
        return 77
    left = report(run, args.sweep)
    if left:
        print("run %s left %d processes or directories behind" % (run, left))
        return 1
    if not args.quiet:
        print("run %s left nothing behind" % run)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
