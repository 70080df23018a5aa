#!/bin/bash
# Runs a command in a private desktop session: its own D-Bus session bus, an
# unlocked gnome-keyring (secrets only) and the recording notification server,
# with HOME and the XDG directories in a scratch directory. The command finds
#   ZENNO_RECORDER_LOG  the recorder's JSON lines
#   ZENNO_SESSION_DIR   the scratch directory (removed afterwards)
# ZENNO_SESSION_KEEP=DIR uses DIR (which must exist) as the scratch directory
# and leaves it in place. Exits with the command's status.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" != "--inside" ]]; then
  if [[ -n "${ZENNO_SESSION_KEEP:-}" ]]; then
    # A directory of the caller's: kept, so a second session finds the same
    # keyring and the caller can read the recorder's lines afterwards.
    scratch=$(cd "$ZENNO_SESSION_KEEP" && pwd)
  else
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/zenno-session.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
  fi
  rm -rf "$scratch/run" "$scratch/recorder.ready"
  mkdir -m 700 "$scratch/run"
  status=0
  # A sanitizer runtime preloaded into the caller stays out of the session:
  # gnome-keyring hangs under it. The bus, and every service it starts, write
  # to the session's log, not to the caller's output: a service that outlives
  # the session would keep that output open, and whoever reads it would wait.
  # The command gets the caller's output back through descriptors 7 and 8.
  env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL -u XDG_CURRENT_DESKTOP -u LD_PRELOAD \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
    XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
    XDG_RUNTIME_DIR="$scratch/run" ZENNO_SESSION_DIR="$scratch" \
    dbus-run-session -- "$0" --inside "$@" 7>&1 8>&2 >"$scratch/bus.log" 2>&1 \
    || status=$?
  if [[ $status -ne 0 ]]; then
    grep -v 'Failed to set fd limit' "$scratch/bus.log" >&2 || true
  fi
  exit $status
fi
shift
exec 1>&7 2>&8 7>&- 8>&-

mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
# Reads the new login keyring's password from standard input: created and
# unlocked with it, no prompt. The daemon outlives this script until the bus
# goes, so it keeps none of the caller's output open: whoever reads that
# output would wait for it.
echo -n "session-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1

export ZENNO_RECORDER_LOG="$ZENNO_SESSION_DIR/recorder.jsonl"
: >>"$ZENNO_RECORDER_LOG"
/usr/bin/python3 "$here/recorder.py" "$ZENNO_RECORDER_LOG" "$ZENNO_SESSION_DIR/recorder.ready" &
recorder=$!
trap 'kill "$recorder" 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [[ -e "$ZENNO_SESSION_DIR/recorder.ready" ]] && break
  kill -0 "$recorder" 2>/dev/null || { echo "session.sh: the recorder did not start" >&2; exit 1; }
  sleep 0.05
done
[[ -e "$ZENNO_SESSION_DIR/recorder.ready" ]] || { echo "session.sh: the recorder is not ready" >&2; exit 1; }

status=0
"$@" || status=$?
kill "$recorder" 2>/dev/null || true
wait "$recorder" 2>/dev/null || true
exit $status
