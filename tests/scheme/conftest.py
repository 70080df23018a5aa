"""The desktop of the scheme and link tests: a home whose desktop opens
http, https and mailto URLs with a recorder that appends each URL it is given
to a file, and zenno-shell run there with the real helper."""

import os
import subprocess
import threading
import time

import pytest
from recording_apps import install_recorder, recorded
from zenno_shell import home_env, plugin_dir, shell_command


class Desktop:
    """A home whose desktop opens http, https and mailto URLs with a recorder
    that appends each URL it is given to a file."""

    def __init__(self, root):
        self.root = root
        self.plugin = plugin_dir(root)
        self.plugin.mkdir(parents=True)
        # No system-wide applications: nothing but the recorder can be chosen.
        self.launched_file = install_recorder(
            root, ["x-scheme-handler/%s" % scheme for scheme in ("http", "https", "mailto")],
            record_name="launched.txt", field="%u")
        (root / "system").mkdir()

    def forget_browser(self):
        """Leaves the desktop without a default browser (or any application)."""
        (self.root / "config" / "mimeapps.list").unlink()
        for entry in (self.root / "data" / "applications").iterdir():
            entry.unlink()

    def env(self):
        return home_env(self.root, drop=("XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS"),
                        XDG_CONFIG_HOME=self.root / "config", XDG_DATA_DIRS=self.root / "system")

    def write(self, name, text):
        """A file of the plug-in directory."""
        path = self.plugin / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def run(self, url, timeout=1.5):
        """The finished shell, run on `url` until its timeout."""
        return subprocess.run(shell_command(url, timeout=timeout), env=self.env(),
                              capture_output=True, text=True, timeout=60)

    def page(self, name, text):
        """A page of the client's folder, and its URL."""
        path = self.plugin / "client" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return "zenno:///file/client/" + name

    def start(self, url, timeout=20):
        process = subprocess.Popen(shell_command(url, "--size", "400x300", timeout=timeout),
                                   env=self.env(), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, args=(process.stdout,), daemon=True)
        self.reader.start()
        return process

    def run_lines(self, url, timeout):
        """The lines the page wrote, once it has run until the shell's timeout."""
        process = self.start(url, timeout=timeout)
        process.wait(timeout=60)
        self.reader.join(timeout=10)
        assert process.returncode == 3, (process.returncode, self.lines, process.stderr.read())
        return self.lines

    def _read(self, stream):
        for line in stream:
            self.lines.append(line.rstrip("\n"))

    def wait_line(self, text, wait=20.0):
        deadline = time.monotonic() + wait
        while text not in self.lines:
            assert time.monotonic() < deadline, (text, self.lines)
            time.sleep(0.05)

    def click(self, x, y):
        display = self.env()["DISPLAY"]
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env=dict(os.environ, DISPLAY=display), check=True, timeout=20)

    def launched(self, expected_count, wait=10.0):
        """The URLs the recorder received, once it has `expected_count` (the
        launcher runs apart from the helper and may still be starting)."""
        return recorded(self.launched_file, expected_count, wait=wait)

    def browser_log(self):
        return (self.plugin / "zenno-browser.log").read_text()


@pytest.fixture
def desktop(tmp_path):
    return Desktop(tmp_path)


