"""An account's outgoing server: what account_set fills in from the incoming
server's settings, and what it refuses."""

import pytest

BASE = {"name": "a", "host": "imap.example.org", "user": "ann@example.org"}


@pytest.mark.parametrize("given, stored", [
    ({}, {"smtp_host": None, "smtp_port": 465, "smtp_security": "tls",
          "smtp_user": "ann@example.org", "from_address": "ann@example.org", "from_name": ""}),
    ({"smtp_security": "starttls", "smtp_host": "smtp.example.org", "smtp_user": "ann2"},
     {"smtp_host": "smtp.example.org", "smtp_port": 587, "smtp_user": "ann2"}),
    ({"user": "ann", "smtp_port": 2525, "from_address": "ann@example.net",
      "from_name": "Ann Ö", "signature": "Ann\nExample Ltd"},
     {"smtp_port": 2525, "smtp_user": "ann", "from_address": "ann@example.net",
      "from_name": "Ann Ö", "signature": "Ann\nExample Ltd"}),
    ({"user": "ann"}, {"from_address": ""}),
])
def test_defaults_follow_the_incoming_server(connection, given, stored):
    assert connection.call("account_set", dict(BASE, **given))["ok"]
    account = connection.call("account_get", {"name": "a"})["result"]
    assert {key: account[key] for key in stored} == stored


@pytest.mark.parametrize("given, error", [
    ({"smtp_security": "ssl"}, 'smtp_security is "tls", "starttls" or "none"'),
    ({"smtp_security": "none", "smtp_host": "smtp.example.org"},
     "plain text is only allowed to a loopback host"),
    ({"smtp_port": 0}, "smtp_port must be a number from 1 to 65535"),
    ({"from_name": "Ann\r\nBcc: x@example.org"}, "from_name may not hold a line break"),
    ({"from_address": "not an address"}, "from_address is no address"),
])
def test_what_account_set_refuses(connection, given, error):
    reply = connection.call("account_set", dict(BASE, **given))
    assert not reply["ok"] and reply["error"].startswith(error)
    assert not connection.call("account_get", {"name": "a"})["ok"]


def test_plain_text_to_a_loopback_outgoing_server(connection):
    assert connection.call("account_set", dict(BASE, smtp_host="127.0.0.1",
                                               smtp_security="none"))["ok"]
    assert connection.call("account_get", {"name": "a"})["result"]["smtp_port"] == 25
