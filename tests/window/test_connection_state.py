"""The window with its server gone and back: the Core's connection state
shows beside the status line (quiet while online); a message read before
opens again, its attachment marked as needing the server; once the server
answers again new mail reaches the list without the page doing anything."""

import email.utils
import json

import pytest

from conftest import fixture_messages  # noqa: F401  (the window's known messages)

from dovecot import append
from window_session import Window, write_config
from xvfb import private_display


@pytest.fixture
def window(tmp_path, server):
    with private_display() as display:
        run = Window(tmp_path / "window", display)
        write_config(run.plugin, server.account(name="test"), server.password)
        # Tries every 2 s at most while the server is down.
        (run.plugin / "settings" / "core.json").write_text(json.dumps({"backoff_cap": 2}))
        run.start()
        yield run
        run.close()


def test_the_window_shows_the_connection_and_comes_back_with_the_server(window, server):
    window.wait("watching", timeout=60)
    window.wait("connection", lambda d: d["state"] == "online")
    rows = window.wait("rows", lambda d: "Quarterly numbers" in d["subjects"])
    window.key(*["j"] * (rows["subjects"].index("Quarterly numbers") + 1), "Return")
    shown = window.wait("opened", lambda d: d["subject"] == "Quarterly numbers")
    assert [a["needsServer"] for a in shown["attachments"]] == [False]
    server.stop()
    dropped = window.wait("connection", lambda d: d["state"] == "connecting", timeout=30)
    assert dropped["error"]
    window.key("Return")
    again = window.wait("opened", lambda d: d["subject"] == "Quarterly numbers")
    assert "See attached." in again["text"]
    assert [a["needsServer"] for a in again["attachments"]] == [True]
    window.screenshot("connection-offline")
    server.start()
    window.wait("connection", lambda d: d["state"] == "online", timeout=30)
    imap = server.client()
    append(imap, "INBOX", b"From: Bo <bo@example.org>\r\nSubject: Back again\r\n"
           b"Date: %s\r\n\r\nHello.\r\n" % email.utils.formatdate().encode())
    imap.logout()
    window.wait("rows", lambda d: d["subjects"][:1] == ["Back again"], timeout=30)
