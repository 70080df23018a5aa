"""An SMTP submission client (RFC 5321, 6409) on gevent sockets.

TLS is implicit (port 465) or STARTTLS, verified as the IMAP client does (the
account's CA file or the system store, the host name checked); AUTH PLAIN or
LOGIN; SIZE, 8BITMIME, SMTPUTF8 and PIPELINING are used when the server offers
them. Every read is bounded by the account's time limit. A message goes out
from a file, in pieces, dot-stuffed on the way: it is never held whole.

Failures are SmtpError: `temporary` for a 4xx reply, a refused connection, a
time-out or a dropped connection (worth another try later), else permanent;
`address` names the recipient the server refused.
"""

import base64
import socket

import gevent.socket
import gevent.ssl

from .imap import _describe, _tls_context

_CHUNK = 1 << 20
_LINE_LIMIT = 64 * 1024
# A reply of many lines (EHLO's) is bounded as a whole too: a server that
# sends continuation lines without end would otherwise grow it forever.
_REPLY_LIMIT = 1024 * 1024


class SmtpError(Exception):
    def __init__(self, text, code=None, temporary=False, address=None):
        super().__init__(text)
        self.code = code
        self.temporary = temporary
        self.address = address


def _reply_error(code, lines, what, address=None):
    text = " ".join(lines).strip() or "no reason given"
    return SmtpError("%s: %d %s" % (what, code, text), code, 400 <= code < 500, address)


class SmtpClient:
    def __init__(self, host, port, security="tls", ca_file=None, timeout=30.0):
        if security not in ("tls", "starttls", "none"):
            raise SmtpError("unknown security: %s" % security)
        self.host = host
        self.port = int(port)
        self.security = security
        self.ca_file = ca_file or None
        self.timeout = float(timeout)
        self.sock = None
        self.extensions = {}
        self._buffer = bytearray()

    # -- connection ---------------------------------------------------------

    def connect(self):
        try:
            with gevent.Timeout(self.timeout, SmtpError("the server did not answer in time",
                                                        temporary=True)):
                self.sock = gevent.socket.create_connection((self.host, self.port),
                                                            timeout=self.timeout)
                self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                if self.security == "tls":
                    self._start_tls()
                self._expect(220, "the server refused the connection")
                self._ehlo()
                if self.security == "starttls":
                    if "STARTTLS" not in self.extensions:
                        raise SmtpError("the server does not offer STARTTLS")
                    self._command(b"STARTTLS", 220, "STARTTLS")
                    if self._buffer:
                        raise SmtpError("the server sent data before TLS started")
                    self._start_tls()
                    self._ehlo()
        except SmtpError:
            self.close()
            raise
        except gevent.ssl.SSLError as exc:
            self.close()
            raise SmtpError(_describe(exc))
        except (OSError, ValueError) as exc:
            self.close()
            raise SmtpError(_describe(exc), temporary=True)
        return self

    def _start_tls(self):
        self.sock = _tls_context(self.ca_file).wrap_socket(self.sock, server_hostname=self.host)

    def _ehlo(self):
        _, lines = self._command(b"EHLO [127.0.0.1]", 250, "EHLO")
        self.extensions = {}
        for line in lines[1:]:
            keyword, _, value = line.partition(" ")
            self.extensions[keyword.upper()] = value.strip()

    def close(self):
        if self.sock is not None:
            try:
                self.sock.close()
            except OSError:
                pass
            self.sock = None

    def quit(self):
        if self.sock is None:
            return
        try:
            with gevent.Timeout(5, SmtpError("late")):
                self._command(b"QUIT", 221, "QUIT")
        except SmtpError:
            pass
        finally:
            self.close()

    @property
    def size_limit(self):
        """The largest message the server takes (SIZE), 0 when it names none."""
        value = self.extensions.get("SIZE", "")
        return int(value) if value.isdigit() else 0

    # -- reading and writing -----------------------------------------------

    def _write(self, data):
        if self.sock is None:
            raise SmtpError("not connected", temporary=True)
        try:
            self.sock.sendall(data)
        except (OSError, ValueError) as exc:
            self.close()
            raise SmtpError(_describe(exc), temporary=True)

    def _line(self):
        while True:
            end = self._buffer.find(b"\r\n")
            if end >= 0:
                line = bytes(self._buffer[:end])
                del self._buffer[:end + 2]
                return line
            if len(self._buffer) > _LINE_LIMIT:
                self.close()
                raise SmtpError("the server's reply line is too long")
            try:
                self.sock.settimeout(self.timeout)
                chunk = self.sock.recv(65536)
            except (OSError, ValueError) as exc:
                self.close()
                raise SmtpError(_describe(exc), temporary=True)
            if not chunk:
                self.close()
                raise SmtpError("the server closed the connection", temporary=True)
            self._buffer += chunk

    def _reply(self):
        """(code, [text of each line])."""
        lines = []
        size = 0
        while True:
            line = self._line()
            size += len(line) + 2
            if size > _REPLY_LIMIT:
                self.close()
                raise SmtpError("the server's reply is too long")
            if len(line) < 3 or not line[:3].isdigit():
                self.close()
                raise SmtpError("unexpected reply: %s" % line[:200].decode("utf-8", "replace"))
            lines.append(line[4:].decode("utf-8", "replace"))
            if line[3:4] != b"-":
                return int(line[:3]), lines

    def _expect(self, code, what, address=None):
        got, lines = self._reply()
        if got != code:
            raise _reply_error(got, lines, what, address)
        return got, lines

    def _command(self, line, code, what):
        self._write(line + b"\r\n")
        return self._expect(code, what)

    # -- login --------------------------------------------------------------

    def login(self, user, password):
        if self.sock is None:
            raise SmtpError("not connected", temporary=True)
        mechanisms = self.extensions.get("AUTH", "").upper().split()
        if "PLAIN" in mechanisms:
            token = base64.b64encode(b"\0" + user.encode() + b"\0" + password.encode())
            self._write(b"AUTH PLAIN " + token + b"\r\n")
            self._login_answer()
        elif "LOGIN" in mechanisms:
            self._command(b"AUTH LOGIN", 334, "AUTH LOGIN")
            self._command(base64.b64encode(user.encode()), 334, "AUTH LOGIN")
            self._write(base64.b64encode(password.encode()) + b"\r\n")
            self._login_answer()
        else:
            raise SmtpError("the outgoing server offers no login this client knows (AUTH "
                            "PLAIN or LOGIN)%s" % (" before TLS" if self.security == "none"
                                                    else ""))

    def _login_answer(self):
        code, lines = self._reply()
        if code != 235:
            error = _reply_error(code, lines, "the outgoing server refused the login")
            error.login = True
            raise error

    # -- sending ------------------------------------------------------------

    def send_file(self, sender, recipients, handle, size, eight_bit=False):
        """Sends the message in `handle` (size bytes, CRLF lines) from
        `sender` to every recipient, or to none: a refused recipient ends
        the transaction before DATA."""
        limit = self.size_limit
        if limit and size > limit:
            raise SmtpError("the message is %d bytes and the outgoing server takes at most %d"
                            % (size, limit), 552)
        utf8 = not all(a.isascii() for a in [sender] + list(recipients))
        if utf8 and "SMTPUTF8" not in self.extensions:
            raise SmtpError("the outgoing server does not take addresses that are not ASCII "
                            "(SMTPUTF8)")
        mail = b"MAIL FROM:<" + sender.encode() + b">"
        if "SIZE" in self.extensions:
            mail += b" SIZE=%d" % size
        if eight_bit and "8BITMIME" in self.extensions:
            mail += b" BODY=8BITMIME"
        if utf8:
            mail += b" SMTPUTF8"
        commands = [mail] + [b"RCPT TO:<" + r.encode() + b">" for r in recipients]
        if "PIPELINING" in self.extensions:
            self._write(b"".join(c + b"\r\n" for c in commands))
            replies = [self._reply() for _ in commands]
        else:
            replies = []
            for command in commands:
                self._write(command + b"\r\n")
                replies.append(self._reply())
                if replies[-1][0] >= 400 and not replies[1:]:
                    break
        code, lines = replies[0]
        if code != 250:
            self._reset()
            raise _reply_error(code, lines, "the outgoing server refused the sender %s" % sender)
        refused = [(r, reply) for r, reply in zip(recipients, replies[1:])
                   if reply[0] not in (250, 251)]
        if refused:
            self._reset()
            # A permanent refusal outweighs a temporary one: the user must act.
            address, (code, lines) = max(refused, key=lambda item: item[1][0])
            raise _reply_error(code, lines, "the outgoing server refused %s" % address, address)
        self._command(b"DATA", 354, "DATA")
        self._write_stuffed(handle)
        self._expect(250, "the outgoing server refused the message")

    def _write_stuffed(self, handle):
        """The file's bytes with a dot doubled at each line's start, then the
        end of the data."""
        at_line_start = True
        previous = b""  # the last byte of the chunk before
        while True:
            chunk = handle.read(_CHUNK)
            if not chunk:
                break
            stuffed = chunk.replace(b"\r\n.", b"\r\n..")
            if chunk[:1] == b"." and at_line_start:
                stuffed = b"." + stuffed
            elif chunk[:2] == b"\n." and previous == b"\r":
                stuffed = b"\n." + stuffed[1:]
            at_line_start = chunk.endswith(b"\r\n") or (chunk == b"\n" and previous == b"\r")
            previous = chunk[-1:]
            self._write(stuffed)
        self._write(b".\r\n" if at_line_start else b"\r\n.\r\n")

    def _reset(self):
        try:
            self._command(b"RSET", 250, "RSET")
        except SmtpError:
            self.close()


def client_for(account):
    return SmtpClient(account["smtp_host"], account["smtp_port"], account["smtp_security"],
                      account["ca_file"], account["timeout"] or 30.0)


def connect(account, password):
    """A client logged in to the account's outgoing server."""
    if not isinstance(password, str) or not password:
        raise SmtpError("a password is needed to log in to the outgoing server")
    client = client_for(account).connect()
    try:
        client.login(account["smtp_user"] or account["user"], password)
    except BaseException:
        client.close()
        raise
    return client


def login_test(account, password):
    connect(account, password).quit()
