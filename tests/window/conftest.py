"""Fixtures of the mail window's tests: a private Dovecot with a few known
messages beside generated ones, the reference Core run in this process, and a
private display for a module's windows."""

import base64

import pytest

import mailgen
from core_connection import Connection
from dovecot import Dovecot
from xvfb import private_display

@pytest.fixture(scope="module")
def display():
    """A private Xvfb for the windows of one test module."""
    with private_display() as value:
        yield value


HOSTILE_NAME = "../../.profile\x07"


def fixture_messages():
    """Known messages: one with an attachment whose name tries to climb out
    of its folder, and two with words to search for."""
    blob = bytes(range(256)) * 3
    attached = (
        "From: Ann Lee <ann@example.org>\nSubject: Quarterly numbers\n"
        "Date: Mon, 02 Mar 2026 10:00:00 +0000\nMIME-Version: 1.0\n"
        'Content-Type: multipart/mixed; boundary="b"\n\n--b\n'
        "Content-Type: text/plain; charset=utf-8\n\nSee attached.\n--b\n"
        'Content-Type: application/octet-stream; name="x"\n'
        'Content-Disposition: attachment; filename="%s"\n'
        "Content-Transfer-Encoding: base64\n\n%s--b--\n"
        % (HOSTILE_NAME, base64.encodebytes(blob).decode())).encode()
    cafe = ("From: =?utf-8?q?Zo=C3=AB_Caf=C3=A9?= <zoe@cafe.example>\nSubject: Espresso "
            "machine\nDate: Tue, 03 Mar 2026 09:00:00 +0000\n\nBroken again.\n").encode()
    return [("INBOX", attached, "", 1772445600), ("INBOX", cafe, "S", 1772528400)], blob


@pytest.fixture
def server():
    known, _ = fixture_messages()
    with Dovecot() as dovecot:
        dovecot.fill(mailgen.mailbox(30, seed=3) + known)
        dovecot.start()
        yield dovecot


@pytest.fixture
def synced(server, tmp_path):
    """A Core connection whose store holds the server's account, synced."""
    (tmp_path / "plugin").mkdir()
    connection = Connection(tmp_path / "plugin")
    try:
        connection.call("account_set", server.account())
        assert connection.call("sync", {"name": "test", "password": server.password})["ok"]
        yield connection
    finally:
        if connection.thread.is_alive():
            connection.disconnect()
