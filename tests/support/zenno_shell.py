"""What the end-to-end tests share to run pages in zenno-shell: a home of the
test's own as the shell's user, and the shell's command line with the build's
helper.

CTest puts this folder on PYTHONPATH; import it as `zenno_shell`.
"""

import os
import pathlib

# Settings of the caller that would point the shell at the user's own data,
# configuration or installed resources instead of the test's home.
USER_SETTINGS = ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZENNO_RESOURCES_DIR")


def home_env(home, drop=(), **values):
    """The caller's environment with `home` as the shell user's home: HOME, and
    XDG_DATA_HOME in its data/ folder. The variables named in `drop` are left
    out as well; `values` are set last (paths may be given as paths)."""
    home = pathlib.Path(home)
    env = {k: v for k, v in os.environ.items() if k not in USER_SETTINGS and k not in drop}
    env["HOME"] = str(home)
    env["XDG_DATA_HOME"] = str(home / "data")
    env.update((name, str(value)) for name, value in values.items())
    return env


def plugin_dir(home):
    """The plug-in directory of a home made by home_env."""
    return pathlib.Path(home) / "data" / "Orvel" / "Plugin"


def shell_command(target, *options, timeout):
    """zenno-shell (ZENNO_SHELL) loading `target` with the build's helper
    (ZENNO_HELPER), ended with exit status 3 after `timeout` seconds."""
    return [os.environ["ZENNO_SHELL"], "--helper", os.environ["ZENNO_HELPER"],
            "--timeout", str(timeout), *options, str(target)]
