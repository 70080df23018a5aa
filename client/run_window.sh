#!/usr/bin/env bash
# Runs the mail window in zenno-shell's WebKit window from BUILD.
#
#   run_window.sh BUILD [--keep] [shell options]
#       the private demo server (scripts/mailserver, 300 generated messages and
#       one more once INBOX is watched), a fresh plug-in directory under a
#       temporary XDG_DATA_HOME and a private D-Bus session with its own
#       keyring; the account form is filled in and sent for you
#   run_window.sh BUILD --account [USER@HOST[:PORT]] [shell options]
#       your own server, on your own desktop session: the form (pre-filled
#       from USER@HOST), the password into your keyring, the client's data in
#       your plug-in directory
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
# shellcheck source=../localenv/run_guard.sh
source "$root/localenv/run_guard.sh"
ensure_run_id

if [ "${1:-}" = "--inside" ]; then
  # Inside the mail server's run: its account for the page, then the session,
  # whose keyring gets the password before the shell starts.
  data=$2
  shift 2
  /usr/bin/python3 "$here/write_config.py" "$data/share/Orvel/Plugin" --mailserver
  ZENNO_SESSION_KEEP="$data/session" exec "$root/localenv/session.sh" \
    "$here/store_password.sh" "$ZENNO_MAIL_USER@$ZENNO_MAIL_HOST:$ZENNO_MAIL_PORT" \
    env XDG_DATA_HOME="$data/share" "$@"
fi

build=$1
shift
keep=0
account=
own=0
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1; shift ;;
    --account)
      own=1
      shift
      if [ $# -gt 0 ] && [[ "$1" != -* ]]; then account=$1; shift; fi ;;
    *) break ;;
  esac
done
# The window connects to the Core at once: its interpreter starts with the process.
shell=("$build/bin/zenno-shell" --preload-core --size 1280x800 "$@")
page="zenno:///file/client/index.html"

if [ "$own" = 1 ]; then
  plugin="${XDG_DATA_HOME:-$HOME/.local/share}/Orvel/Plugin"
  "$here/install.sh" "$plugin"
  config=("$plugin")
  [ -n "$account" ] && config+=(--account "$account")
  /usr/bin/python3 "$here/write_config.py" "${config[@]}"
  exec "${shell[@]}" "$page"
fi

data=$(mktemp -d "${TMPDIR:-/tmp}/zenno-window-$ZENNO_RUN_ID-XXXXXXXX")
if [ "$keep" = 1 ]; then
  echo "window: data directory $data" >&2
else
  trap 'rm -rf "$data"' EXIT
fi
mkdir -p "$data/session"
"$here/install.sh" "$data/share/Orvel/Plugin"
# Ended by a signal, the server and the window stop before the data go.
run_forwarding "$root/scripts/mailserver" --count 300 --deliver-on "watching INBOX" -- \
  "$here/run_window.sh" --inside "$data" "${shell[@]}" "$page"
