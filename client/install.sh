#!/usr/bin/env bash
# Installs the mail window into a plug-in directory: its pages under
# client/, reached as zenno:///file/client/index.html. The settings of the
# installation are the Core's to read (settings/client.json, write_config.py),
# outside every folder the zenno: scheme serves.
#
#   install.sh PLUGIN_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target="$1/client"
mkdir -p "$target"
cp "$here"/*.html "$here"/*.css "$here"/*.js "$target/"
mkdir -p "$target/locales"
cp "$here"/locales/*.js "$target/locales/"
