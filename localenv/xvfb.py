"""A private X display: an Xvfb server of the caller's own, never the user's
display. The tests and benchmarks import it; scripts run a command on one:

    /usr/bin/python3 localenv/xvfb.py COMMAND [ARGUMENT...]

runs COMMAND with DISPLAY naming a fresh Xvfb (and no WAYLAND_DISPLAY), and
exits with its status once the server has ended."""

import contextlib
import os
import signal
import subprocess
import sys

import private_run


@contextlib.contextmanager
def private_display(screen="1024x768", for_process=False):
    """Starts Xvfb on a free display number (it reports the number it took) and
    yields the DISPLAY value, ":N"; the server ends with the block. `screen`
    is its size, WIDTHxHEIGHT (a wide window's test needs a wide screen). One
    meant to serve until the process exits says so with `for_process`."""
    read_end, write_end = os.pipe()
    # SIGTERM, not SIGKILL, when the starting thread ends: the server then
    # removes its lock file and socket itself.
    process = subprocess.Popen([*private_run.dies_with_parent("TERM"), "Xvfb", "-displayfd",
                                str(write_end), "-screen", "0", screen + "x24", "-nolisten", "tcp"],
                               pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    server = private_run.Server("xvfb", process, for_process=for_process)
    try:
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        assert number, "Xvfb did not start"
        yield ":" + number
    finally:
        server.stop(signal.SIGTERM)


def display_env(env, display):
    """`env` with `display` in place of any other display. A private display
    has no accessibility bus, and GLib's settings schemas (the proxy settings
    of WebKit's network process) stay found when XDG_DATA_DIRS points
    elsewhere."""
    env = dict(env)
    env.pop("WAYLAND_DISPLAY", None)
    env["DISPLAY"] = display
    env["NO_AT_BRIDGE"] = "1"
    env["GSETTINGS_SCHEMA_DIR"] = "/usr/share/glib-2.0/schemas"
    return env


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__.split("\n\n", 1)[1].strip(), file=sys.stderr if not argv else sys.stdout)
        return 2 if not argv else 0
    # Ended by a signal, the command and the server end too.
    def interrupted(number, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupted)
    try:
        with private_display() as display:
            child = subprocess.Popen(argv, env=display_env(os.environ, display))
            try:
                return child.wait()
            except KeyboardInterrupt:
                child.terminate()
                child.wait()
                return 130
    except FileNotFoundError as error:
        print("xvfb.py: cannot start %s: %s" % (error.filename, error.strerror), file=sys.stderr)
        return 127
    except KeyboardInterrupt:
        return 130
    except AssertionError as error:
        print("xvfb.py: %s" % error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
