"""Every way a server step can fail answers ok: false with a clear error in
time, leaves the store as it was, and never holds up the other requests."""

import os
import time

import pytest

from dovecot import Dovecot, free_port, make_certificates


def set_account(core, account):
    reply = core.call("account_set", account)
    assert reply["ok"], reply


def failed(core, operation, args, timeout=20):
    started = time.monotonic()
    reply = core.request(operation, args, timeout=timeout)
    assert reply["ok"] is False, reply
    return reply["error"], time.monotonic() - started


def counts(core):
    return (core.call("count_messages")["result"],
            [(f["name"], f["highest_uid"]) for f in core.call("list_folders")["result"]])


@pytest.fixture
def other_ca(tmp_path):
    directory = tmp_path / "other-ca"
    directory.mkdir()
    return make_certificates(str(directory), "other")


@pytest.mark.parametrize("case", ["password", "certificate", "system store", "refused",
                                  "unroutable", "stalled greeting"])
def test_login_failures_answer_an_error_in_time(core, server, relay, other_ca, case):
    # Only the stalled server and the unroutable one need to be waited for;
    # the others fail at once.
    account = server.account(timeout=1.5 if case in ("stalled greeting", "unroutable") else 10)
    password = server.password
    expected = {"password": "Authentication failed", "certificate": "certificate refused",
                "system store": "certificate refused", "refused": "Connection refused",
                "unroutable": "", "stalled greeting": "did not answer in time"}[case]
    if case == "password":
        password = "wrong-" + password
    elif case == "certificate":
        account["ca_file"] = other_ca
    elif case == "system store":
        account["ca_file"] = None
    elif case == "refused":
        account["port"] = free_port()
    elif case == "unroutable":
        account["host"] = "192.0.2.1"  # TEST-NET-1: never answers
    else:
        account["port"] = relay(server.imaps_port, 0, stall=True).port
    set_account(core, account)
    for operation in ("account_test", "sync"):
        error, seconds = failed(core, operation, {"name": "test", "password": password})
        assert expected in error, error
        assert seconds < 8
    assert counts(core) == (0, [])


def test_a_sync_cut_off_midway_leaves_the_store_as_it_was(core, server, relay):
    set_account(core, server.account())
    assert core.request("sync", {"name": "test", "password": server.password,
                                 "folders": ["INBOX"]})["ok"]
    before = counts(core)
    imap = server.client()
    from dovecot import append
    for n in range(30):
        append(imap, "INBOX", b"Subject: later %d\r\n\r\n%s\r\n" % (n, b"x" * 2000))
    imap.logout()
    for stall in (False, True):
        # The relay passes everything up to the first of the new messages.
        cut = relay(server.imap_port, stall=stall, after=b"BODYSTRUCTURE")
        set_account(core, server.account(security="none", port=cut.port, timeout=3))
        error, seconds = failed(core, "sync", {"name": "test", "password": server.password,
                                               "folders": ["INBOX"]})
        assert ("did not answer in time" if stall else "closed the connection") in error, error
        assert seconds < 10
        assert counts(core) == before
    set_account(core, server.account())
    assert core.request("sync", {"name": "test", "password": server.password,
                                 "folders": ["INBOX"]})["result"]["new"] == 30


def test_a_hanging_server_never_holds_up_other_requests(core, server, relay):
    stalled = relay(server.imaps_port, 0, stall=True)
    set_account(core, server.account(port=stalled.port, timeout=4))
    core.send("sync", '{"name": "test", "password": "x"}', 7)
    started = time.monotonic()
    for rid in range(10, 20):
        core.send("ping", "p", rid)
        assert core.receive(2) == (b"ping", b"p", rid)
    assert time.monotonic() - started < 2  # well before the sync gives up
    name, reply, rid = core.receive(10)
    assert (name, rid) == (b"sync", 7) and b"did not answer in time" in reply


@pytest.mark.parametrize("args, error", [
    ({"security": "none", "host": "192.0.2.1"}, "only allowed to a loopback host"),
    ({"security": "ssl"}, "security"),
    ({"port": 0}, "port"),
    ({"timeout": -1}, "timeout"),
])
def test_account_settings_are_checked(core, server, args, error):
    reply = core.call("account_set", server.account(**args))
    assert reply["ok"] is False and error in reply["error"], reply


def test_requests_without_password_or_account(core, server):
    assert "no account" in failed(core, "sync", {"name": "nobody", "password": "x"})[0]
    set_account(core, server.account())
    assert "password" in failed(core, "sync", {"name": "test"})[0]


@pytest.mark.parametrize("security", ["starttls", "none"])
def test_starttls_and_plain_text_on_loopback(core, server, security):
    set_account(core, server.account(security=security))
    reply = core.request("sync", {"name": "test", "password": server.password})
    assert reply["ok"] and reply["result"]["messages"] > 0, reply
    # STARTTLS verifies the certificate as implicit TLS does.
    if security == "starttls":
        set_account(core, server.account(security=security, ca_file=os.devnull))
        assert "TLS" in failed(core, "account_test", {"name": "test",
                                                      "password": server.password})[0]


def test_login_command_with_a_password_that_needs_quoting(core, monkeypatch):
    # A server that offers no AUTH=PLAIN gets LOGIN with quoted strings; the
    # test hides the mechanism from the Core.
    from zennocore import imap

    noted = imap.ImapClient._note_capabilities

    def without_plain(self, data):
        noted(self, data)
        self.capabilities.discard("AUTH=PLAIN")

    monkeypatch.setattr(imap.ImapClient, "_note_capabilities", without_plain)
    sent = []
    monkeypatch.setattr(imap.ImapClient, "_write",
                        lambda self, data, write=imap.ImapClient._write: (sent.append(data),
                                                                          write(self, data)))
    with Dovecot(password='pw "quoted" \\ back') as server:
        server.start()
        set_account(core, server.account())
        reply = core.request("account_test", {"name": "test", "password": server.password})
        assert reply == {"ok": True, "result": {"ok": True}}
        logins = [line.split(b" ", 2)[2] for line in b"".join(sent).split(b"\r\n")
                  if line.split(b" ")[1:2] == [b"LOGIN"]]
        assert logins == [b'"ann@example.org" "pw \\"quoted\\" \\\\ back"']
