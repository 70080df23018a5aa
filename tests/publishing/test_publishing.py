"""The README's steps for publishing a Core, run as written (in a build folder
and a home of the test's own, on a terminal where the password is typed when
minisign asks for it): a release key pair, a build that trusts it, the signed
package served beside a page of the start page's origin, and the page
installing it. Run twice with two keys: a new key rebuilds what embeds it."""
import os
import pty
import re
import select
import socket
import stat
import subprocess
import time
from pathlib import Path

import pytest
from zenno_shell import shell_env

SOURCE = Path(os.environ["ZENNO_SOURCE_DIR"])
CORE_VERSION = (SOURCE / "core" / "version.txt").read_text().strip()


def readme_steps():
    """The command lines of the README's "Core packages" section."""
    text = (SOURCE / "README.md").read_text()
    section = text.split("\n## Core packages\n", 1)[1].split("\n## ", 1)[0]
    return [line[4:] for line in section.splitlines() if line.startswith("    ")]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@pytest.fixture
def user(tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("XDG_") and k not in ("ZENNO_RESOURCES_DIR", "DISPLAY",
                                                      "WAYLAND_DISPLAY")}
    env.update(HOME=str(home), CMAKE_BUILD_PARALLEL_LEVEL=os.environ.get("ZENNO_JOBS", "4"))
    # The steps' shell shows its window on a private display.
    return home, shell_env(env)


PASSWORD = b"correct horse battery staple"
PROMPTS = (b"Password:", b"Password (one more time):")


def on_terminal(argv, cwd, env, timeout):
    """Runs argv on a pseudo-terminal, typing the password at each of
    minisign's prompts. Returns (exit status, everything it wrote)."""
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    output = b""
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([terminal], [], [], 1.0)
            if not ready:
                continue
            try:
                data = os.read(terminal, 65536)
            except OSError:  # the other side is closed
                break
            if not data:
                break
            output += data
            if output.rstrip().endswith(PROMPTS):
                os.write(terminal, PASSWORD + b"\n")
                output += b"\n"
    finally:
        os.close(terminal)
    finished, status = os.waitpid(pid, os.WNOHANG)
    if not finished:
        os.kill(pid, 9)
        _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), output.decode(errors="replace")


def run_steps(steps, build, port, env):
    script = []
    for line in steps:
        line = re.sub(r"(?<![\w/.~-])build(?=/|\s|$)", str(build), line)
        script.append(line.replace("8000", str(port)))
    # A server the steps leave running ends with them.
    body = "set -euo pipefail\ntrap 'kill $(jobs -p) 2>/dev/null || true' EXIT\n" + \
        "\n".join(script) + "\n"
    return on_terminal(["bash", "-c", body], SOURCE, env, timeout=1500)


def test_publishing_steps_work_as_written(user, tmp_path):
    home, env = user
    steps = readme_steps()
    assert any(s.startswith("minisign -G") for s in steps)
    build = tmp_path / "build"
    release = home / ".zenno-release"
    plugin = home / ".local" / "share" / "Orvel" / "Plugin"

    keys = []
    for attempt in range(2):
        if release.exists():
            for f in release.iterdir():
                f.unlink()
            release.rmdir()
        status, output = run_steps(steps, build, free_port(), env)
        assert status == 0, output[-6000:]
        assert "Core installed: true" in output, output[-6000:]
        assert f"Core version {CORE_VERSION}" in output, output[-6000:]
        # The install put the Core in a new directory of its version, which
        # core.ini names.
        location = re.search(r"^location=(.*)$", (plugin / "core.ini").read_text(), re.M)
        assert location, (plugin / "core.ini").read_text()
        core = Path(location.group(1))
        assert core.parent == plugin and core.name.startswith("Core-" + CORE_VERSION)
        assert (core / "version.txt").is_file()
        # The secret key stays the user's own, out of the source tree, and is
        # kept under the password.
        assert stat.S_IMODE((release / "zenno-core.key").stat().st_mode) & 0o077 == 0
        assert "encrypt the secret key" in output
        keys.append((release / "zenno-core.pub").read_text())
        assert not (home / "zenno.url").exists()
    assert keys[0] != keys[1]
    status = subprocess.run(["git", "status", "--porcelain", "--ignored"], cwd=SOURCE,
                            capture_output=True, text=True).stdout
    assert "zenno-core" not in status
