#!/usr/bin/env bash
# Installs the mail window into a plug-in directory: its pages under
# client/, reached as zenno:///file/client/index.html, and an empty data/
# folder for the settings of the installation (data/config.js).
#
#   install.sh PLUGIN_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target="$1/client"
mkdir -p "$target/data"
cp "$here"/*.html "$here"/*.css "$here"/*.js "$target/"
cp "$here/../core_client.js" "$target/"
