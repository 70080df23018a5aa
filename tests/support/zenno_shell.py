"""What the end-to-end tests share to run pages in zenno-shell: a home of the
test's own as the shell's user, and the shell's command line with the build's
helper, on a private X display that this module starts when first needed.

CTest puts this folder on PYTHONPATH; import it as `zenno_shell`.
"""

import atexit
import os
import pathlib

import pytest
from xvfb import display_env, private_display

# Settings of the caller that would point the shell at the user's own data,
# configuration or installed resources instead of the test's home.
USER_SETTINGS = ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZENNO_RESOURCES_DIR")


_display = None

# A sanitizer build's helper cannot load into WebKit's web processes, which are
# not instrumented: a test that runs pages in the shell is skipped there.
runs_pages = pytest.mark.skipif(bool(os.environ.get("ZENNO_SANITIZE")),
                                reason="pages do not run in the shell of a sanitizer build")


def shell_display():
    """The private X display of this test process."""
    global _display
    if _display is None:
        server = private_display(for_process=True)
        _display = server.__enter__()
        atexit.register(server.__exit__, None, None, None)
    return _display


def shell_env(env):
    """`env` with the private display in place of any other."""
    return display_env(env, shell_display())


def home_env(home, drop=(), **values):
    """The caller's environment with `home` as the shell user's home: HOME, and
    XDG_DATA_HOME in its data/ folder, on the private display. The variables
    named in `drop` are left out as well (the display stays); `values` are set
    last (paths may be given as paths)."""
    home = pathlib.Path(home)
    env = {k: v for k, v in os.environ.items() if k not in USER_SETTINGS and k not in drop}
    env["HOME"] = str(home)
    env["XDG_DATA_HOME"] = str(home / "data")
    env = shell_env(env)
    env.update((name, str(value)) for name, value in values.items())
    return env


def plugin_dir(home):
    """The plug-in directory of a home made by home_env."""
    return pathlib.Path(home) / "data" / "Orvel" / "Plugin"


def shell_command(target, *options, timeout):
    """zenno-shell (ZENNO_SHELL) loading `target` with the build's helper (the
    directory ZENNO_WEB_EXTENSIONS), ended with exit status 3 after `timeout`
    seconds."""
    return [os.environ["ZENNO_SHELL"], "--helper", os.environ["ZENNO_WEB_EXTENSIONS"],
            "--timeout", str(timeout), *options, str(target)]
