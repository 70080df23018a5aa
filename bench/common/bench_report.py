"""Machine-readable figures of a benchmark, for the summary table of scripts/bench.

A benchmark prints its own report as it likes and, beside it, calls report()
once per figure. When ZENNO_BENCH_OUT names a file, the figure is appended to it
as one tab-separated line:

    benchmark figure value unit anchor anchor_value anchor_unit ratio goal met

Otherwise nothing happens. The same protocol as bench_report.h.
"""

import os

_FIELDS = 10


def _field(text):
    return str(text).replace("\t", " ").replace("\r", " ").replace("\n", " ")


def quick():
    """Whether scripts/bench asked for a short run (ZENNO_BENCH_QUICK=1)."""
    return os.environ.get("ZENNO_BENCH_QUICK") == "1"


def report(benchmark, figure, value, unit, anchor, anchor_value, anchor_unit, ratio, goal, met):
    """One figure: value in unit, beside the anchor measured in the same run;
    ratio as the goal states it, goal in words ("ratio >= 0.80"), met whether
    the goal was reached, or None for a figure shown beside the others that has
    no goal of its own (goal "-")."""
    path = os.environ.get("ZENNO_BENCH_OUT")
    if not path:
        return
    fields = [benchmark, figure, "%.6g" % value, unit, anchor, "%.6g" % anchor_value,
              anchor_unit, "%.4g" % ratio, goal, "-" if met is None else "met" if met else "missed"]
    assert len(fields) == _FIELDS
    line = "\t".join(_field(f) for f in fields) + "\n"
    # One write to a file opened for appending: lines of benchmarks running
    # side by side never mix.
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_CLOEXEC, 0o644)
    try:
        os.write(fd, line.encode("utf-8"))
    finally:
        os.close(fd)
