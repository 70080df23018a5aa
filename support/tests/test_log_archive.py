"""The log archive, checked with Python's zipfile and with unzip -t."""
import os
import random
import struct
import subprocess
import time
import zipfile

from conftest import ZIP_ERRNO, ZIP_OK

ZIP64_EXTRA = 0x0001


def write(path, data, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


def zip_date(mtime):
    t = time.localtime(mtime)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2)


def extra_ids(extra):
    ids, pos = [], 0
    while pos + 4 <= len(extra):
        header, size = struct.unpack_from("<HH", extra, pos)
        ids.append(header)
        pos += 4 + size
    return ids


def unzip_test(path):
    return subprocess.run(["unzip", "-tqq", path], capture_output=True, text=True)


def log_tree(base):
    """Three log files: short text, incompressible bytes, and several buffers' worth."""
    rng = random.Random(7)
    files = {
        "core.log": (b"core started\n", 1700000001),
        "core.log.1": (bytes(rng.getrandbits(8) for _ in range(40000)), 1600000000),
        "logs/ui.log": (b"".join(b"%06d ui event\n" % i for i in range(20000)), 1650000000),
    }
    for name, (data, mtime) in files.items():
        write(os.path.join(base, name), data, mtime)
    return files


def test_entries_keep_order_contents_and_dates(tmp_path, probe):
    base, archive = str(tmp_path / "plugin"), str(tmp_path / "out.zip")
    files = log_tree(base)
    names = ["logs/ui.log", "core.log", "core.log.1"]
    assert probe("zip", archive, base, *names) == ZIP_OK

    with zipfile.ZipFile(archive) as z:
        assert z.testzip() is None
        assert z.namelist() == names
        for info in z.infolist():
            data, mtime = files[info.filename]
            assert z.read(info) == data
            assert info.date_time == zip_date(mtime)
            assert info.compress_type == zipfile.ZIP_DEFLATED
            assert info.external_attr == 0
            assert ZIP64_EXTRA not in extra_ids(info.extra)
        # The text compresses; the deflate stream is real.
        assert z.getinfo("logs/ui.log").compress_size < len(files["logs/ui.log"][0]) // 4
    assert unzip_test(archive).returncode == 0


def test_names_lose_leading_separators(tmp_path, probe):
    base, archive = str(tmp_path / "plugin"), str(tmp_path / "out.zip")
    write(os.path.join(base, "a.log"), b"a")
    write(os.path.join(base, "\\b.log"), b"b")
    full = str(tmp_path / "elsewhere" / "c.log")
    write(full, b"c")

    assert probe("zip", archive, base, "//a.log", "\\b.log") == ZIP_OK
    with zipfile.ZipFile(archive) as z:
        assert z.namelist() == ["a.log", "b.log"]
        assert [z.read(n) for n in z.namelist()] == [b"a", b"b"]

    # Without a base directory the names are complete paths.
    assert probe("zip", archive, "", full) == ZIP_OK
    with zipfile.ZipFile(archive) as z:
        assert z.namelist() == [full.lstrip("/")]
        assert z.read(full.lstrip("/")) == b"c"


def test_empty_list_gives_a_valid_empty_archive(tmp_path, probe):
    archive = str(tmp_path / "out.zip")
    assert probe("zip", archive, str(tmp_path)) == ZIP_OK
    with zipfile.ZipFile(archive) as z:
        assert z.namelist() == []
        assert z.testzip() is None


def test_vanished_file_ends_the_archive(tmp_path, probe):
    base, archive = str(tmp_path / "plugin"), str(tmp_path / "out.zip")
    write(os.path.join(base, "a.log"), b"first\n" * 5000)
    write(os.path.join(base, "c.log"), b"never added\n")

    assert probe("zip", archive, base, "a.log", "gone.log", "c.log") == ZIP_ERRNO
    # What was added before the failure stays readable; nothing after it is added.
    with zipfile.ZipFile(archive) as z:
        assert z.testzip() is None
        assert z.namelist() == ["a.log", "gone.log"]
        assert z.read("a.log") == b"first\n" * 5000
        assert z.read("gone.log") == b""
    assert unzip_test(archive).returncode == 0


def test_second_run_replaces_the_archive(tmp_path, probe):
    base, archive = str(tmp_path / "plugin"), str(tmp_path / "out.zip")
    log_tree(base)
    write(archive, os.urandom(300000))  # a larger file of another kind is there first
    assert probe("zip", archive, base, "core.log", "core.log.1", "logs/ui.log") == ZIP_OK
    assert probe("zip", archive, base, "core.log") == ZIP_OK
    with zipfile.ZipFile(archive) as z:
        assert z.testzip() is None
        assert z.namelist() == ["core.log"]
    assert unzip_test(archive).returncode == 0


def test_archive_that_cannot_be_created(tmp_path, probe):
    archive = str(tmp_path / "no-such-dir" / "out.zip")
    assert probe("zip", archive, str(tmp_path)) == ZIP_ERRNO
    assert not os.path.exists(archive)


def session_env(tmp_path, desktop_name="Schreibtisch"):
    """A user whose data and desktop directories lie under tmp_path."""
    home = tmp_path / "home"
    config = home / ".config"
    config.mkdir(parents=True)
    (config / "user-dirs.dirs").write_text(f'XDG_DESKTOP_DIR="$HOME/{desktop_name}"\n')
    env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
               XDG_CONFIG_HOME=str(config))
    return env, home / "data" / "Orvel" / "Plugin", home / desktop_name


def test_log_files_of_the_plugin_directory_reach_the_desktop(tmp_path, probe):
    env, plugin, desktop = session_env(tmp_path)
    desktop.mkdir()
    log_tree(str(plugin))
    write(str(plugin / "notes.txt"), b"not a log")
    write(str(plugin / "x.logfile" / "y.log"), b"first .log is followed by f")
    write(str(plugin / "Core-1.2" / "python-debug.log.3"), b"debug")

    assert probe("logs", env=env) == 1
    with zipfile.ZipFile(desktop / "ZennoLogs.zip") as z:
        assert z.testzip() is None
        assert sorted(z.namelist()) == ["Core-1.2/python-debug.log.3", "core.log", "core.log.1",
                                        "logs/ui.log"]
        assert z.read("core.log") == b"core started\n"


def test_without_logs_an_empty_archive_succeeds(tmp_path, probe):
    # Neither the plug-in directory nor the desktop exists yet: both are made.
    env, plugin, desktop = session_env(tmp_path, "Desktop")
    assert probe("logs", env=env) == 1
    assert plugin.is_dir()
    with zipfile.ZipFile(desktop / "ZennoLogs.zip") as z:
        assert z.namelist() == []


def test_desktop_that_is_no_directory_fails(tmp_path, probe):
    env, plugin, desktop = session_env(tmp_path)
    log_tree(str(plugin))
    desktop.write_bytes(b"a file where the desktop should be")
    assert probe("logs", env=env) == 0
    assert desktop.read_bytes() == b"a file where the desktop should be"
