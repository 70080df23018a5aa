#!/usr/bin/python3
"""The compose view in zenno-shell's WebKit window on a private Xvfb: from
the `c` key's event to the first frame with the view painted (goal under
50 ms); anchor: Enter on a plain-text mail to its body painted, in the same
window and run (the reading pane's own switch of what it shows).

Usage: /usr/bin/python3 bench/send/bench_compose_view.py [--build DIR] [--rounds R]
"""
import argparse
import os
import pathlib
import shutil
import statistics
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"),
                str(ROOT / "tests" / "support"), str(ROOT / "tests" / "window")]

NAME = "bench_compose_view"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("ZENNO_BUILD_DIR", str(ROOT / "build")))
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    os.environ["ZENNO_BUILD_DIR"] = args.build
    os.environ["ZENNO_CORE_DIR"] = str(pathlib.Path(args.build) / "lib" / "zenno" / "Core")
    import bench_report
    import mailgen
    from dovecot import Dovecot
    from window_session import Window, write_config
    from xvfb import private_display
    rounds = 3 if bench_report.quick() else args.rounds
    root = pathlib.Path(tempfile.mkdtemp(prefix="zenno-bench-compose-"))
    compose_ms, body_ms = [], []
    try:
        with Dovecot() as server, private_display() as display:
            server.fill(mailgen.mailbox(30, seed=7, folders=False))
            server.start()
            run = Window(root, display)
            write_config(run.plugin, server.account(name="bench"), server.password)
            try:
                run.start()
                run.wait("watching", timeout=120)
                run.key("j")
                # The first round warms the caches and reads the body from the server.
                for index in range(rounds + 1):
                    run.drop_events()
                    run.key("c")
                    painted = run.wait("compose-painted", timeout=30)
                    run.key("Escape")
                    run.wait("compose-closed")
                    run.key("Return")
                    body = run.wait("body-painted", timeout=30)
                    if index:
                        compose_ms.append(painted["ms"])
                        body_ms.append(body["ms"])
            finally:
                run.close()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    compose, body = statistics.median(compose_ms), statistics.median(body_ms)
    print("compose view, key to painted: %.1f ms (median of %d: %s)" % (
        compose, len(compose_ms), ", ".join("%.1f" % v for v in compose_ms)))
    print("text mail, Enter to body painted: %.1f ms" % body)
    bench_report.report(NAME, "compose view, c key to painted (median)", compose, "ms",
                        "Enter to a text mail's body painted", body, "ms", compose / body,
                        "value < 50 ms", compose < 50)


if __name__ == "__main__":
    main()
