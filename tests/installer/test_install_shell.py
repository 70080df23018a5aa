"""A page in zenno-shell installs a Core package through the shell's install
engine, from a local HTTP server, and then runs the Core it installed."""

import os
import pathlib
import shutil
import subprocess
import sys
import zipfile

import pytest
from zenno_shell import home_env, shell_command

PAGES = pathlib.Path(__file__).resolve().parent / "pages"
PACKAGE = "corepkg-osx.zip"


@pytest.fixture(scope="module")
def served(tmp_path_factory):
    """(folder, base URL): the page and the reference Core package, relabelled
    as version 9.8.7 and signed with the build's key, on a local server."""
    root = tmp_path_factory.mktemp("served")
    folder = root / "release"
    folder.mkdir()
    shutil.copy(PAGES / "install.html", folder)
    with zipfile.ZipFile(os.environ["ZENNO_CORE_PACKAGE"]) as source, \
            zipfile.ZipFile(folder / PACKAGE, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = b"9.8.7\n" if info.filename == "version.txt" else source.read(info)
            target.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=1)
    subprocess.run([os.environ["ZENNO_MINISIGN"], "-S", "-s", os.environ["ZENNO_CORE_SIGNING_KEY"],
                    "-m", str(folder / PACKAGE)],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    server = subprocess.Popen([sys.executable, os.environ["ZENNO_PACKAGE_SERVER"], str(root)],
                              stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    yield folder, "http://127.0.0.1:%d/release" % port
    server.kill()
    server.wait()


def run_shell(home, base, page):
    # The server's folder as the start page ("zenno.url"), so that its pages
    # stay inside the client instead of going to the default browser.
    (home / "zenno.url").write_text(base + "/\n")
    url = base + "/" + page
    # No included Core: only the installed one can answer.
    env = home_env(home, ZENNO_RESOURCES_DIR=home / "no-resources")
    return subprocess.run(shell_command(url, timeout=60), env=env, capture_output=True, text=True,
                          timeout=120)


def test_page_installs_the_package_and_the_next_startup_runs_it(tmp_path, served):
    folder, base = served
    plugin = tmp_path / "data" / "Orvel" / "Plugin"
    (plugin / "Core-1.0" / "Code").mkdir(parents=True)
    (plugin / "core.ini").write_text("[install]\nlocation=%s\n" % (plugin / "Core-1.0"))

    result = run_shell(tmp_path, base, "install.html#9.8")

    assert result.returncode == 0, (result.returncode, result.stdout, result.stderr)
    assert result.stdout.splitlines() == [
        "requested true second false",
        "installed true",
        "started true",
        "version 9.8.7",
        "dropped",
    ]
    installed = plugin / "Core-9.8.7"
    assert (plugin / "core.ini").read_text() == "[install]\nlocation=%s\n" % installed
    assert not (plugin / "Core-1.0").exists()
    assert not (plugin / PACKAGE).exists()
    log = (plugin / "install-core.log").read_text()
    assert "Install complete - successful." in log
    assert "Install requested, but one is already in progress - returning failure." in (
        plugin / "zenno-browser.log").read_text()


def test_page_gets_false_for_a_package_of_another_version(tmp_path, served):
    result = run_shell(tmp_path, served[1], "install.html#9.9")
    assert result.returncode == 0, (result.returncode, result.stdout, result.stderr)
    assert result.stdout.splitlines() == ["requested true second false", "installed false"]
    plugin = tmp_path / "data" / "Orvel" / "Plugin"
    assert not list(plugin.glob("Core-*"))
