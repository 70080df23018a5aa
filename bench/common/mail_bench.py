"""What the mail benchmarks share: their arguments, and the build's Core on
sys.path for the Core run in the benchmark's own process."""

import argparse
import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def arguments(doc, count, rounds):
    """--build, --count and --rounds (defaults: count and rounds); the Core of
    the build is importable afterwards."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZENNO_BUILD_DIR") or
                        str(ROOT / "build"))
    parser.add_argument("--count", type=int, default=count)
    parser.add_argument("--rounds", type=int, default=rounds)
    args = parser.parse_args()
    args.core_dir = pathlib.Path(args.build) / "lib" / "zenno" / "Core"
    os.environ["ZENNO_CORE_DIR"] = str(args.core_dir)
    sys.path[:0] = [str(pathlib.Path(args.build) / "python")]
    return args
