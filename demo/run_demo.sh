#!/usr/bin/env bash
# Runs a page in zenno-shell from BUILD, in a fresh plug-in directory under a
# temporary XDG_DATA_HOME that holds the demo pages, beside a private IMAP
# server with generated mail (scripts/mailserver) and in a private D-Bus
# session with a keyring of its own (localenv/session.sh): the
# user's own keyring, desktop and data are never touched. Without a URL the
# page is the demo.
#
#   run_demo.sh BUILD [--keep] [URL [zenno-shell options]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
# shellcheck source=../localenv/run_guard.sh
source "$root/localenv/run_guard.sh"
ensure_run_id

if [ "${1:-}" = "--inside" ]; then
  # Inside the mail server's run: the account of this run for the page (read
  # through the Core), its password in the session's keyring before the shell
  # starts; no file holds it.
  data=$2
  shift 2
  /usr/bin/python3 "$root/client/write_config.py" "$data/share/Orvel/Plugin" --mailserver
  # The session starts with its own HOME; the shell's data stay in $data.
  ZENNO_SESSION_KEEP="$data/session" exec "$root/localenv/session.sh" \
    "$root/client/store_password.sh" "$ZENNO_MAIL_USER@$ZENNO_MAIL_HOST:$ZENNO_MAIL_PORT" \
    env XDG_DATA_HOME="$data/share" "$@"
fi

build=$1
shift
keep=0
if [ "${1:-}" = "--keep" ]; then
  keep=1
  shift
fi

data=$(mktemp -d "${TMPDIR:-/tmp}/zenno-demo-$ZENNO_RUN_ID-XXXXXXXX")
if [ "$keep" = 1 ]; then
  echo "demo: data directory $data" >&2
else
  trap 'rm -rf "$data"' EXIT
fi
plugin="$data/share/Orvel/Plugin"
# The plug-in directory and what the demo puts in it are the user's alone, as
# the client makes them.
umask 077
mkdir -p "$plugin/demo/client" "$data/session"
cp "$here"/*.html "$here"/*.js "$plugin/demo/"
# The demo talks to the Core and names its keyring entry as the mail window
# does (core_client.js, session.js, whose status words are the window's catalog's).
mkdir -p "$plugin/demo/client/locales"
cp "$root/client/core_client.js" "$root/client/session.js" "$root/client/i18n.js" \
   "$plugin/demo/client/"
cp "$root/client/locales/"*.js "$plugin/demo/client/locales/"

# The report's window is nobody's to see, and a page of the caller's own needs
# a display too: both go to a private X server when there is none to use.
shell=("$build/bin/zenno-shell" --timeout 60)
if [ $# -eq 0 ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  shell=(/usr/bin/python3 "$root/localenv/xvfb.py" "${shell[@]}")
fi
if [ $# -eq 0 ]; then
  command=("${shell[@]}" "zenno:///file/demo/index.html")
else
  url=$1
  shift
  command=("${shell[@]}" "$@" "$url")
fi
# Ended by a signal, the server and the shell stop before the data go.
run_forwarding "$root/scripts/mailserver" --count 300 --deliver-on "watching INBOX" -- \
  "$here/run_demo.sh" --inside "$data" "${command[@]}"
