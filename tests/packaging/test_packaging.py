"""The installation as a user and a packager meet it: `cmake --install` into a
prefix of the user's and into a DESTDIR, every desktop entry and the metainfo
validated, and the README's desktop steps in a private session: the support
tool started through xdg-open and gio open for its zennosupport: URL, and
mailto: URLs opened through gio open reaching the client's mail listener."""
import os
import re
import shlex
import subprocess
import zipfile
from pathlib import Path

import pytest

from waiting import wait_for
from xvfb import private_display
from zenno_shell import runs_pages, shell_env

BUILD = Path(os.environ["ZENNO_BUILD_DIR"])
PAGES = Path(__file__).resolve().parent / "pages"
VERSION = os.environ["ZENNO_VERSION"]
HOME = Path(os.environ["HOME"])
ENTRIES = {"com.zenno.Client.desktop": "zenno-shell",
           "com.zenno.SupportTool.desktop": "Zenno-Support-Tool"}
MODULES = ("qbridge", "mimehdr", "fetchparse", "mailcodec", "fastclone", "rowshim")


def setup_module():
    if "ZENNO_SESSION_DIR" not in os.environ or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        pytest.skip("runs in a private session (in_private_session.sh)")


def run(*argv, **kw):
    kw.setdefault("timeout", 60)
    if "stdout" not in kw:
        kw.setdefault("capture_output", True)
    return subprocess.run(argv, text=True, **kw)


def install(prefix, destdir=None):
    env = dict(os.environ)
    if destdir:
        env["DESTDIR"] = str(destdir)
    done = run("cmake", "--install", str(BUILD), "--prefix", str(prefix), env=env, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr


def bus_owner_pid(name):
    """The process that owns `name` on the session bus, or None."""
    done = run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
               "--object-path", "/org/freedesktop/DBus",
               "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
    found = re.search(r"uint32 (\d+)", done.stdout)
    return int(found.group(1)) if done.returncode == 0 and found else None


def exec_program(entry):
    """The program an entry's Exec key starts, as the desktop reads it."""
    for line in entry.read_text().splitlines():
        if line.startswith("Exec="):
            return line[len("Exec="):]
    raise AssertionError(f"{entry} has no Exec key")


@pytest.fixture(scope="module")
def prefix():
    """The installation of the README: `cmake --install build --prefix ~/.local`."""
    local = HOME / ".local"
    install(local)
    return local


def test_installed_entries_metainfo_and_pages(prefix):
    apps = prefix / "share" / "applications"
    assert sorted(p.name for p in apps.glob("*.desktop")) == sorted(ENTRIES)
    for name, program in ENTRIES.items():
        entry = apps / name
        done = run("desktop-file-validate", str(entry))
        assert done.returncode == 0 and not done.stdout.strip(), done.stdout + done.stderr
        # Where the files went, and no quotes the path does not need.
        argv = exec_program(entry).split()
        assert argv[0] == str(prefix / "bin" / program)
        assert os.access(argv[0], os.X_OK)
        assert argv[-1] == "%u"
        assert re.search(r"^Icon=com\.zenno\.Client$", entry.read_text(), re.M)
        assert re.search(rf"^StartupWMClass={re.escape(program)}$", entry.read_text(), re.M)
        version = run(argv[0], "--version")
        assert (version.returncode, version.stdout) == (0, f"{program} {VERSION}\n")
        assert (prefix / "share" / "man" / "man1" / f"{program}.1").is_file()
        manual = run("man", "--warnings", "-l", str(prefix / "share/man/man1" / f"{program}.1"),
                     env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        assert manual.returncode == 0 and program in manual.stdout, manual.stderr
        assert "warning" not in manual.stderr
    assert (prefix / "share/icons/hicolor/scalable/apps/com.zenno.Client.svg").is_file()
    metainfo = prefix / "share" / "metainfo" / "com.zenno.Client.metainfo.xml"
    done = run("appstreamcli", "validate", "--no-net", "--strict", str(metainfo))
    assert done.returncode == 0, done.stdout + done.stderr
    assert "<launchable type=\"desktop-id\">com.zenno.Client.desktop</launchable>" in \
        metainfo.read_text()


def test_destdir_tree_for_a_package(tmp_path):
    stage = tmp_path / "stage"
    install("/usr", destdir=stage)
    # Everything below the prefix, and the entries name the prefix, not the stage.
    assert [p.name for p in stage.iterdir()] == ["usr"]
    for name, program in ENTRIES.items():
        assert exec_program(stage / "usr/share/applications" / name).split()[0] == \
            f"/usr/bin/{program}"
    assert (stage / "usr/lib/zenno/web-extensions/libzenno-helper.so").is_file()
    # The included Core holds compiled modules, so all of it lives under lib;
    # share holds no compiled code, and each module is there once, in the Core.
    assert (stage / "usr/lib/zenno/Core/version.txt").is_file()
    compiled = [p for p in (stage / "usr/share").rglob("*")
                if p.is_file() and p.open("rb").read(4) == b"\x7fELF"]
    assert compiled == []
    for module in MODULES:
        found = sorted(str(p.relative_to(stage)) for p in stage.rglob(f"{module}.cpython-*.so"))
        assert found == [f"usr/lib/zenno/Core/Code/modules/{module}.cpython-311-x86_64-linux-gnu.so"]


@runs_pages
def test_installed_shell_runs_the_included_core(prefix):
    done = run(str(prefix / "bin" / "zenno-shell"), "--timeout", "60",
               str(PAGES / "core_version.html"), env=shell_env(os.environ), timeout=120)
    version = (Path(os.environ["ZENNO_SOURCE_DIR"]) / "core" / "version.txt").read_text().strip()
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout == f"Core version {version}\n"


def test_quoted_exec_only_where_the_path_needs_it(tmp_path):
    """A prefix with a space: the entry quotes the path by the desktop entry
    rules and the desktop still starts the program."""
    spaced = tmp_path / "my apps"
    install(spaced)
    entry = spaced / "share/applications/com.zenno.SupportTool.desktop"
    assert run("desktop-file-validate", str(entry)).returncode == 0
    assert exec_program(entry) == f'"{spaced}/bin/Zenno-Support-Tool" %u'
    assert shlex.split(exec_program(entry))[0] == str(spaced / "bin/Zenno-Support-Tool")


@pytest.fixture
def desktop_session(prefix):
    """The README's registration steps, with an X display for the tool."""
    apps = prefix / "share" / "applications"
    assert run("update-desktop-database", str(apps)).returncode == 0
    done = run("xdg-mime", "default", "com.zenno.SupportTool.desktop",
               "x-scheme-handler/zennosupport")
    assert done.returncode == 0, done.stderr
    with private_display() as display:
        yield dict(os.environ, DISPLAY=display)


def test_zip_logs_through_xdg_open_and_gio_open(desktop_session):
    plugin = HOME / ".local/share/Orvel/Plugin"
    plugin.mkdir(parents=True, exist_ok=True)
    (plugin / "zenno-browser.log").touch()
    archive = HOME / "Desktop" / "ZennoLogs.zip"

    def archived():
        try:
            with zipfile.ZipFile(archive) as z:
                return "zenno-browser.log" in z.namelist() and z.testzip() is None
        except (OSError, zipfile.BadZipFile):
            return False

    # Outside a known desktop, xdg-open runs the handler itself and waits for
    # it; the tool stays until OK is pressed.
    xdg_open = subprocess.Popen(["xdg-open", "zennosupport://actions/zip_logs"],
                                env=desktop_session, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
    tool = None
    try:
        assert wait_for(archived), "xdg-open: no archive on the desktop"
        tool = bus_owner_pid("com.zenno.SupportTool")
        assert tool
        # The window is the entry's, by the class its StartupWMClass names.
        windows = run("xdotool", "search", "--classname", "^Zenno-Support-Tool$",
                      env=desktop_session)
        assert windows.returncode == 0 and windows.stdout.strip(), windows.stderr
        archive.unlink()
        # gio open hands the URL to the running tool, which writes it again.
        done = run("gio", "open", "zennosupport://actions/zip_logs", env=desktop_session)
        assert done.returncode == 0, done.stderr
        assert wait_for(archived), "gio open: no archive on the desktop"
        assert bus_owner_pid("com.zenno.SupportTool") == tool
    finally:
        if tool:
            os.kill(tool, 15)
        xdg_open.communicate(timeout=30)


@runs_pages
def test_mailto_reaches_the_client_through_gio_open(prefix, tmp_path):
    shell = str(prefix / "bin" / "zenno-shell")
    env = shell_env(os.environ)
    # The client's own request makes it the mailto handler.
    done = run(shell, "--timeout", "30", str(PAGES / "set_default.html"), env=env)
    assert done.returncode == 0 and "emailResult = 0" in done.stdout, done.stdout + done.stderr
    assert "com.zenno.Client.desktop" in run("gio", "mime", "x-scheme-handler/mailto").stdout

    (HOME / "zenno.url").write_text((PAGES / "mail_client.html").as_uri() + "\n")
    first_out = tmp_path / "first.out"
    second_out = tmp_path / "second.out"
    assert bus_owner_pid("com.zenno.Client") is None
    with open(first_out, "w") as out:
        # No client runs: gio starts one, which receives the link.
        assert subprocess.run(["gio", "open", "mailto:first@example.org"], stdout=out,
                              stderr=subprocess.STDOUT, env=env, timeout=60).returncode == 0
    assert wait_for(lambda: "mail link: mailto:first@example.org" in first_out.read_text()), \
        first_out.read_text()
    client = wait_for(lambda: bus_owner_pid("com.zenno.Client"))
    assert client
    with open(second_out, "w") as out:
        # The running client gets the second link; the start that carried it ends.
        assert subprocess.run(["gio", "open", "mailto:second@example.org?subject=Hi"], stdout=out,
                              stderr=subprocess.STDOUT, env=env, timeout=60).returncode == 0
    assert wait_for(lambda: "mail link: mailto:second@example.org?subject=Hi"
                    in first_out.read_text()), first_out.read_text()
    assert first_out.read_text().count("client ready") == 1
    # The page shuts the client down after its second link.
    assert wait_for(lambda: bus_owner_pid("com.zenno.Client") is None)
    assert "client ready" not in second_out.read_text()
