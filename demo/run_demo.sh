#!/usr/bin/env bash
# Runs a page in zenno-shell from BUILD, in a fresh plug-in directory under a
# temporary XDG_DATA_HOME that holds the demo pages and freshly generated sample
# mail. Without a URL the page is the demo.
#
#   run_demo.sh BUILD [--keep] [URL [zenno-shell options]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shift
keep=0
if [ "${1:-}" = "--keep" ]; then
  keep=1
  shift
fi

data=$(mktemp -d "${TMPDIR:-/tmp}/zenno-demo.XXXXXX")
if [ "$keep" = 1 ]; then
  echo "demo: data directory $data" >&2
else
  trap 'rm -rf "$data"' EXIT
fi
export XDG_DATA_HOME="$data/share"
plugin="$XDG_DATA_HOME/Orvel/Plugin"
# The plug-in directory and what the demo puts in it are the user's alone, as
# the client makes them.
umask 077
mkdir -p "$plugin/demo/data"
cp "$here"/*.html "$here"/*.js "$plugin/demo/"
/usr/bin/python3 "$here/generate_sample.py" "$plugin/demo/data"

shell=("$build/bin/zenno-shell" --helper "$build/lib/zenno/Zenno Helper" --timeout 60)
if [ $# -eq 0 ]; then
  "${shell[@]}" "zenno:///file/demo/index.html"
else
  url=$1
  shift
  "${shell[@]}" "$@" "$url"
fi
