#!/bin/bash
# Runs a command in a private desktop session: its own D-Bus session bus, an
# unlocked gnome-keyring (secrets only) and the recording notification server,
# with HOME and the XDG directories in a scratch directory. The command finds
#   ZENNO_RECORDER_LOG  the recorder's JSON lines
#   ZENNO_SESSION_DIR   the scratch directory (removed afterwards)
# ZENNO_SESSION_KEEP=DIR uses DIR (which must exist) as the scratch directory
# and leaves it in place. Exits with the command's status.
#
# The bus, the keyring and the recorder are this script's children, ended (and
# waited for) when it exits, also when it is ended by SIGTERM, SIGINT or
# SIGHUP; were it killed outright, they get SIGKILL from the kernel
# (setpriv --pdeathsig). The scratch directory carries the run's id
# (ZENNO_RUN_ID, localenv/private_run.py), as do the services' environments.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=run_guard.sh
source "$here/run_guard.sh"
ensure_run_id

if [[ -n "${ZENNO_SESSION_KEEP:-}" ]]; then
  # A directory of the caller's: kept, so a second session finds the same
  # keyring and the caller can read the recorder's lines afterwards.
  scratch=$(cd "$ZENNO_SESSION_KEEP" && pwd)
  owned=0
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/zenno-session-$ZENNO_RUN_ID-XXXXXXXX")
  owned=1
fi

services=()
command_pid=
finish() {
  local status=$?
  # A second signal does not cut the cleanup short.
  trap '' TERM INT HUP
  trap - EXIT
  [[ -n $command_pid ]] && stop_child "$command_pid"
  # The services in the reverse order of their start: the bus last.
  local index
  for ((index = ${#services[@]} - 1; index >= 0; index--)); do
    stop_child "${services[index]}" 5
  done
  if [[ $status -ne 0 && -f $scratch/bus.log ]]; then
    grep -v 'Failed to set fd limit' "$scratch/bus.log" >&2 || true
  fi
  [[ $owned == 1 ]] && rm -rf "$scratch"
  exit "$status"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

rm -rf "$scratch/run" "$scratch/recorder.ready"
mkdir -m 700 "$scratch/run"
# A sanitizer runtime preloaded into the caller stays out of the session:
# gnome-keyring hangs under it.
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL XDG_CURRENT_DESKTOP LD_PRELOAD
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
  XDG_RUNTIME_DIR="$scratch/run" ZENNO_SESSION_DIR="$scratch"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
dies_with_me=(setpriv --pdeathsig KILL --)

# The bus, and every service it starts, write to the session's log, not to
# the caller's output: whoever reads that output would otherwise wait for
# them.
bus="$scratch/run/bus"
"${dies_with_me[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" \
  </dev/null >"$scratch/bus.log" 2>&1 &
services+=($!)
for _ in $(seq 200); do
  [[ -S $bus ]] && break
  kill -0 "${services[0]}" 2>/dev/null || { echo "session.sh: the bus did not start" >&2; exit 1; }
  sleep 0.05
done
[[ -S $bus ]] || { echo "session.sh: the bus is not ready" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"

# Reads the new login keyring's password from standard input: created and
# unlocked with it, no prompt.
echo -n "session-password" | "${dies_with_me[@]}" gnome-keyring-daemon --foreground --unlock \
  --components=secrets >>"$scratch/bus.log" 2>&1 &
services+=($!)

export ZENNO_RECORDER_LOG="$ZENNO_SESSION_DIR/recorder.jsonl"
: >>"$ZENNO_RECORDER_LOG"
"${dies_with_me[@]}" /usr/bin/python3 "$here/recorder.py" "$ZENNO_RECORDER_LOG" \
  "$ZENNO_SESSION_DIR/recorder.ready" </dev/null &
services+=($!)
recorder=$!
for _ in $(seq 200); do
  [[ -e "$ZENNO_SESSION_DIR/recorder.ready" ]] && break
  kill -0 "$recorder" 2>/dev/null || { echo "session.sh: the recorder did not start" >&2; exit 1; }
  sleep 0.05
done
[[ -e "$ZENNO_SESSION_DIR/recorder.ready" ]] || { echo "session.sh: the recorder is not ready" >&2; exit 1; }
# The keyring answers on the bus before the command may use it.
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
    | grep -q 'boolean true' && break
  kill -0 "${services[1]}" 2>/dev/null || { echo "session.sh: the keyring did not start" >&2; exit 1; }
  sleep 0.05
done

# In the background, so that a signal is handled at once (bash runs a trap
# only once the command in the foreground has ended), with the caller's
# standard input all the same.
exec 9<&0
"${dies_with_me[@]/KILL/TERM}" "$@" <&9 9<&- &
command_pid=$!
exec 9<&-
status=0
wait "$command_pid" || status=$?
command_pid=
exit $status
