import os
import subprocess

import pytest

ZIP_OK = 0
ZIP_ERRNO = -1


@pytest.fixture
def probe():
    """Runs the archive probe; returns the printed result as an int."""
    exe = os.path.join(os.environ["ZENNO_BUILD_DIR"], "tests", "bin", "support_archive_probe")

    def run(*args, env=None):
        out = subprocess.run([exe, *args], check=True, capture_output=True, text=True, env=env)
        return int(out.stdout.strip().splitlines()[-1])

    return run
