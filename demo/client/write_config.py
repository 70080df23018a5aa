#!/usr/bin/python3
"""Writes the mail window's settings of one run (client/data/config.js).

    write_config.py FILE [--mailserver] [--account USER@HOST[:PORT]] [--trace]
                         [--bench KIND]

--mailserver takes the private server of scripts/mailserver from the
environment (ZENNO_MAIL_*), password included, so the window connects without
typing; --account only pre-fills the form (the password is typed there and goes
into the keyring, never into a file).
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--mailserver", action="store_true")
    parser.add_argument("--account")
    parser.add_argument("--trace", action="store_true")
    parser.add_argument("--bench")
    args = parser.parse_args()
    config = {"trace": args.trace}
    if args.mailserver:
        env = os.environ
        config["account"] = {"name": "demo", "host": env["ZENNO_MAIL_HOST"],
                             "port": int(env["ZENNO_MAIL_PORT"]), "security": "tls",
                             "user": env["ZENNO_MAIL_USER"], "ca_file": env["ZENNO_MAIL_CA_FILE"]}
        config["password"] = env["ZENNO_MAIL_PASSWORD"]
    elif args.account:
        config["account"] = account_from_text(args.account)
    if args.bench:
        config["bench"] = args.bench
    with open(args.file, "w", encoding="utf-8") as out:
        out.write("var ZennoClientConfig = %s;\n" % json.dumps(config))
    os.chmod(args.file, 0o600)


if __name__ == "__main__":
    main()
