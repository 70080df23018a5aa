"""The mail window run as scripts/run runs it, for the tests and the
benchmarks: the client installed into a fresh plug-in directory, zenno-shell's
WebKit window on a private X display, a private D-Bus session with its own
keyring and the recording notification server. The page's trace lines
("window: EVENT JSON") arrive as events; keys and clicks go to the window
through the X server (xdotool), screenshots come from it (ImageMagick)."""

import json
import os
import pathlib
import queue
import signal
import subprocess
import threading
import time

SOURCE = pathlib.Path(os.environ.get("ZENNO_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD = pathlib.Path(os.environ.get("ZENNO_BUILD_DIR", SOURCE / "build"))
CLIENT = SOURCE / "client"
SESSION = SOURCE / "localenv" / "session.sh"
ARTIFACTS = BUILD / "test-artifacts" / "window"
SIZE = (1024, 768)


def write_config(plugin, account=None, password=None, trace=True, bench=None):
    """The window's settings for the run of `plugin` (a Window's plug-in
    directory), which the Core reads for the page. A password goes into the
    keyring of the run's session, never into a file; the window then
    connects to the account at once."""
    settings = {"trace": trace}
    if account:
        settings["account"] = account
    if password:
        settings["connect"] = True
        key = "%s@%s:%s" % (account["user"], account["host"], account["port"])
        # The run's session keeps its keyring in root/session, the folder
        # Window gives it: this session's entry is there when the window starts.
        session = pathlib.Path(plugin).parents[2] / "session"
        session.mkdir(parents=True, exist_ok=True)
        subprocess.run([str(SESSION), str(CLIENT / "store_password.sh"), key], check=True,
                       env=dict(os.environ, ZENNO_SESSION_KEEP=str(session),
                                ZENNO_MAIL_PASSWORD=password))
    if bench:
        settings["bench"] = bench
    folder = pathlib.Path(plugin) / "settings"
    folder.mkdir(mode=0o700, exist_ok=True)
    (folder / "client.json").write_text(json.dumps(settings))


class Window:
    """One run of the window. `display` is the X display to show it on."""

    def __init__(self, root, display, dark=False, timeout=120, extra_env=None, options=(),
                 url="zenno:///file/client/index.html", size=SIZE):
        self.root = pathlib.Path(root)
        self.display = display
        self.plugin = self.root / "share" / "Orvel" / "Plugin"
        self.session = self.root / "session"
        self.session.mkdir(parents=True, exist_ok=True)
        subprocess.run([str(CLIENT / "install.sh"), str(self.plugin)], check=True)
        self.dark = dark
        self.timeout = timeout
        self.extra_env = extra_env or {}
        self.options = list(options)
        self.url = url
        self.size = size
        self.events = queue.Queue()
        self.seen = []
        self.output = []
        self.process = None
        self.window_id = None

    def start(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=self.display, NO_AT_BRIDGE="1",
                   GSETTINGS_SCHEMA_DIR="/usr/share/glib-2.0/schemas",
                   ZENNO_SESSION_KEEP=str(self.session))
        # GTK's dark variant is what WebKit reports as prefers-color-scheme.
        env["GTK_THEME"] = "Adwaita:dark" if self.dark else "Adwaita"
        env.update(self.extra_env)
        self.started_at = time.time()
        self.process = subprocess.Popen(
            [str(SESSION), "env", "XDG_DATA_HOME=%s" % (self.root / "share"),
             str(BUILD / "bin" / "zenno-shell"), "--preload-core",
             "--size", "%dx%d" % self.size, "--timeout", str(self.timeout), *self.options,
             self.url],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            start_new_session=True)
        threading.Thread(target=self._read, args=(self.process.stdout, True), daemon=True).start()
        threading.Thread(target=self._read, args=(self.process.stderr, False),
                         daemon=True).start()
        return self

    def _read(self, stream, events):
        for line in stream:
            self.output.append(line)
            if events and line.startswith("window: "):
                name, _, detail = line[len("window: "):].partition(" ")
                self.events.put((time.time(), name, json.loads(detail or "{}")))

    def wait(self, name, check=lambda detail: True, timeout=30):
        """The first event `name` (since the last wait that took it) whose
        detail passes `check`."""
        for index, (when, event, detail) in enumerate(self.seen):
            if event == name and check(detail):
                del self.seen[index]
                return detail
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                when, event, detail = self.events.get(timeout=0.2)
            except queue.Empty:
                if self.process.poll() is not None:
                    break
                continue
            if event == name and check(detail):
                self.last_time = when
                return detail
            self.seen.append((when, event, detail))
        raise AssertionError("no %s event; output:\n%s" % (name, "".join(self.output[-40:])))

    def drop_events(self):
        while not self.events.empty():
            self.seen.append(self.events.get())
        self.seen = []

    # -- input and pictures through the X server ------------------------------

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                              check=True, capture_output=True, text=True).stdout

    def focus(self):
        # The display is this run's own: the one visible Zenno window is ours.
        if self.window_id is None:
            self.window_id = self._xdotool("search", "--sync", "--onlyvisible", "--name",
                                           "Zenno").split()[0]
        self._xdotool("windowfocus", "--sync", self.window_id)

    def key(self, *keys):
        self.focus()
        self._xdotool("key", "--delay", "30", *keys)

    def type(self, text):
        self.focus()
        self._xdotool("type", "--delay", "30", text)

    def click(self, x, y):
        self.focus()
        self._xdotool("mousemove", "--sync", str(int(x)), str(int(y)), "click", "1")

    def screenshot(self, name):
        # The frame after the last change is out by now.
        time.sleep(0.3)
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        path = ARTIFACTS / (name + ".png")
        subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                        "%dx%d+0+0" % self.size, str(path)], check=True)
        return path

    def recorded(self):
        log = self.session / "recorder.jsonl"
        if not log.exists():
            return []
        return [json.loads(line) for line in log.read_text().splitlines() if line.strip()]

    def shell_started(self):
        """When the shell process of this run started (and made its window), in
        seconds since the epoch, to the kernel's clock tick."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            found = subprocess.run(["pgrep", "-g", str(self.process.pid), "^zenno-shell"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                with open("/proc/%s/stat" % found[0]) as stat:
                    ticks = int(stat.read().rsplit(")", 1)[1].split()[19])
                # The start is counted from boot; the boot's wall-clock time
                # comes from the two clocks, since /proc/stat's btime is cut
                # to whole seconds (which put the start up to 1 s early).
                boot = time.time() - time.clock_gettime(time.CLOCK_BOOTTIME)
                return boot + ticks / os.sysconf("SC_CLK_TCK")
            time.sleep(0.005)
        raise AssertionError("no zenno-shell in the run")

    def helper_log(self):
        log = self.plugin / "zenno-browser.log"
        return log.read_text(errors="replace")[-3000:] if log.exists() else "(no helper log)"

    def close(self):
        # The run is a process group of its own: the session, its bus, the
        # keyring, the shell and its web processes end together.
        if self.process is None:
            return
        for signal_number, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            try:
                os.killpg(self.process.pid, signal_number)
            except ProcessLookupError:
                break
            try:
                self.process.wait(timeout=wait)
                break
            except subprocess.TimeoutExpired:
                continue
