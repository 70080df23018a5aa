#!/bin/bash
# Runs the command as a user of its own: a PID namespace where only its
# processes exist (the support tool ends the client's processes it finds), a
# session bus, and HOME, the XDG directories and the runtime directory in a
# scratch directory, which it finds in ZENNO_SESSION_DIR. Exits 77 (skipped)
# where no PID namespace may be made.
if ! unshare --pid --fork --mount-proc true 2>/dev/null; then
  echo "no private PID namespace here (needs root or user namespaces); skipped" >&2
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zenno-packaging-${ZENNO_RUN_ID:-norun}-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -m 700 "$scratch/run" "$scratch/home"
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_CURRENT_DESKTOP \
    -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u ZENNO_RESOURCES_DIR \
    HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" ZENNO_SESSION_DIR="$scratch" \
    NO_AT_BRIDGE=1 \
  unshare --pid --fork --mount-proc dbus-run-session -- "$@" \
  2> >(grep -v 'Failed to set fd limit' >&2)
