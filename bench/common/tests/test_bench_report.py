"""The figure protocol between the benchmarks and scripts/bench: the C and the
Python helper write the same line, and scripts/bench turns the lines into its
table and notices a benchmark that reports nothing."""

import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(os.environ["ZENNO_SOURCE_DIR"])
sys.path.insert(0, str(ROOT / "bench" / "common"))
import bench_report  # noqa: E402

PROBE = os.environ["BENCH_REPORT_PROBE"]

# (arguments, the fields the line must hold)
CASES = [
    (("queues_bench", "one-way", 2500000.0, "msg/s", "pipe", 800000.0, "msg/s", 3.125,
      "figure >= 2000000 msg/s", 1),
     ["queues_bench", "one-way", "2.5e+06", "msg/s", "pipe", "800000", "msg/s", "3.125",
      "figure >= 2000000 msg/s", "met"]),
    # Tabs and line breaks inside a text would split the line: they become spaces.
    (("b", "a\tfigure\nwith breaks", 0.25, "us", "anchor\r", 1.5, "us", 6.0, "ratio >= 4x", 0),
     ["b", "a figure with breaks", "0.25", "us", "anchor ", "1.5", "us", "6", "ratio >= 4x",
      "missed"]),
    # A figure without a goal of its own.
    (("log", "8 threads", 407117.0, "lines/s", "raw", 527997.0, "lines/s", 0.771, "-", -1),
     ["log", "8 threads", "407117", "lines/s", "raw", "527997", "lines/s", "0.771", "-", "-"]),
]


def c_line(tmp_path, args):
    out = tmp_path / "c.tsv"
    env = dict(os.environ, ZENNO_BENCH_OUT=str(out))
    subprocess.run([PROBE, *map(str, args)], env=env, check=True)
    return out.read_text()


def python_line(tmp_path, monkeypatch, args):
    out = tmp_path / "py.tsv"
    monkeypatch.setenv("ZENNO_BENCH_OUT", str(out))
    *fields, met = args
    bench_report.report(*fields, None if met < 0 else bool(met))
    return out.read_text()


@pytest.mark.parametrize("args,expected", CASES)
def test_both_helpers_write_the_same_line(tmp_path, monkeypatch, args, expected):
    c = c_line(tmp_path, args)
    assert c == python_line(tmp_path, monkeypatch, args)
    assert c.endswith("\n") and c.count("\n") == 1
    assert c[:-1].split("\t") == expected


def test_lines_are_appended_and_nothing_is_written_without_the_variable(tmp_path, monkeypatch):
    args = CASES[0][0]
    out = tmp_path / "out.tsv"
    env = dict(os.environ, ZENNO_BENCH_OUT=str(out))
    for _ in range(2):
        subprocess.run([PROBE, *map(str, args)], env=env, check=True)
    assert len(out.read_text().splitlines()) == 2

    monkeypatch.delenv("ZENNO_BENCH_OUT", raising=False)
    env = {k: v for k, v in os.environ.items() if k != "ZENNO_BENCH_OUT"}
    monkeypatch.chdir(tmp_path)
    subprocess.run([PROBE, *map(str, args)], env=env, check=True)
    bench_report.report(*args[:-1], True)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.tsv"]


def fake_build(tmp_path):
    """A build folder whose bench/ holds a benchmark that reports two figures
    through the Python helper and one that crashes before reporting."""
    bench = tmp_path / "build" / "bench"
    bench.mkdir(parents=True)
    good = bench / "fake_good_bench"
    good.write_text(
        "#!%s\nimport sys\nsys.path.insert(0, %r)\nimport bench_report\n"
        "print('own output of the benchmark')\n"
        "bench_report.report('fake_good_bench', 'round trip', 12.5, 'us', 'socket pair', 5.0,"
        " 'us', 2.5, 'median <= 50 us', True)\n"
        "bench_report.report('fake_good_bench', 'one way', 150000, 'msg/s', 'pipe', 300000,"
        " 'msg/s', 0.5, 'figure >= 200000 msg/s', False)\n"
        % (sys.executable, str(ROOT / "bench" / "common")))
    bad = bench / "fake_bad_bench"
    bad.write_text("#!/bin/sh\necho starting\nexit 3\n")
    for program in (good, bad):
        program.chmod(0o755)
    return tmp_path / "build"


def run_bench(build, *args):
    env = dict(os.environ, ZENNO_BUILD=str(build))
    return subprocess.run([str(ROOT / "scripts" / "bench"), "--no-build", *args], env=env,
                          capture_output=True, text=True, timeout=60)


def test_table_shows_each_figure_with_its_anchor_and_the_failed_benchmark(tmp_path):
    build = fake_build(tmp_path)
    result = run_bench(build, "fake_good_bench", "fake_bad_bench")
    assert result.returncode == 1, result.stderr
    out = result.stdout
    assert "own output of the benchmark" in out
    table = out[out.index("benchmarks in"):].splitlines()
    rows = {line.split("  ")[0]: line for line in table if line.startswith("fake_")}
    good = [line for line in table if line.startswith("fake_good_bench")]
    assert len(good) == 2
    assert "12.50 us" in good[0] and "socket pair: 5.00 us" in good[0] and "met" in good[0]
    assert "150,000 msg/s" in good[1] and "pipe: 300,000 msg/s" in good[1]
    assert good[1].rstrip().endswith("missed")
    assert "failed (exit 3)" in rows["fake_bad_bench"]
    assert "1 of 2 goals met; 1 benchmark failed" in out


def test_markdown_table_and_unknown_names(tmp_path):
    build = fake_build(tmp_path)
    result = run_bench(build, "--markdown", "fake_good_bench")
    assert result.returncode == 0, result.stderr
    lines = [line for line in result.stdout.splitlines() if line.startswith("|")]
    assert lines[0].startswith("| benchmark | figure | value |")
    assert len(lines) == 4  # header, rule, two figures
    assert "| fake_good_bench | round trip | 12.50 us | socket pair: 5.00 us |" in lines[2]

    result = run_bench(build, "no_such_bench")
    assert result.returncode == 2
    assert "no benchmark named no_such_bench" in result.stderr
