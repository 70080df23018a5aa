"""The processes a test started, told apart from later ones that got the same
number: for checking that all of them have ended."""

import os
import time

import private_run


def tree(pid):
    """{pid: start time} of `pid` and every process below it."""
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(name))
    found, todo = {}, [pid]
    while todo:
        current = todo.pop()
        ticks = private_run.start_ticks(current)
        if ticks is not None:
            found[current] = ticks
        todo += children.get(current, [])
    return found


def alive(processes):
    """{pid: command line} of those of `processes` (as tree() gives them) that
    are still running."""
    return {pid: private_run.command_line(pid) for pid, ticks in processes.items()
            if private_run.start_ticks(pid) == ticks}


def wait_gone(processes, timeout=15.0):
    """alive(processes) once all have ended or `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while alive(processes) and time.monotonic() < deadline:
        time.sleep(0.05)
    return alive(processes)
