#!/bin/sh
# Runs the command in a PID namespace of its own with its own /proc, where only
# the processes it starts exist. Exits 77 (skipped) where that is not allowed.
if ! unshare --pid --fork --mount-proc true 2>/dev/null; then
  echo "no private PID namespace here (needs root or user namespaces); skipped" >&2
  exit 77
fi
exec unshare --pid --fork --mount-proc "$@"
