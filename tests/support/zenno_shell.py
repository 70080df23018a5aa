"""What the end-to-end tests share to run pages in zenno-shell: a home of the
test's own as the shell's user, and the shell's command line with the build's
helper, on the engine the suite runs with (ZENNO_SHELL_ENGINE: spidermonkey,
or webkit under a private X display that this module starts when first needed).

CTest puts this folder on PYTHONPATH; import it as `zenno_shell`.
"""

import atexit
import os
import pathlib

from xvfb import private_display

# Settings of the caller that would point the shell at the user's own data,
# configuration or installed resources instead of the test's home.
USER_SETTINGS = ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZENNO_RESOURCES_DIR")


_display = None


def engine():
    """The engine the suite runs pages with."""
    return os.environ.get("ZENNO_SHELL_ENGINE") or "spidermonkey"


def engine_display():
    """The private X display of this test process for the webkit engine."""
    global _display
    if _display is None:
        server = private_display()
        _display = server.__enter__()
        atexit.register(server.__exit__, None, None, None)
    return _display


def engine_env(env):
    """`env` with what the suite's engine needs: the engine named, and for
    webkit the private display in place of any other."""
    env = dict(env)
    env["ZENNO_SHELL_ENGINE"] = engine()
    if engine() == "webkit":
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = engine_display()
        # The tests' sessions have no accessibility bus; GLib's settings
        # schemas (proxy settings of WebKit's network process) stay found
        # when a test points XDG_DATA_DIRS elsewhere.
        env["NO_AT_BRIDGE"] = "1"
        env["GSETTINGS_SCHEMA_DIR"] = "/usr/share/glib-2.0/schemas"
    return env


def home_env(home, drop=(), **values):
    """The caller's environment with `home` as the shell user's home: HOME, and
    XDG_DATA_HOME in its data/ folder, for the suite's engine. The variables
    named in `drop` are left out as well (webkit keeps its display); `values`
    are set last (paths may be given as paths)."""
    home = pathlib.Path(home)
    env = {k: v for k, v in os.environ.items() if k not in USER_SETTINGS and k not in drop}
    env["HOME"] = str(home)
    env["XDG_DATA_HOME"] = str(home / "data")
    env = engine_env(env)
    env.update((name, str(value)) for name, value in values.items())
    return env


def plugin_dir(home):
    """The plug-in directory of a home made by home_env."""
    return pathlib.Path(home) / "data" / "Orvel" / "Plugin"


def shell_command(target, *options, timeout):
    """zenno-shell (ZENNO_SHELL) loading `target` with the build's helper
    (ZENNO_HELPER; for webkit the directory ZENNO_WEB_EXTENSIONS), ended with
    exit status 3 after `timeout` seconds."""
    helper = os.environ["ZENNO_WEB_EXTENSIONS" if engine() == "webkit" else "ZENNO_HELPER"]
    return [os.environ["ZENNO_SHELL"], "--engine", engine(), "--helper", helper,
            "--timeout", str(timeout), *options, str(target)]
