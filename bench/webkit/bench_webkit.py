"""The WebKit engine's figures, each beside its anchor from the same run, on a
private Xvfb:

- start to first script: process start to the page's first statement (the
  wall-clock time stamp the page logs), zenno-shell against
  the minimal WebKitWebView program (bench/webkit/minimal_view.c) on the same
  page; goal at most 1.2 times the anchor;
- start to first paint: process start to the first requestAnimationFrame
  callback after load, the same two programs; goal at most 1.2 times;
- resident memory of the UI process and its web processes with the mail
  window loaded (its account form, the Core running), beside the anchor's
  with the same page (no goal of its own).

The page -> Core -> page round trip is core_host_bench's, against its socket
pair.

Runs alternate between the programs, and the median of each is reported.

    /usr/bin/python3 bench/webkit/bench_webkit.py [--build-dir BUILD]
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE.parent / "common"))
sys.path.insert(0, str(ROOT / "localenv"))
import bench_report  # noqa: E402
from xvfb import private_display  # noqa: E402

NAME = "bench_webkit"


def first_lines(command, env, wanted, stop):
    """Starts `command`; returns (start wall-clock ms, {prefix: line}) once a
    line starting with every prefix of `wanted` has arrived, or `stop`
    arrives, then ends the program. `wanted` may be empty."""
    start = time.time() * 1000.0
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    seen = {}
    try:
        for line in process.stdout:
            for prefix in wanted:
                if line.startswith(prefix) and prefix not in seen:
                    seen[prefix] = line.strip()
            if all(p in seen for p in wanted) or line.startswith(stop):
                break
    finally:
        process.kill()
        process.wait()
    return start, seen


def timings(command, env):
    start, seen = first_lines(command, env, ("first ", "paint "), "done")
    if len(seen) != 2:
        raise SystemExit("%s printed no time stamps: %r" % (command[0], seen))
    return (float(seen["first "].split()[1]) - start, float(seen["paint "].split()[1]) - start)


def rss_kib(pid):
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid, name):
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            comm, rest = (entry / "stat").read_text().rsplit(")", 1)
        except OSError:
            continue
        if int(rest.split()[1]) == pid and name in comm:
            found.append(int(entry.name))
    return found


def memory(command, env, ready):
    """Resident KiB of the program and its web processes once `ready` is printed."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    try:
        for line in process.stdout:
            if line.startswith(ready):
                return rss_kib(process.pid) + sum(
                    rss_kib(p) for p in children(process.pid, "WebKitWebProces"))
        raise SystemExit("%s never printed %r" % (command[0], ready))
    finally:
        process.kill()
        process.wait()


def client_home():
    """A home whose plug-in directory holds the mail window before its first
    account: the window shows the account form once the Core has answered."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="zenno-webkit-bench-"))
    plugin = home / "data" / "Orvel" / "Plugin"
    subprocess.run([str(ROOT / "client" / "install.sh"), str(plugin)], check=True)
    (plugin / "settings").mkdir(mode=0o700)
    (plugin / "settings" / "client.json").write_text('{"trace": true}')
    return home, plugin / "client"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.environ.get("ZENNO_BUILD_DIR", "build"))
    args = parser.parse_args()
    build = pathlib.Path(args.build_dir).resolve()
    shell = str(build / "bin" / "zenno-shell")
    anchor = str(build / "bench" / "webkit-anchor" / "minimal_view")
    rounds = 3 if bench_report.quick() else 7
    page = (HERE / "first_paint.html").as_uri()

    with private_display() as display:
        env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        ours, theirs = [], []
        for _ in range(rounds):
            ours.append(timings([shell, "--timeout", "30", page], env))
            theirs.append(timings([anchor, page], env))
        for index, figure in ((0, "start to first script"), (1, "start to first paint")):
            value = statistics.median(t[index] for t in ours)
            base = statistics.median(t[index] for t in theirs)
            print("%s: zenno-shell %.1f ms, minimal WebKitWebView %.1f ms" % (figure, value, base))
            bench_report.report(NAME, figure + " (median)", value, "ms",
                                "minimal WebKitWebView program", base, "ms", value / base,
                                "ratio <= 1.20", value / base <= 1.2)

        home, client = client_home()
        try:
            client_env = dict(env, HOME=str(home), XDG_DATA_HOME=str(home / "data"))
            ours_kib = memory([shell, "--timeout", "60",
                               "zenno:///file/client/index.html"], client_env, "window: setup")
            theirs_kib = memory([anchor, (client / "index.html").as_uri()], client_env, "loaded")
        finally:
            shutil.rmtree(home, ignore_errors=True)
        print("resident memory, UI and web processes, mail window loaded: zenno-shell %d KiB, "
              "minimal WebKitWebView %d KiB" % (ours_kib, theirs_kib))
        bench_report.report(NAME, "resident memory, UI + web process, mail window loaded",
                            ours_kib / 1024,
                            "MiB", "minimal WebKitWebView program, same page", theirs_kib / 1024,
                            "MiB", ours_kib / theirs_kib, "-", None)


if __name__ == "__main__":
    main()
