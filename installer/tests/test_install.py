"""Core installs through the engine against a local HTTP server: deletion of
the old Cores, download failures, version and signature checks, the unpack
and "core.ini"."""

import os
import pathlib
import subprocess

import pytest

from conftest import assert_install_ended, make_keys, sign, write_package

CORE = {
    "version.txt": b"2.0\n",
    "Code/orvel/startup.py": b"def launch_main(*args):\n    return 0\n",
    "Python/lib/os.py": b"# standard library\n",
}


def assert_in_order(messages, expected):
    """Each expected message occurs, in this order."""
    positions = []
    for text in expected:
        assert text in messages, (text, messages)
        positions.append(messages.index(text))
    assert positions == sorted(positions), list(zip(expected, positions))


def test_install_unpacks_beside_the_old_core_then_switches_and_deletes_every_old_one(
        home, publish):
    plugin = home.plugin
    # The installed Core, of the same version as the package: the new one goes
    # into a directory of its own, so nothing of the old survives in it.
    (plugin / "Core-2.0" / "Code").mkdir(parents=True)
    (plugin / "Core-2.0" / "Code" / "stale.py").write_text("old")
    home.write_core_ini(plugin / "Core-2.0")
    (plugin / "core-1.5" / "a" / "b").mkdir(parents=True)
    (plugin / "core-1.5" / "a" / "b" / "c.txt").write_text("x")
    (plugin / "CORE-leftover.zip").write_text("a file")
    (plugin / "Core-link").symlink_to(home.path / "outside")
    (home.path / "outside").mkdir()
    (home.path / "outside" / "keep.txt").write_text("not ours")
    (plugin / "mail.db").write_text("kept")

    base = publish(CORE)
    outcome = home.install(base, "2")

    assert outcome["result"] is True
    assert sorted(p.name for p in plugin.iterdir()) == [
        "Core-2.0-2", "core.ini", "install-core.log", "mail.db"]
    new = plugin / "Core-2.0-2"
    assert sorted(str(p.relative_to(new)) for p in new.rglob("*") if p.is_file()) == sorted(CORE)
    for name, data in CORE.items():
        assert (new / name).read_bytes() == data
    assert home.core_ini() == "[install]\nlocation=%s\n" % new
    # A "Core-" link goes, its target stays.
    assert (home.path / "outside" / "keep.txt").read_text() == "not ours"
    assert outcome["core_ini_writes"] == "1"
    messages = home.log_messages()
    assert messages[0] == "-" * 80
    assert_in_order(messages, [
        "Start Core install.",
        "Downloading install package: %s/corepkg-osx.zip" % base,
        "Download complete, success = true",
        "Downloading package signature: %s/corepkg-osx.zip.minisig" % base,
        "Downloaded version: 2.0",
        "Package signature verified: %s" % (plugin / "corepkg-osx.zip"),
        "Old core directory is: %s" % (plugin / "Core-2.0"),
        "core.ini now names %s." % new,
        "Delete old Core directories.",
        "Finished deleting old Core directories.",
        "Install complete - successful.",
        "Close install log.",
    ])
    leftovers = sorted(m for m in messages if m.startswith("Leftover core directory: "))
    assert leftovers == sorted("Leftover core directory: %s" % (plugin / name)
                               for name in ("core-1.5", "CORE-leftover.zip", "Core-link"))


def test_the_install_log_and_its_generations_are_owner_only(home, publish):
    # Left readable by others by an older version: closed when the log opens.
    for name in ("install-core.log", "install-core.log.1"):
        (home.plugin / name).write_text("an older install\n")
        (home.plugin / name).chmod(0o644)
    outcome = home.install(publish(CORE), "2")
    assert outcome["result"] is True
    for name in ("install-core.log", "install-core.log.1"):
        assert (home.plugin / name).stat().st_mode & 0o777 == 0o600, name


def installed_state(home):
    """Everything below the home, with file contents, and "core.ini"."""
    return sorted((str(p.relative_to(home.path)), p.read_bytes() if p.is_file() else None)
                  for p in home.path.rglob("*")
                  if p.name not in ("install-core.log", "install-core.log.1"))


def serve_core_ini_rename_failure(home):
    # A directory in the place of "core.ini": the switch's rename fails.
    (home.plugin / "core.ini").unlink()
    (home.plugin / "core.ini").mkdir()
    (home.plugin / "core.ini" / "x").write_text("x")


@pytest.mark.parametrize("failure", [
    "download", "signature", "entry outside", "no startup script", "empty version file",
    "core.ini cannot be replaced",
])
def test_failed_install_leaves_the_installed_core_and_core_ini_as_they_were(
        home, server, publish, failure):
    old = home.plugin / "Core-1.0"
    (old / "Code" / "orvel").mkdir(parents=True)
    (old / "Code" / "orvel" / "startup.py").write_text("old core")
    (old / "version.txt").write_text("1.0\n")
    home.write_core_ini(old)
    entries = dict(CORE)
    if failure == "entry outside":
        entries["Code/../../evil.txt"] = b"outside"
    elif failure == "no startup script":
        del entries["Code/orvel/startup.py"]
        entries["Code/orvel/startup.txt"] = b"not a script"
    elif failure == "empty version file":
        entries["version.txt"] = b" \n"
    base = publish(entries, signed=failure != "signature")
    if failure == "download":
        base = base.replace(server[1], server[1] + "/drop")
    if failure == "core.ini cannot be replaced":
        serve_core_ini_rename_failure(home)
    before = installed_state(home)

    assert home.install(base, "")["result"] is False

    assert installed_state(home) == before
    messages = home.finished_log_messages()
    assert_install_ended(messages, "failed")
    assert not any(m.startswith("Delete old Core") for m in messages)
    if failure == "no startup script":
        assert "The package is no Core (no startup script): %s" % (
            home.plugin / "Core-2.0") in messages
    if failure == "empty version file":
        assert "Unable to determine core zp file version." in messages
    if failure == "core.ini cannot be replaced":
        assert "Unable to replace %s, error 21." % (home.plugin / "core.ini") in messages


@pytest.mark.parametrize("signed", [False, True])
def test_core_ini_naming_a_directory_outside_the_plugin_directory_never_has_it_deleted(
        home, publish, signed):
    documents = home.path / "Documents"
    (documents / "letters").mkdir(parents=True)
    (documents / "letters" / "a.txt").write_text("mine")
    home.write_core_ini(documents)
    # Also a path that reads as inside the plug-in directory but leads out.
    (home.plugin / "Core-9").symlink_to(documents)
    outcome = home.install(publish(CORE, signed=signed), "")
    assert outcome["result"] is signed
    assert (documents / "letters" / "a.txt").read_text() == "mine"
    if signed:
        assert home.core_ini() == "[install]\nlocation=%s\n" % (home.plugin / "Core-2.0")
        assert ("Old core directory %s is no Core- entry of the plug-in directory - it is left "
                "as it is." % documents) in home.log_messages()
        assert not (home.plugin / "Core-9").is_symlink()
    else:
        assert home.core_ini() == "[install]\nlocation=%s\n" % documents


def test_with_nothing_old_the_deletion_takes_one_slice(home, publish):
    outcome = home.install(publish(CORE), "")
    assert outcome["result"] is True
    assert outcome["delete_slices"] == "1"
    assert not any(m.startswith(("Old core", "Leftover")) for m in home.log_messages())


@pytest.mark.parametrize("path, expected", [
    ("missing", ["Got response status code: 404", "Download complete, success = false"]),
    ("drop", ["Request status: UR_FAILED", "Download failed, error code: ",
              "Download complete, success = false"]),
    # No credentials are given: the request fails as access denied.
    ("auth", ["Request status: UR_FAILED", "Download failed, error code: -10",
              "Download complete, success = false"]),
])
def test_failed_download_ends_the_install_and_removes_the_package_file(home, server, publish,
                                                                       path, expected):
    base = publish(CORE)
    url = {"missing": base + "/nothing-here",
           "drop": base.replace(server[1], server[1] + "/drop"),
           "auth": base.replace(server[1], server[1] + "/auth")}[path]
    assert home.install(url, "")["result"] is False
    messages = home.finished_log_messages()
    for text in expected:
        assert any(m.startswith(text) for m in messages), (text, messages)
    assert_install_ended(messages, "failed")
    # Every line names the engine's unit and the function the step belongs
    # to, also when a shared helper writes it.
    sources = home.log_sources()
    assert set(unit for unit, _ in sources) == {"installcore"}, sources
    assert ("installcore", "OnRequestComplete") in sources
    assert not (home.plugin / "corepkg-osx.zip").exists()
    assert not (home.plugin / "core.ini").exists()


@pytest.mark.parametrize("path, url", [
    ("stall-head", "{base}/corepkg-osx.zip"),
    ("silent", "{base}/corepkg-osx.zip"),
    ("stall-sig", "{base}/corepkg-osx.zip.minisig"),
])
def test_download_without_progress_is_cancelled_and_fails_the_install(home, server, publish,
                                                                      path, url):
    old = home.plugin / "Core-1.0"
    old.mkdir()
    home.write_core_ini(old)
    base = publish(CORE).replace(server[1], server[1] + "/" + path)
    # The server holds each stalled answer for a minute; the install must end
    # long before.
    assert home.install(base, "", stall_ms=400, timeout=10)["result"] is False
    messages = home.log_messages()
    assert "No data from %s for 400 ms - the download is cancelled." % url.format(base=base) in (
        messages)
    assert "Request status: UR_CANCELED" in messages
    # The cancelled transfer lets go of the engine when libcurl next looks,
    # which may be after the driver has its reply and ends.
    assert "Install complete - failed." in messages[-2:]
    assert home.core_ini() == "[install]\nlocation=%s\n" % old
    assert not (home.plugin / "corepkg-osx.zip").exists()


@pytest.mark.parametrize("setup, expected", [
    # The package file cannot be made: a directory is in its place, which
    # the end of the install cannot delete either.
    ("package is a directory", [
        "Failed to open destination file for Core download: {package}, error 21.",
        "Unable to create destination file: {package}",
        "Unable to delete downloaded install file: {package}"]),
    ("disk full", ["Error writing file to disk, errno 28.", "Download complete, success = false"]),
    ("core.ini is a directory", ["Unable to replace {ini}, error 21."]),
])
def test_local_file_failures_end_the_install(home, publish, setup, expected):
    package = home.plugin / "corepkg-osx.zip"
    ini = home.plugin / "core.ini"
    if setup == "package is a directory":
        package.mkdir()
    elif setup == "disk full":
        package.symlink_to("/dev/full")
    else:
        ini.mkdir()
    entries = dict(CORE, **{"Python/big.bin": os.urandom(200000)})
    assert home.install(publish(entries), "")["result"] is False
    messages = home.finished_log_messages()
    for text in expected:
        assert text.format(package=package, ini=ini) in messages, (text, messages)
    assert_install_ended(messages, "failed")


@pytest.mark.parametrize("requested, installed, failure", [
    ("2", "Core-2.0", None),
    ("2.0.9", "Core-2.0", None),
    ("", "Core-2.0", None),
    ("2.1", None, "Install failed because downloaded Core zip file was not version 2.1 as requested."),
    ("x.y", None, "Install failed because downloaded Core zip file was not version 0 as requested."),
])
def test_package_version_against_the_requested_one(home, publish, requested, installed, failure):
    outcome = home.install(publish(CORE), requested)
    messages = home.log_messages()
    assert outcome["result"] is (failure is None)
    if installed:
        assert home.core_ini() == "[install]\nlocation=%s\n" % (home.plugin / installed)
    else:
        assert failure in messages
        assert not list(home.plugin.glob("Core-*"))
    if requested == "x.y":
        assert "Bad version number: x.y" in messages


def test_package_without_version_file_is_refused(home, publish):
    entries = {k: v for k, v in CORE.items() if k != "version.txt"}
    entries["VERSION.TXT"] = b"2.0\n"  # the name is matched exactly
    assert home.install(publish(entries), "")["result"] is False
    assert "Unable to determine core zp file version." in home.log_messages()


def test_many_small_entries_unpack_over_several_slices_with_one_core_ini_write(home, publish):
    entries = dict(CORE)
    for i in range(1000):
        entries["Python/lib/pkg%d/mod%d.py" % (i % 7, i)] = b"x = %d\n" % i
    outcome = home.install(publish(entries), "2", slice_ms=0)
    assert outcome["result"] is True
    assert int(outcome["unzip_slices"]) > 1
    assert outcome["core_ini_writes"] == "1"
    new = home.plugin / "Core-2.0"
    assert len([p for p in new.rglob("*") if p.is_file()]) == len(entries)
    assert (new / "Python/lib/pkg3/mod10.py").read_bytes() == b"x = 10\n"


@pytest.mark.parametrize("name", ["../evil.txt", "Code/../../evil.txt", "a/../../../evil.txt"])
def test_entry_leading_outside_the_install_directory_fails_and_writes_nothing_there(
        home, publish, name):
    entries = dict(CORE)
    entries[name] = b"outside"
    assert home.install(publish(entries), "")["result"] is False
    messages = home.log_messages()
    assert any(m.startswith('Zip entry "%s" leads outside' % name) for m in messages), messages
    assert not list(home.path.rglob("evil.txt"))
    assert not (home.plugin / "core.ini").exists()


@pytest.mark.parametrize("kind, reason", [
    ("unsigned", "no signature was downloaded"),
    ("tampered", "the signature does not match the package"),
    ("other key", "the signature was made with another key"),
    ("garbage", "the signature is not in minisign's format"),
])
def test_package_without_a_good_signature_is_not_unpacked(home, server, publish, kind, reason):
    old = home.plugin / "Core-1.0"
    home.write_core_ini(old)
    if kind == "unsigned":
        base = publish(CORE, signed=False)
    elif kind == "other key":
        base = publish(CORE, key=make_keys(home.path / "other-key"))
    else:
        base = publish(CORE)
        folder = server[0] / base.rsplit("/", 1)[1]
        if kind == "tampered":
            # Still a good package, only not the one that was signed.
            write_package(folder / "corepkg-osx.zip", dict(CORE, **{"Code/extra.py": b"evil"}))
        else:
            (folder / "corepkg-osx.zip.minisig").write_text("untrusted comment: x\nnonsense\n")
    assert home.install(base, "")["result"] is False
    package = home.plugin / "corepkg-osx.zip"
    assert "Package signature check failed for %s: %s" % (package, reason) in home.log_messages()
    assert not list(home.plugin.glob("Core-*"))
    assert home.core_ini() == "[install]\nlocation=%s\n" % old
    assert not package.exists()


def make_undeletable(path):
    """Keeps `path` (a file) from being deleted, also for root; False when
    this file system cannot."""
    if os.geteuid() == 0:
        done = subprocess.run(["chattr", "+i", str(path)], capture_output=True).returncode == 0
    else:
        path.parent.chmod(0o500)
        done = True
    try:
        os.unlink(path)
    except OSError:
        return done
    return False


def release(path):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", str(path)], capture_output=True)
    else:
        path.parent.chmod(0o700)


def test_old_path_that_cannot_be_deleted_is_given_up_after_the_switch(home, publish):
    locked = home.plugin / "Core-1.0" / "Code" / "locked.py"
    locked.parent.mkdir(parents=True)
    locked.write_text("x")
    (home.plugin / "Core-1.0" / "other.txt").write_text("y")
    (home.plugin / "core-0.9").mkdir()
    home.write_core_ini(home.plugin / "Core-1.0")
    if not make_undeletable(locked):
        pytest.skip("no way to make a file undeletable here")
    try:
        outcome = home.install(publish(CORE), "", slice_ms=0)
    finally:
        release(locked)
    # The new Core is in place; what is left of the old only takes room.
    assert outcome["result"] is True
    assert home.core_ini() == "[install]\nlocation=%s\n" % (home.plugin / "Core-2.0")
    messages = home.finished_log_messages()
    assert any(m.startswith('Failed to remove file "%s", errno ' % locked) for m in messages)
    for directory in (locked.parent, locked.parent.parent):
        assert ("Giving up on directory %s: it holds entries that cannot be deleted." % directory
                in messages)
    assert "3 paths could not be deleted and are left in place." in messages
    assert not (home.plugin / "Core-1.0" / "other.txt").exists()
    assert not (home.plugin / "core-0.9").exists()
    assert_install_ended(messages, "successful")


def test_outside_text_cannot_write_a_line_of_its_own_into_the_install_log(home, publish):
    forged = "[12/31/2026 10:00:00.000 +000 >0x1] Install complete - successful."
    entries = dict(CORE, **{"../x\n" + forged: b"evil"})
    base = publish(entries)
    assert home.install(base + "/\n" + forged + "\n..", "")["result"] is False
    assert home.install(base, "")["result"] is False
    lines = home.log().splitlines()
    assert forged not in lines
    assert sum(line.endswith("): Install complete - failed.") for line in lines) == 2
    assert any(line.endswith("Downloading install package: %s/\\n%s\\n../corepkg-osx.zip"
                             % (base, forged)) for line in lines), lines
    assert any('Zip entry "../x\\n%s" leads outside' % forged in line for line in lines), lines


def damage_central_directory_entry(package, index):
    """Breaks the signature of the central directory header of entry `index`,
    so that a reader walking the directory stops there."""
    data = bytearray(package.read_bytes())
    end = data.rindex(b"PK\x05\x06")
    offset = int.from_bytes(data[end + 16:end + 20], "little")
    for _ in range(index):
        assert data[offset:offset + 4] == b"PK\x01\x02"
        lengths = [int.from_bytes(data[offset + i:offset + i + 2], "little") for i in (28, 30, 32)]
        offset += 46 + sum(lengths)
    data[offset:offset + 4] = b"PK\x01\xff"
    package.write_bytes(bytes(data))


def test_damaged_zip_directory_fails_the_install_instead_of_ending_the_unpack_early(
        home, server, publish):
    entries = dict(CORE, **{"Python/lib/%d.py" % i: b"x" for i in range(5)})
    base = publish(entries)
    package = server[0] / base.rsplit("/", 1)[1] / "corepkg-osx.zip"
    # version.txt and the startup script come first: what is unpacked before
    # the damage looks like a Core.
    damage_central_directory_entry(package, 4)
    sign(package)
    assert home.install(base, "")["result"] is False
    assert ("Received error from CefZipReader::MoveToNextFile after 4 of 8 entries."
            in home.log_messages())
    assert not list(home.plugin.glob("Core-*"))
    assert not (home.plugin / "core.ini").exists()
