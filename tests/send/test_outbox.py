"""The outbox: a message sent while the outgoing server is away waits in the
store, survives the Core's restart and goes out once, when the server is
back; a message past the server's SIZE is refused before it is uploaded."""

import time

from conftest import BOB, mailbox, send, set_account
from core_connection import Connection
from dovecot import free_port
from postfix import Postfix


def test_a_message_sent_while_the_server_is_down_is_delivered_once_after_a_restart(
        core, servers, plugin):
    dovecot, postfix = servers
    postfix.stop()
    reply = send(core, dovecot, to=[BOB], subject="later", text="queued")
    assert reply["ok"], reply
    assert reply["result"]["queued"] is True and reply["result"]["reason"]
    message_id = reply["result"]["message_id"]
    waiting, = core.call("list_outbox")["result"]
    assert (waiting["state"], waiting["subject"], waiting["to"]) == ("queued", "later", [BOB])
    core.disconnect()

    postfix.start()
    again = Connection(plugin)
    try:
        assert again.call("account_unlock", {"name": "test",
                                             "password": dovecot.password})["ok"]
        deadline = time.monotonic() + 30
        while again.call("list_outbox")["result"] and time.monotonic() < deadline:
            time.sleep(0.2)
        assert again.call("list_outbox")["result"] == []
    finally:
        again.disconnect()
    got = mailbox(dovecot, BOB, count=2, timeout=3)
    assert [m["Message-ID"] for m in got] == [message_id]
    assert [m["Message-ID"] for m in mailbox(dovecot, folder="Sent")] == [message_id]


def test_a_message_past_the_servers_size_is_refused_before_upload(core, servers, tmp_path):
    dovecot, _ = servers
    with Postfix(dovecot, size_limit=100000) as small:
        small.start()
        set_account(core, dovecot, small)
        big = tmp_path / "big.bin"
        big.write_bytes(b"x" * 200000)
        reply = send(core, dovecot, to=[BOB], subject="big", text="t",
                     attachments=[{"path": str(big)}])
        assert not reply["ok"]
        assert "100000" in reply["error"]
        # Logged in and left without a MAIL command.
        assert "auth=1 quit=1" in small.log() and "mail=" not in small.log()
    assert core.call("list_outbox")["result"] == []


def test_a_sent_copy_that_fails_is_stored_later_without_sending_again(core, servers):
    dovecot, postfix = servers
    # The incoming server unreachable: the outgoing one takes the message all the same.
    set_account(core, dovecot, postfix, port=free_port())
    reply = send(core, dovecot, to=[BOB], subject="once", text="only once")
    assert reply["ok"] and reply["result"]["sent_copy_pending"], reply
    waiting, = core.call("list_outbox")["result"]
    assert waiting["state"] == "sent" and "Sent copy" in waiting["error"]

    set_account(core, dovecot, postfix)
    assert core.call("account_unlock", {"name": "test", "password": dovecot.password})["ok"]
    deadline = time.monotonic() + 30
    while core.call("list_outbox")["result"] and time.monotonic() < deadline:
        time.sleep(0.2)
    assert core.call("list_outbox")["result"] == []
    message_id = reply["result"]["message_id"]
    assert [m["Message-ID"] for m in mailbox(dovecot, folder="Sent")] == [message_id]
    assert [m["Message-ID"] for m in mailbox(dovecot, BOB, count=2, timeout=3)] == [message_id]
