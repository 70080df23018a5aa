#!/usr/bin/python3
"""The mail window over a store of 5,000 messages, in zenno-shell's WebKit
window on a private Xvfb: 2,000 rows loaded, every other one of them (1,000
selected rows) taken out of the list as an action takes them; from the
removal to the next frame, and the page's own work for it, against the gap
between two idle frames of the same window measured just before.

Usage: /usr/bin/python3 bench/window/bench_window_remove.py [--build DIR] [--count N]
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "bench" / "window"),
                str(ROOT / "localenv"), str(ROOT / "tests" / "support"),
                str(ROOT / "tests" / "window")]

NAME = "bench_window_remove"
FRAME_MS = 1000.0 / 60


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZENNO_BUILD_DIR",
                                                          str(ROOT / "build")))
    parser.add_argument("--count", type=int, default=5000)
    args = parser.parse_args()
    os.environ["ZENNO_BUILD_DIR"] = args.build
    os.environ["ZENNO_CORE_DIR"] = str(pathlib.Path(args.build) / "lib" / "zenno" / "Core")
    import bench_report
    from bench_window import fill_store
    from window_session import CLIENT, Window, write_config
    from xvfb import private_display
    root = pathlib.Path(tempfile.mkdtemp(prefix="zenno-bench-remove-"))
    try:
        data = root / "share" / "Orvel" / "Plugin"
        (root / "session").mkdir(parents=True)
        subprocess.run([str(CLIENT / "install.sh"), str(data)], check=True)
        fill_store(data, args.count)
        with private_display() as display:
            run = Window(root, display, timeout=120)
            write_config(run.plugin, bench="remove")
            try:
                run.start()
                removed = run.wait("removed", timeout=110)
            finally:
                run.close()
    finally:
        shutil.rmtree(root, ignore_errors=True)

    frame, work, idle = (statistics.median(removed[k]) for k in ("frame", "work", "idle"))
    print("remove 1000 selected rows of 2000 loaded: next frame after %.1f ms (rounds %s), page "
          "work %.1f ms (rounds %s); idle frame gap %.1f ms" % (
              frame, ", ".join("%.1f" % v for v in removed["frame"]), work,
              ", ".join("%.1f" % v for v in removed["work"]), idle))
    bench_report.report(NAME, "remove 1000 selected rows, to the next frame", frame, "ms",
                        "the gap between two idle frames", idle, "ms", frame / idle,
                        "value <= 16.7 ms", frame <= FRAME_MS)
    bench_report.report(NAME, "remove 1000 selected rows, page work", work, "ms",
                        "one frame at 60 Hz", FRAME_MS, "ms", work / FRAME_MS, "-", None)


if __name__ == "__main__":
    main()
