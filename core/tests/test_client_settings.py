"""The mail window's settings of an installation (client_settings): read from
settings/client.json, a file no page is served from, and never a password."""

import json

import pytest


def settings_reply(connection, plugin, text):
    if text is not None:
        (plugin / "settings").mkdir(exist_ok=True)
        (plugin / "settings" / "client.json").write_text(text)
    return connection.call("client_settings", {})


@pytest.mark.parametrize("stored, expected", [
    (None, {}),
    ({}, {}),
    ({"trace": True, "bench": "scroll", "scrollStep": 600, "connect": True,
      "account": {"name": "demo", "host": "127.0.0.1", "port": 10993, "user": "ann",
                  "security": "tls", "ca_file": "/tmp/ca.pem"}},
     {"trace": True, "bench": "scroll", "scrollStep": 600, "connect": True,
      "account": {"name": "demo", "host": "127.0.0.1", "port": 10993, "user": "ann",
                  "security": "tls", "ca_file": "/tmp/ca.pem"}}),
    # A password never leaves the file, nor does anything the window does not know.
    ({"password": "secret", "account": {"user": "ann", "password": "secret",
                                        "nested": {"password": "secret"}},
      "other": 1},
     {"account": {"user": "ann"}}),
    # A setting of the wrong kind is left out, not passed on.
    ({"trace": "yes", "bench": 1, "scrollStep": True, "connect": 1, "account": "ann"}, {}),
    ({"scrollStep": 12.5}, {"scrollStep": 12.5}),
    # The mail view's limits: whole numbers, and a file to print to.
    ({"mailViewMemoryMiB": 1024, "heavyBytes": 100, "heavyElements": 10, "printTo": "/tmp/a.pdf"},
     {"mailViewMemoryMiB": 1024, "heavyBytes": 100, "heavyElements": 10, "printTo": "/tmp/a.pdf"}),
    ({"mailViewMemoryMiB": True, "heavyBytes": "100", "heavyElements": 1.5, "printTo": 1}, {}),
])
def test_settings_come_from_the_file_without_passwords(connection, tmp_path, stored,
                                                       expected):
    reply = settings_reply(connection, tmp_path,
                           None if stored is None else json.dumps(stored))
    assert reply == {"ok": True, "result": expected}


@pytest.mark.parametrize("text", ["{", "[1, 2]", "\xff"])
def test_unreadable_settings_fail_with_the_files_name(connection, tmp_path, text):
    reply = settings_reply(connection, tmp_path, text)
    assert not reply["ok"]
    assert "settings/client.json" in reply["error"]
