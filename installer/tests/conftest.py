"""Fixtures of the installer tests: the local package server, Core packages
made and signed here, and one install run by the driver in a fresh home."""

import itertools
import os
import pathlib
import subprocess
import sys
import time
import zipfile

import pytest

HERE = pathlib.Path(__file__).resolve().parent
MINISIGN = os.environ.get("ZENNO_MINISIGN") or "minisign"


@pytest.fixture(scope="session")
def server(tmp_path_factory):
    """(root directory, base URL) of a package server for the session."""
    root = tmp_path_factory.mktemp("served")
    process = subprocess.Popen([sys.executable, str(HERE / "package_server.py"), str(root)],
                               stdout=subprocess.PIPE, text=True)
    port = int(process.stdout.readline())
    yield root, "http://127.0.0.1:%d" % port
    process.kill()
    process.wait()


def make_keys(directory):
    """A fresh unencrypted minisign key pair; returns the secret key's path."""
    directory.mkdir(parents=True, exist_ok=True)
    subprocess.run([MINISIGN, "-G", "-W", "-p", str(directory / "minisign.pub"),
                    "-s", str(directory / "minisign.key")],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    return directory / "minisign.key"


TEST_KEY = pathlib.Path(os.environ["ZENNO_INSTALLER_TEST_KEYS"]) / "minisign.key"


def sign(path, key=TEST_KEY):
    subprocess.run([MINISIGN, "-S", "-s", str(key), "-m", str(path)],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)


def write_package(path, entries):
    """A zip of file entries only, as Core packages are."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries.items():
            archive.writestr(zipfile.ZipInfo(name), data)
    return path


class Home:
    """A user's home with the plug-in directory of the installs run in it."""

    def __init__(self, path):
        self.path = path
        self.plugin = path / "data" / "Orvel" / "Plugin"
        self.plugin.mkdir(parents=True)

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_CONFIG_HOME",)}
        env["HOME"] = str(self.path)
        env["XDG_DATA_HOME"] = str(self.path / "data")
        return env

    def install(self, base_url, version, slice_ms=None, stall_ms=None, timeout=30):
        """Runs one install; returns the driver's counters as a dict. An
        install that has not ended after `timeout` seconds fails the test,
        naming the step it hung in (the install log's last line)."""
        command = [os.environ["ZENNO_INSTALL_DRIVER"], base_url, version]
        if slice_ms is not None or stall_ms is not None:
            command.append(str(250 if slice_ms is None else slice_ms))
        if stall_ms is not None:
            command.append(str(stall_ms))
        try:
            result = subprocess.run(command, env=self.env(), capture_output=True, text=True,
                                    timeout=timeout)
        except subprocess.TimeoutExpired:
            messages = self.log_messages() if (self.plugin / "install-core.log").exists() else []
            pytest.fail("the install hung for %d s after: %s"
                        % (timeout, messages[-1] if messages else "(nothing logged)"))
        assert result.returncode == 0, (result.returncode, result.stdout, result.stderr)
        fields = dict(item.split("=") for item in result.stdout.split())
        fields["result"] = fields["result"] == "true"
        return fields

    def log(self):
        return (self.plugin / "install-core.log").read_text()

    def log_messages(self):
        """The install log's lines without their time and source prefix."""
        return [line.split("): ", 1)[1] if "): " in line else line.split("] ", 1)[1]
                for line in self.log().splitlines()]

    def finished_log_messages(self, timeout=10.0):
        """log_messages once the engine has closed the log: the page's answer
        can arrive before the engine's last lines are written."""
        deadline = time.monotonic() + timeout
        messages = self.log_messages()
        while (not messages or messages[-1] != "Close install log.") and \
                time.monotonic() < deadline:
            time.sleep(0.05)
            messages = self.log_messages()
        return messages

    def log_sources(self):
        """(unit, function) of each install log line that has a source."""
        return [tuple(line.split("] ", 1)[1].split(" (", 1)[0].split(", ", 1))
                for line in self.log().splitlines() if "): " in line]

    def write_core_ini(self, location):
        (self.plugin / "core.ini").write_text("[install]\nlocation=%s\n" % location)

    def core_ini(self):
        return (self.plugin / "core.ini").read_text()


@pytest.fixture
def home(tmp_path):
    return Home(tmp_path / "home")


_FOLDERS = itertools.count()


@pytest.fixture
def publish(server):
    """publish(entries, sign=True, key=TEST_KEY) serves a package under a path
    of its own and returns its base URL."""
    root, base = server

    def _publish(entries, signed=True, key=TEST_KEY):
        folder = "pkg-%d" % next(_FOLDERS)
        package = write_package(root / folder / "corepkg-osx.zip", entries)
        if signed:
            sign(package, key)
        return base + "/" + folder

    return _publish
