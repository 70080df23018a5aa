"""Waiting in tests for something another process does."""
import time


def wait_for(what, timeout=30.0):
    """Calls `what` every 0.1 s until it returns a true value or `timeout`
    seconds have passed; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = what()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.1)
