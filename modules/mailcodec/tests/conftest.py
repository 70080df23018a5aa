"""The instruction-set path under test: ZENNO_MAILCODEC_PATH forces one (CTest
runs the suite once per path); on a processor without it the run is skipped."""

import os

import pytest

import mailcodec

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these runs


def cpu_flags():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("flags"):
                return set(line.split(":", 1)[1].split())
    return set()


REQUIRED_FLAGS = {"scalar": set(), "sse4.1": {"ssse3", "sse4_1"}, "avx2": {"avx2"},
                  "avx512": {"avx512bw", "avx512vbmi", "avx512_vbmi2", "popcnt", "bmi2"}}


def supported_paths():
    flags = cpu_flags()
    return [name for name, needed in REQUIRED_FLAGS.items() if needed <= flags]


def pytest_report_header(config):
    return "mailcodec path: %s" % mailcodec._path


def pytest_sessionstart(session):
    wanted = os.environ.get("ZENNO_MAILCODEC_PATH")
    if wanted in REQUIRED_FLAGS and wanted not in supported_paths():
        pytest.exit("this processor lacks the %s path: mailcodec tests skipped" % wanted,
                    returncode=SKIPPED)
