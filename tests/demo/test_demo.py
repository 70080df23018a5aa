"""Runs the demo as scripts/run does and checks its report."""

import os
import re
import shutil
import stat
import subprocess
import sys

source = os.environ["ZENNO_SOURCE_DIR"]
build = os.environ["ZENNO_BUILD_DIR"]
# As on a machine without a display: the demo starts a display of its own.
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
result = subprocess.run([os.path.join(source, "demo", "run_demo.sh"), build, "--keep"],
                        env=env, capture_output=True, text=True, timeout=170)
out = result.stdout
failures = []
kept = re.match(r"demo: data directory (.+)\n", result.stderr)
stderr = result.stderr[kept.end():] if kept else result.stderr
if kept:
    # What the demo leaves in the user's plug-in directory is theirs alone.
    plugin = os.path.join(kept.group(1), "share", "Orvel", "Plugin")
    for path, mode in [(plugin, 0o700), (os.path.join(plugin, "mail.db"), 0o600)]:
        found = stat.S_IMODE(os.stat(path).st_mode) if os.path.exists(path) else None
        if found != mode:
            failures.append("%s has mode %s, not %o" % (path, found and oct(found), mode))
    # The private server's password ("pw-" and 16 hex digits, localenv/dovecot.py)
    # is in the session's keyring only: no file of the run holds it.
    for folder, _, names in os.walk(kept.group(1)):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as handle:
                    if re.search(rb"pw-[0-9a-f]{16}", handle.read()):
                        failures.append("the password is in %s" % path)
    shutil.rmtree(kept.group(1))
else:
    failures.append("no data directory reported: %s" % result.stderr[:200])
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
errors = "\n".join(line for line in stderr.splitlines() if not line.startswith("dbus-daemon["))
if errors.strip():
    failures.append("standard error: %s" % errors.strip()[:2000])
if failures:
    print(out)
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("1 passed, 0 failed")
