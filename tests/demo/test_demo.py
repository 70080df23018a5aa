"""Runs the demo as scripts/run does and checks its report."""

import os
import re
import subprocess
import sys

from zenno_shell import engine_env

source = os.environ["ZENNO_SOURCE_DIR"]
build = os.environ["ZENNO_BUILD_DIR"]
result = subprocess.run([os.path.join(source, "demo", "run_demo.sh"), build],
                        env=engine_env(os.environ), capture_output=True, text=True, timeout=170)
out = result.stdout
failures = []
if result.returncode != 0:
    failures.append("exit status %d" % result.returncode)
for pattern in [r"Core version\s+\d+\.\d+\.\d+ \(Python 3\.11", r"password\s+in the keyring",
                r"login\s+ok", r"messages\s+300\b", r"new\s+300\b", r"\n  INBOX\s+\d+\s+\d+",
                r"\n  \d+  .+", r"text part\s+[\d.]+ \(text/", r"new, changed, removed\s+0, 0, 0",
                r"New mail through IDLE", r"subject\s+Just arrived #1",
                r"launcher badge\s+\d+ unread", r"pings\s+2000\b", r"Done\n-+\n  total time"]:
    if not re.search(pattern, out):
        failures.append("missing from the report: %s" % pattern)
# The private session's bus daemon logs the services it starts (the window's
# accessibility bus); everything else on standard error is the demo's.
errors = "\n".join(line for line in result.stderr.splitlines()
                   if not line.startswith("dbus-daemon["))
if errors.strip():
    failures.append("standard error: %s" % errors.strip()[:2000])
if failures:
    print(out)
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("1 passed, 0 failed")
