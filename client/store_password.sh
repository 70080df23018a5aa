#!/usr/bin/env bash
# Puts the password of a private demo server into the keyring of the session
# this runs in (localenv/session.sh), under the mail window's
# entry for the account, then runs the command without the password in its
# environment. The password comes from the environment (ZENNO_MAIL_PASSWORD),
# never from a command line or a file.
#
#   store_password.sh USER@HOST:PORT [COMMAND [ARG...]]
set -euo pipefail
key=$1
shift
# The item as the helper's keyring stores and finds it (platform/linux/keyring.cc):
# its schema's name, service "Zenno" and the account's key (credentialKey in session.js).
attributes=(xdg:schema com.zenno.GenericPassword service Zenno account "$key")
printf %s "$ZENNO_MAIL_PASSWORD" |
  secret-tool store --label="Zenno password for $key" "${attributes[@]}"
if [[ "$(secret-tool lookup "${attributes[@]}")" != "$ZENNO_MAIL_PASSWORD" ]]; then
  echo "store_password.sh: the keyring did not keep the password for $key" >&2
  exit 1
fi
unset ZENNO_MAIL_PASSWORD
[[ $# -eq 0 ]] || exec "$@"
