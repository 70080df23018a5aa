"""The message data an SMTP client writes after DATA: a dot at the start of a
line is doubled wherever the line starts, also across the pieces the file is
read in, and the data ends with CRLF "." CRLF."""

import io
import socket

import pytest

from zennocore import smtp


def written(monkeypatch, data, piece):
    monkeypatch.setattr(smtp, "_CHUNK", piece)
    client = smtp.SmtpClient("127.0.0.1", 25, "none")
    client.sock, peer = socket.socketpair()
    try:
        client._write_stuffed(io.BytesIO(data))
        client.sock.shutdown(socket.SHUT_WR)
        out = b""
        while True:
            chunk = peer.recv(65536)
            if not chunk:
                return out
            out += chunk
    finally:
        client.close()
        peer.close()


MESSAGE = b".first\r\nplain\r\n.\r\n..two\r\nend."


@pytest.mark.parametrize("piece", [1, 2, 3, 5, 7, 1 << 20])
def test_dots_are_doubled_at_every_line_start_whatever_the_pieces(monkeypatch, piece):
    assert written(monkeypatch, MESSAGE, piece) == \
        b"..first\r\nplain\r\n..\r\n...two\r\nend.\r\n.\r\n"


@pytest.mark.parametrize("piece", [1, 4, 1 << 20])
def test_data_that_ends_its_last_line_ends_with_a_lone_dot(monkeypatch, piece):
    assert written(monkeypatch, b"a\r\n.b\r\n", piece) == b"a\r\n..b\r\n.\r\n"


def test_a_reply_of_continuation_lines_without_end_is_refused(monkeypatch):
    monkeypatch.setattr(smtp, "_REPLY_LIMIT", 4096)
    client = smtp.SmtpClient("127.0.0.1", 25, "none", timeout=5)
    client.sock, peer = socket.socketpair()
    try:
        # 200 lines of 66 bytes, none of them the last.
        peer.sendall((b"250-" + b"x" * 60 + b"\r\n") * 200)
        with pytest.raises(smtp.SmtpError, match="too long"):
            client._reply()
    finally:
        client.close()
        peer.close()
