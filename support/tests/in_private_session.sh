#!/bin/sh
# Runs the command on a private session bus. The bus's services, the
# accessibility bus among them, keep their sockets in a runtime directory of
# this session's own, so that sessions running side by side never meet.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/zenno-support-session-${ZENNO_RUN_ID:-norun}-XXXXXX") || exit 1
trap 'rm -rf "$runtime"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$@"
