"""A private X display for tests that show windows: an Xvfb server of the
test's own, never the user's display."""

import contextlib
import os
import subprocess


@contextlib.contextmanager
def private_display():
    """Starts Xvfb on a free display number (it reports the number it took) and
    yields the DISPLAY value, ":N"; the server ends with the block."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    try:
        assert number, "Xvfb did not start"
        yield ":" + number
    finally:
        server.terminate()
        server.wait(timeout=10)
