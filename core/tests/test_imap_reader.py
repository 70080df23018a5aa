"""The IMAP client's reader: responses with literals, joined in the form
fetchparse reads, however the bytes are cut into reads."""

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore.imap import ImapClient, ImapError, decode_mailbox, encode_mailbox, quote

STREAM = (b"* 1 FETCH (UID 5 BODY[HEADER.FIELDS (SUBJECT)] {20}\r\nSubject: a {3}\r\n\r\n\r\n"
          b" FLAGS (\\Seen))\r\n"
          b"* 2 FETCH (UID 6 BODY[] {0}\r\n ENVELOPE ({3}\r\n}\r\n NIL))\r\n"
          b"* 3 EXISTS\r\n"
          b"Z1 OK done\r\n")
EXPECTED = [b"* 1 FETCH (UID 5 BODY[HEADER.FIELDS (SUBJECT)] {20}Subject: a {3}\r\n\r\n\r\n"
            b" FLAGS (\\Seen))",
            b"* 2 FETCH (UID 6 BODY[] {0} ENVELOPE ({3}}\r\n NIL))",
            b"* 3 EXISTS"]


class Chunks:
    def __init__(self, data, size):
        self.pieces = [data[i:i + size] for i in range(0, len(data), size)]

    def recv(self, _):
        return self.pieces.pop(0) if self.pieces else b""

    def settimeout(self, _):
        pass

    def close(self):
        pass


@pytest.mark.parametrize("size", [1, 2, 3, 7, 64, 4096])
def test_responses_are_whole_however_the_reads_fall(size):
    client = ImapClient("127.0.0.1", 1)
    client.sock = Chunks(STREAM, size)
    seen = []
    assert client.collect(b"Z1", seen.append) == b"done"
    assert seen == EXPECTED
    import fetchparse
    parsed = fetchparse.ParenReplyParser().parse(seen[0], None)
    assert parsed[3][-3] == b"Subject: a {3}\r\n\r\n\r\n"


@pytest.mark.parametrize("stream, error", [
    (STREAM[:60], "closed the connection"),
    # a count no server means: an error, not a wait for data that never comes
    (b"* 1 FETCH (BODY[] {999999999999999999999}\r\nab", "literal is too large")])
def test_a_broken_stream_is_an_error(stream, error):
    client = ImapClient("127.0.0.1", 1)
    client.sock = Chunks(stream, 16)
    with pytest.raises(ImapError, match=error):
        client.collect(b"Z1")
    assert not client.alive


@pytest.mark.parametrize("status, error", [(b"NO [AUTHENTICATIONFAILED] Bad.", "Bad."),
                                           (b"BAD Unknown command", "Unknown command")])
def test_refusals_carry_the_server_text(status, error):
    client = ImapClient("127.0.0.1", 1)
    client.sock = Chunks(b"Z1 " + status + b"\r\n", 100)
    with pytest.raises(ImapError) as raised:
        client.collect(b"Z1")
    assert str(raised.value) == error


@pytest.mark.parametrize("value, quoted", [
    ("ann@example.org", b'"ann@example.org"'), ('p"w\\x', b'"p\\"w\\\\x"'),
    ("a\r\nZ2 LOGOUT", None), ("é", None)])
def test_arguments_are_quoted_or_left_to_a_literal(value, quoted):
    assert quote(value) == quoted


@pytest.mark.parametrize("name, wire", [("INBOX", "INBOX"), ("Entwürfe", "Entw&APw-rfe"),
                                        ("A&B", "A&-B"), ("日本語/x", "&ZeVnLIqe-/x")])
def test_mailbox_names_in_modified_utf7(name, wire):
    assert encode_mailbox(name) == wire
    assert decode_mailbox(wire.encode()) == name
