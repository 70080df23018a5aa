"""The account's held session as one request uses it: it logs in when it is
first used, not before, so that a request the store can answer alone works
without the server. A held session the server closed meanwhile (a restart,
an idle timeout) is found before use when its socket has something to say,
and a read that fails on it all the same is tried once more on a fresh
session, so that the user sees no error for a connection that had already
gone."""

import gevent.select

from .errors import RequestError
from .imap import CommandFailed, ImapError

# Commands that can run again without harm: nothing of their answer has
# reached the caller when they fail.
_RETRIED = frozenset(["select", "command", "list_folders", "status", "personal_prefix"])


class Unreachable(ImapError, RequestError):
    """What the store does not hold needs the server, which cannot be reached."""


def _readable(client):
    sock = client.sock
    if sock is None:
        return False
    pending = getattr(sock, "pending", None)
    if pending is not None and pending():
        return True
    readable, _, _ = gevent.select.select([sock], [], [], 0)
    return bool(readable)


class LazyClient:
    """Stands for the session's ImapClient; `login` makes a new one."""

    def __init__(self, session, login):
        self._session = session
        self._login = login
        self._checked = False
        self._may_retry = True

    def _client(self):
        session = self._session
        client = session.client
        if not self._checked:
            self._checked = True
            if client is not None and client.alive and _readable(client):
                # Unasked data between requests: a BYE, a closed socket, or
                # news; NOOP reads it, and fails where the session is gone.
                try:
                    client.command(b"NOOP")
                except ImapError:
                    client.close()
            if client is not None and not client.alive:
                client = session.client = None
        if client is None or not client.alive:
            session.client = None
            try:
                client = session.client = self._login()
            except ImapError as exc:
                if type(exc) is not ImapError:  # refused: the server answered
                    raise
                raise Unreachable("the server cannot be reached (%s); what is not kept on this "
                                  "computer needs it" % exc) from None
            self._may_retry = False  # a fresh session: no stale one to blame
        return client

    def __getattr__(self, name):
        value = getattr(self._client(), name)
        if name not in _RETRIED or not callable(value):
            return value

        streamed = name == "command"

        def call(*args, **kwargs):
            client = self._client()
            if streamed and (len(args) > 2 or kwargs.get("sink_for") is not None):
                # Part of a streamed literal may have been handed on already.
                self._may_retry = False
            try:
                answer = getattr(client, name)(*args, **kwargs)
            except CommandFailed:
                self._may_retry = False
                raise
            except ImapError:
                if not self._may_retry or client.alive:
                    raise
                self._may_retry = False
                selected = client.selected
                self._session.client = None
                fresh = self._client()
                if selected is not None and name != "select":
                    fresh.select(selected)
                return getattr(fresh, name)(*args, **kwargs)
            self._may_retry = False
            return answer

        return call
