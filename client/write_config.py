#!/usr/bin/python3
"""Writes the mail window's settings of one run into the plug-in directory
(settings/client.json, which the Core reads for the window and no page is
served from).

    write_config.py PLUGIN_DIR [--mailserver] [--account USER@HOST[:PORT]] [--trace]
                               [--bench KIND]

--mailserver takes the private server of scripts/mailserver from the
environment (ZENNO_MAIL_*) and has the window connect at once, with the
password that store_password.sh put into the session's keyring; --account
only pre-fills the form (the password is typed there and goes into the
keyring). No password is ever written.
"""

import argparse
import json
import os


def account_from_text(text):
    user, _, server = text.rpartition("@")
    host, _, port = server.partition(":")
    if not user or not host:
        raise SystemExit("--account wants USER@HOST or USER@HOST:PORT")
    settings = {"name": "default", "host": host, "user": user, "security": "tls", "port": 993}
    if port:
        settings["port"] = int(port)
        if settings["port"] == 143:
            settings["security"] = "starttls"
    return settings


def write_settings(plugin, settings):
    """settings/client.json of `plugin`, the user's alone."""
    folder = os.path.join(plugin, "settings")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, "client.json")
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as out:
        json.dump(settings, out)
    os.chmod(path, 0o600)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("plugin")
    parser.add_argument("--mailserver", action="store_true")
    parser.add_argument("--account")
    parser.add_argument("--trace", action="store_true")
    parser.add_argument("--bench")
    args = parser.parse_args()
    settings = {"trace": args.trace}
    if args.mailserver:
        env = os.environ
        settings["account"] = {"name": "demo", "host": env["ZENNO_MAIL_HOST"],
                               "port": int(env["ZENNO_MAIL_PORT"]), "security": "tls",
                               "user": env["ZENNO_MAIL_USER"],
                               "ca_file": env["ZENNO_MAIL_CA_FILE"]}
        settings["connect"] = True
    elif args.account:
        settings["account"] = account_from_text(args.account)
    if args.bench:
        settings["bench"] = args.bench
    write_settings(args.plugin, settings)


if __name__ == "__main__":
    main()
