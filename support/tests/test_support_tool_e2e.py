"""Zenno-Support-Tool end to end: a real X server (Xvfb), the private session
bus this test runs on, the window read through the accessibility bus and keys
pressed with xdotool. Each tool runs in a private PID namespace, so it stops
only the stand-in client started beside it, never a client elsewhere."""
import os
import shutil
import subprocess
import time
import zipfile

import pytest

gi = pytest.importorskip("gi")
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from waiting import wait_for  # noqa: E402
from xvfb import private_display  # noqa: E402

BUILD = os.environ["ZENNO_BUILD_DIR"]
TOOL = os.path.join(BUILD, "bin", "Zenno-Support-Tool")
STAND_IN = os.path.join(BUILD, "tests", "bin", "support_stand_in")
ARTIFACTS = os.path.join(BUILD, "test-artifacts", "support")
PRIVATE_PIDS = ["unshare", "--pid", "--kill-child", "--mount-proc"]

WINDOW_TITLE = "Zenno Support Tool"
CONFIRM_TITLE = "Delete Zenno's data files"
CONFIRM_QUESTION = "Delete Zenno's data files?"
IDLE = "Waiting for a support action."
ZIP_WAIT = "Please wait while the support tool creates a zip archive containing Zenno's log files."
ZIP_DONE = "Successfully created zip file containing Zenno logs."
NO_ACTION = ("No support action was given. The support tool runs for the links "
             "zennosupport://actions/zip_logs and zennosupport://actions/delete_zenno_data.")
UNKNOWN_ACTION = "This link is not a support action: "
ZIP_FAILED = "Failed to create zip file of Zenno logs."
DELETE_WAIT = "Please wait while the support tool deletes Zenno's data files."
DELETE_DONE = "Zenno's data files have been successfully deleted."


def setup_module():
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        pytest.skip("needs a private session bus (run under dbus-run-session)")
    if subprocess.run(PRIVATE_PIDS + ["true"], capture_output=True).returncode != 0:
        pytest.skip("no private PID namespace here")


@pytest.fixture(scope="module")
def display():
    with private_display() as name:
        yield name


def tree(root):
    """Every file below root with its contents."""
    found = {}
    for parent, _, files in os.walk(root):
        for name in files:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


class User:
    """A user with the client's data and a desktop of their own, on the test display."""

    def __init__(self, base, display):
        home = base / "home"
        self.desktop = home / "Schreibtisch"
        self.maker = home / "data" / "Orvel"
        self.plugin = self.maker / "Plugin"
        config = home / ".config"
        for d in (config, self.desktop, self.maker / "Cache", self.plugin / "logs",
                  self.plugin / "Core-1.0"):
            d.mkdir(parents=True)
        (config / "user-dirs.dirs").write_text('XDG_DESKTOP_DIR="$HOME/Schreibtisch"\n')
        files = {
            self.maker / "Cache" / "index": b"browser cache",
            self.maker / "settings.dat": b"settings",
            self.plugin / "core.log": b"core log\n",
            self.plugin / "core.log.1": b"older core log\n",
            self.plugin / "logs" / "ui.log": b"ui log\n",
            self.plugin / "notes.txt": b"not a log",
            self.plugin / "local.dat": b"the user's local data",
            self.plugin / "Core-1.0" / "version.txt": b"1.0",
        }
        for path, data in files.items():
            path.write_bytes(data)
        self.env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
        self.env.update(HOME=str(home), XDG_DATA_HOME=str(home / "data"),
                        XDG_CONFIG_HOME=str(config), DISPLAY=display, GSETTINGS_BACKEND="memory")
        self.tools = []

    def zip_done(self):
        """The message of a written archive, which says where it is."""
        return f"{ZIP_DONE}\nThe archive is {self.desktop / 'ZennoLogs.zip'}"

    def open_url(self, url, client=None):
        """Opens the URL as the desktop would: starts the tool, which hands the URL
        to the running one if there is one. With `client`, a stand-in client runs
        beside it."""
        if client:
            command = PRIVATE_PIDS + ["sh", "-c", '"$1" & exec "$2" "$3"', "sh", client, TOOL, url]
        else:
            command = PRIVATE_PIDS + [TOOL, url]
        tool = subprocess.Popen(command, env=self.env)
        self.tools.append(tool)
        return tool

    def open_url_as_desktop(self, url, applications):
        """Opens the URL through GIO, as the desktop does, which finds the tool
        by the scheme its desktop entry declares."""
        env = dict(self.env, XDG_DATA_DIRS=f"{applications}:/usr/share")
        # The stand-in as the namespace's first process keeps it alive after gio
        # has started the tool and gone.
        tool = subprocess.Popen(PRIVATE_PIDS + [STAND_IN, "init", shutil.which("gio"), "open", url],
                                env=env)
        self.tools.append(tool)
        return tool

    def close(self):
        for tool in self.tools:
            if tool.poll() is None:
                # unshare holds SIGTERM back while its child runs; its end
                # takes the whole namespace with it.
                tool.kill()
                tool.wait()
        # The bus lets the tool's name go a moment after the tool has gone; a
        # tool started before then hands its URL to the one that is gone.
        assert wait_for(lambda: not tool_on_bus(), 10.0), "the tool's bus name stays taken"


def tool_on_bus():
    reply = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                            "--object-path", "/org/freedesktop/DBus", "--method",
                            "org.freedesktop.DBus.NameHasOwner", "com.zenno.SupportTool"],
                           capture_output=True, text=True)
    return reply.stdout.strip() == "(true,)"


@pytest.fixture
def user(tmp_path, display):
    u = User(tmp_path, display)
    yield u
    u.close()


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def find(node, role, name=None):
    if node is None:
        return None
    if node.get_role_name() == role and (name is None or node.get_name() == name):
        return node
    for child in children(node):
        hit = find(child, role, name)
        if hit:
            return hit
    return None


class Screen:
    """What the tool shows, read through the accessibility bus."""

    def __init__(self, display):
        self.display = display

    def _app(self):
        for app in children(Atspi.get_desktop(0)):
            try:
                if app is not None and app.get_name() == "Zenno-Support-Tool":
                    app.clear_cache()
                    if find(app, "frame", WINDOW_TITLE):
                        return app
            except GLib.GError:
                # The tool of an earlier case, gone while the tree was read.
                continue
        return None

    def window(self):
        return find(self._app(), "frame", WINDOW_TITLE)

    def message(self):
        window = self.window()
        label = find(window, "label") if window else None
        return label.get_name() if label else None

    def ok_button(self):
        return find(self.window(), "push button", "OK")

    def ok_enabled(self):
        button = self.ok_button()
        return bool(button) and button.get_state_set().contains(Atspi.StateType.ENABLED)

    def confirmation(self):
        app = self._app()
        if app is None:
            return None
        try:
            for top in children(app):
                if top is not None and top.get_role_name() == "alert" and \
                        find(top, "label", CONFIRM_QUESTION):
                    return top
        except GLib.GError:
            pass  # the tool went away while the tree was read
        return None

    def wait_message(self, text, timeout=30.0):
        assert wait_for(lambda: self.message() == text, timeout), \
            f"message {self.message()!r}, expected {text!r}"

    def answer_confirmation(self, key):
        """Presses `key` in the confirmation dialog, as the user would."""
        assert wait_for(self.confirmation), "no confirmation dialog"
        # Focus first, then type to the focused window: a key sent to the dialog
        # itself would fail once the key press has closed it.
        env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{CONFIRM_TITLE}$",
                        "windowfocus", "--sync"], check=True, timeout=20, env=env)
        subprocess.run(["xdotool", "key", key], check=True, timeout=20, env=env)
        assert wait_for(lambda: self.confirmation() is None), "confirmation still shown"

    def press_ok(self):
        assert self.ok_enabled()
        self.ok_button().do_action(0)

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        time.sleep(0.3)  # the last change drawn
        subprocess.run(["import", "-display", self.display, "-window", "root",
                        os.path.join(ARTIFACTS, name)], check=True, timeout=30)


@pytest.fixture
def screen(display):
    return Screen(display)


@pytest.fixture
def applications(tmp_path):
    """The tool's desktop entry installed in a data directory of its own, with
    the MIME cache that installing it makes."""
    apps = tmp_path / "share" / "applications"
    apps.mkdir(parents=True)
    shutil.copy(os.path.join(BUILD, "share", "applications", "com.zenno.SupportTool.desktop"), apps)
    subprocess.run(["update-desktop-database", str(apps)], check=True)
    return apps.parent


def test_zip_logs_url_in_capitals(user, screen, applications):
    tool = user.open_url_as_desktop("ZENNOSUPPORT://ACTIONS/ZIP_LOGS", applications)
    screen.wait_message(user.zip_done())
    assert screen.ok_enabled()
    with zipfile.ZipFile(user.desktop / "ZennoLogs.zip") as z:
        assert z.testzip() is None
        assert sorted(z.namelist()) == ["core.log", "core.log.1", "logs/ui.log"]
        assert z.read("logs/ui.log") == b"ui log\n"
    screen.screenshot("zip-logs-finished.png")

    # A URL that is not one of the actions (a trailing slash) reaches the
    # running tool, which ignores it.
    other = user.open_url("zennosupport://actions/delete_zenno_data/")
    assert other.wait(timeout=20) == 0
    time.sleep(0.5)
    assert screen.confirmation() is None
    assert screen.message() == user.zip_done()

    screen.press_ok()
    assert tool.wait(timeout=20) == 0


def test_delete_confirmed_stops_the_client_and_deletes(user, screen):
    client = shutil.copy(STAND_IN, user.maker.parent / "zenno-shell")
    tool = user.open_url("zennosupport://actions/delete_zenno_data", client=client)
    screen.answer_confirmation("alt+d")
    # The running client is given its 5 seconds to quit before it is asked to.
    screen.wait_message(DELETE_WAIT, timeout=5)
    assert not screen.ok_enabled()

    # While the action runs, another one is refused, not queued.
    other = user.open_url("zennosupport://actions/zip_logs")
    assert other.wait(timeout=20) == 0

    screen.wait_message(DELETE_DONE)
    assert screen.ok_enabled()
    screen.screenshot("delete-data-finished.png")
    assert tree(user.maker) == {
        "Cache/index": b"browser cache",
        "Plugin/.orvel/local/local-0/local.dat": b"the user's local data",
    }
    assert not (user.desktop / "ZennoLogs.zip").exists()

    screen.press_ok()
    assert tool.wait(timeout=20) == 0


def test_delete_cancelled_changes_nothing(user, screen):
    before = tree(user.maker)
    client = shutil.copy(STAND_IN, user.maker.parent / "zenno-shell")
    tool = user.open_url("zennosupport://actions/delete_zenno_data", client=client)
    screen.answer_confirmation("Escape")
    time.sleep(0.5)
    assert screen.message() == IDLE
    assert not screen.ok_enabled()
    assert tree(user.maker) == before

    # The tool waits for another URL; this one finds the client still running
    # and waits for it, which shows that the cancel left it alone.
    user.open_url("zennosupport://actions/zip_logs").wait(timeout=20)
    screen.wait_message(ZIP_WAIT, timeout=5)
    screen.wait_message(user.zip_done())
    assert tree(user.maker) == before
    screen.press_ok()
    assert tool.wait(timeout=20) == 0


@pytest.mark.parametrize("key", ["Return", "KP_Enter", "space"])
def test_delete_is_not_the_default_of_the_confirmation(user, screen, key):
    before = tree(user.maker)
    user.open_url("zennosupport://actions/delete_zenno_data")
    screen.answer_confirmation(key)
    time.sleep(0.5)
    assert screen.message() == IDLE
    assert tree(user.maker) == before


def test_zip_logs_failure_is_reported(user, screen):
    shutil.rmtree(user.desktop)
    user.desktop.write_bytes(b"not a directory")
    tool = user.open_url("zennosupport://actions/zip_logs")
    screen.wait_message(ZIP_FAILED)
    screen.press_ok()
    assert tool.wait(timeout=20) == 0


@pytest.mark.parametrize("url", [None, "zennosupport://actions/zip_logs/", "zennosupport://other"])
def test_no_action_says_so_and_ok_ends_the_tool(user, screen, url):
    tool = subprocess.Popen(PRIVATE_PIDS + [TOOL] + ([url] if url else []), env=user.env)
    user.tools.append(tool)
    screen.wait_message(NO_ACTION if url is None else UNKNOWN_ACTION + url)
    assert wait_for(screen.ok_enabled)
    screen.press_ok()
    assert tool.wait(timeout=20) == 0
