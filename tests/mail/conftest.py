"""Fixtures of the mail tests: a private Dovecot filled with generated mail,
and the reference Core run in this process (core_connection), so that a test
can see the IMAP commands the Core sends."""

import socket
import threading

import pytest

import mailgen
from core_connection import Connection
from dovecot import Dovecot

MESSAGES = 40


@pytest.fixture
def server():
    with Dovecot() as dovecot:
        dovecot.fill(mailgen.mailbox(MESSAGES, seed=7))
        dovecot.start()
        yield dovecot


@pytest.fixture
def core(tmp_path):
    (tmp_path / "plugin").mkdir()
    conn = Connection(tmp_path / "plugin")
    yield conn
    if conn.thread.is_alive():
        conn.disconnect()


@pytest.fixture
def sent_commands(monkeypatch):
    """Every command line the Core's IMAP clients send, in order."""
    from zennocore import imap

    commands = []
    original = imap.ImapClient.send

    def recording(self, command):
        commands.append(command)
        return original(self, command)

    monkeypatch.setattr(imap.ImapClient, "send", recording)
    return commands


class Relay:
    """A TCP relay in front of the server that passes the server's replies up
    to a point, then either drops both connections or stops passing anything
    on (a server that stops answering). The point is `limit` bytes, or, for a
    plain-text connection, the end of the first reply line holding `after`."""

    def __init__(self, port, limit=None, stall=False, after=None):
        self.target = port
        self.limit = limit
        self.after = after
        self.stall = stall
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.stopped = threading.Event()
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.stopped.is_set():
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.create_connection(("127.0.0.1", self.target))
            self.sockets += [client, upstream]
            threading.Thread(target=self._pump, args=(client, upstream, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(upstream, client, True),
                             daemon=True).start()

    def _pump(self, source, sink, cut):
        stream = b""  # what the server sent, for finding `after`
        passed = 0
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                limit = None
                if cut and self.after is not None:
                    stream += data
                    at = stream.find(self.after)
                    end = stream.find(b"\r\n", at) if at >= 0 else -1
                    limit = end + 2 if end >= 0 else None
                elif cut:
                    limit = self.limit
                if limit is not None and passed + len(data) > limit:
                    sink.sendall(data[:limit - passed])
                    if self.stall:
                        self.stopped.wait()
                    break
                sink.sendall(data)
                passed += len(data)
        except OSError:
            pass
        for sock in (source, sink):
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.stopped.set()
        self.listener.close()
        for sock in self.sockets:
            sock.close()


@pytest.fixture
def relay():
    made = []

    def make(port, limit=None, stall=False, after=None):
        made.append(Relay(port, limit, stall, after))
        return made[-1]

    yield make
    for each in made:
        each.close()
