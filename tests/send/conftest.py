"""Fixtures of the sending tests: a private Dovecot with LMTP and a second
and third user, a private Postfix submitting into it, and the reference Core
run in this process with an account on both."""

import email
import email.policy
import time

import pytest

from core_connection import Connection
from dovecot import Dovecot
from postfix import Postfix

BOB = "bob@example.org"
CAROL = "carol@example.org"
DAVE = "dave@example.org"


@pytest.fixture
def servers():
    with Dovecot(delivery=True, more_users={BOB: "pw-bob", CAROL: "pw-carol",
                                                    DAVE: "pw-dave"}) as dovecot:
        dovecot.start()
        with Postfix(dovecot) as postfix:
            postfix.start()
            yield dovecot, postfix


def set_account(core, dovecot, postfix, **extra):
    account = dovecot.account(name="test", from_name="Zoë Ånström")
    account.update(postfix.account())
    account.update(extra)
    reply = core.call("account_set", account)
    assert reply["ok"], reply


@pytest.fixture
def plugin(tmp_path):
    (tmp_path / "plugin").mkdir()
    return tmp_path / "plugin"


@pytest.fixture
def core(plugin, servers):
    conn = Connection(plugin)
    set_account(conn, *servers)
    yield conn
    if conn.thread.is_alive():
        conn.disconnect()


def send(core, dovecot, **fields):
    reply = core.request("send", dict({"account": "test", "password": dovecot.password},
                                      **fields))
    return reply


def mailbox(dovecot, user=None, folder="INBOX", count=1, timeout=20.0):
    """The messages of a mailbox, parsed, once it holds `count` (Postfix
    delivers a moment after it accepted), with their flags."""
    deadline = time.monotonic() + timeout
    while True:
        imap = dovecot.client(user)
        try:
            status, _ = imap.select('"%s"' % folder)
            found = []
            if status == "OK":
                _, data = imap.fetch("1:*", "(FLAGS BODY.PEEK[])") if \
                    imap.search(None, "ALL")[1][0] else ("OK", [])
                for item in data:
                    if isinstance(item, tuple):
                        msg = email.message_from_bytes(item[1], policy=email.policy.default)
                        msg.flags = item[0].decode()
                        msg.raw = item[1]
                        found.append(msg)
        finally:
            imap.logout()
        if len(found) >= count or time.monotonic() > deadline:
            return found
        time.sleep(0.1)
