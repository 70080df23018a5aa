"""The log archive with hostile files in the plug-in directory and on the
desktop: FIFOs, links to devices and to files outside, a link in place of the
archive. Every run ends on its own; a run that hangs fails with its step."""
import os
import subprocess
import zipfile

import pytest

from conftest import ZIP_ERRNO, ZIP_OK

PROBE = os.path.join(os.environ["ZENNO_BUILD_DIR"], "tests", "bin", "support_archive_probe")
SECONDS = 10


def run(step, *args, env=None):
    """The probe's printed result; fails the test, naming the step, when it hangs."""
    try:
        out = subprocess.run([PROBE, *args], check=True, capture_output=True, text=True,
                             env=env, timeout=SECONDS)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{step}: the archive did not finish within {SECONDS} s")
    return int(out.stdout.strip().splitlines()[-1])


def user(tmp_path):
    """A user whose plug-in directory and desktop lie under tmp_path."""
    home = tmp_path / "home"
    config = home / ".config"
    config.mkdir(parents=True)
    (config / "user-dirs.dirs").write_text('XDG_DESKTOP_DIR="$HOME/Desktop"\n')
    plugin = home / "data" / "Orvel" / "Plugin"
    desktop = home / "Desktop"
    plugin.mkdir(parents=True)
    desktop.mkdir()
    env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
               XDG_CONFIG_HOME=str(config))
    return env, plugin, desktop


def test_only_regular_files_inside_the_plugin_directory_are_archived(tmp_path):
    env, plugin, desktop = user(tmp_path)
    outside = tmp_path / "outside"
    (outside / "logs").mkdir(parents=True)
    (outside / "secret.log").write_bytes(b"not the client's")
    (outside / "logs" / "other.log").write_bytes(b"not the client's either")
    (plugin / "core.log").write_bytes(b"core log\n")
    (plugin / "sub").mkdir()
    (plugin / "sub" / "ui.log.1").write_bytes(b"ui log\n")
    os.mkfifo(plugin / "core.log.2")
    os.symlink("/dev/zero", plugin / "zero.log")
    os.symlink(outside / "secret.log", plugin / "secret.log")
    os.symlink(outside / "logs", plugin / "linked")
    os.symlink(plugin / "core.log", plugin / "again.log")

    assert run("logs with a FIFO and links in the plug-in directory", "logs", env=env) == 1
    with zipfile.ZipFile(desktop / "ZennoLogs.zip") as z:
        assert z.testzip() is None
        assert sorted(z.namelist()) == ["core.log", "sub/ui.log.1"]
        assert z.read("core.log") == b"core log\n"


@pytest.mark.parametrize("make", [
    lambda path: os.mkfifo(path),
    lambda path: os.symlink("/dev/zero", path),
    lambda path: os.symlink("/etc/hostname", path),
], ids=["fifo", "link-to-device", "link-to-file"])
def test_a_named_file_that_is_no_regular_file_fails_at_once(tmp_path, make):
    base, archive = tmp_path / "plugin", tmp_path / "out.zip"
    base.mkdir()
    (base / "a.log").write_bytes(b"a")
    make(base / "b.log")
    assert run("zip of a.log and b.log", "zip", str(archive), str(base), "a.log", "b.log") \
        == ZIP_ERRNO
    with zipfile.ZipFile(archive) as z:
        assert z.read("a.log") == b"a"
        assert z.read("b.log") == b""


def test_a_link_in_place_of_the_archive_is_replaced_not_written_through(tmp_path):
    env, plugin, desktop = user(tmp_path)
    (plugin / "core.log").write_bytes(b"core log\n")
    victim = tmp_path / "victim.txt"
    victim.write_bytes(b"the user's file")
    os.symlink(victim, desktop / "ZennoLogs.zip")

    assert run("logs onto a desktop whose archive is a link", "logs", env=env) == 1
    assert victim.read_bytes() == b"the user's file"
    archive = desktop / "ZennoLogs.zip"
    assert not archive.is_symlink()
    with zipfile.ZipFile(archive) as z:
        assert z.namelist() == ["core.log"]
    assert sorted(os.listdir(desktop)) == ["ZennoLogs.zip"]


def test_an_archive_that_cannot_be_put_in_place_leaves_nothing_behind(tmp_path):
    base = tmp_path / "plugin"
    base.mkdir()
    (base / "a.log").write_bytes(b"a")
    (tmp_path / "out.zip").mkdir()  # a directory where the archive should go
    (tmp_path / "out.zip" / "kept").write_bytes(b"kept")
    assert run("zip onto a directory", "zip", str(tmp_path / "out.zip"), str(base), "a.log") \
        == ZIP_ERRNO
    assert sorted(os.listdir(tmp_path)) == ["out.zip", "plugin"]
    assert (tmp_path / "out.zip" / "kept").read_bytes() == b"kept"

    # And a second run still succeeds where it can.
    assert run("zip beside it", "zip", str(tmp_path / "good.zip"), str(base), "a.log") == ZIP_OK
    assert sorted(os.listdir(tmp_path)) == ["good.zip", "out.zip", "plugin"]
