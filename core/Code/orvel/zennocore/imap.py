"""An IMAP4rev1 client on gevent sockets.

Replies are read as whole responses: a line that ends in a literal marker
"{n}" is joined with the literal's n bytes directly after the "}" (the form
fetchparse reads) and with the rest of the response after them. Each read
takes what the socket has, and fetchparse cuts every whole response out of it
at once. Commands can be pipelined: `send` returns the tag, `collect` reads up
to that tag's completion and hands every untagged response to a callback as it
arrives, so the caller's work overlaps with the server writing the next ones.

What a server sends is bounded: a literal and a whole response have limits,
and past one the command fails and the connection is dropped. A literal the
caller streams (a body part going to a file) is handed on as it arrives
instead, outside those limits. Each command has a deadline: the time limit,
and a second more for every 64 KiB received, so a large reply at any honest
speed finishes and a server that trickles cannot hold a command longer.

Mailbox names are modified UTF-7; a name the server lists that is not is kept
as the server's bytes for every command that names it.
"""

import base64
import collections
import re
import time

import fetchparse
import gevent.socket
import gevent.ssl

_QUOTE_NEEDED = re.compile(rb'[\x00-\x1f"\\\x7f-\xff]')
_RESPONSE_CODE = re.compile(rb"^\[([^\]]*)\]\s*")
# Capabilities come in a CAPABILITY response or as the response code of an OK
# (a greeting, a login's completion), never from a completion's free text.
_CAPABILITY_CODE = re.compile(rb"\A\S+ (?:OK|PREAUTH) \[CAPABILITY ([^\]]*)\]", re.I)
_READ_SIZE = 1 << 18
_LITERAL_AT_END = re.compile(rb"\{(\d+)\+*\}\Z")
# Bytes received that add a second to a command's deadline.
DEADLINE_BYTES = 64 * 1024
DEFAULT_LITERAL_LIMIT = 32 << 20
DEFAULT_RESPONSE_LIMIT = 64 << 20
# How long a LOGOUT may take before the connection is closed anyway.
LOGOUT_SECONDS = 5

_split_responses = fetchparse.split_responses
_parser = fetchparse.ParenReplyParser()
# One response (bytes, literals joined) into fetchparse's nested lists.
parse_reply = _parser.parse


class ImapError(Exception):
    """A failure the page is told about: the server's NO or BAD text, a TLS
    error, a timeout or a dropped connection."""


class CommandFailed(ImapError):
    """The server answered NO or BAD."""


class CertificateRefused(ImapError):
    """The server's certificate did not verify: trying again cannot help."""


class _Deadline(Exception):
    pass


def quote(value):
    """An astring argument: quoted, or a literal for text that cannot be quoted."""
    data = value.encode("utf-8") if isinstance(value, str) else value
    if _QUOTE_NEEDED.search(data.replace(b"\\", b"").replace(b'"', b"")) is None:
        return b'"' + data.replace(b"\\", b"\\\\").replace(b'"', b'\\"') + b'"'
    return None


def encode_mailbox(name):
    """A mailbox name in modified UTF-7 (RFC 3501 5.1.3)."""
    out = []
    pending = []

    def flush():
        if pending:
            data = "".join(pending).encode("utf-16-be")
            out.append("&" + base64.b64encode(data).decode().rstrip("=").replace("/", ",") + "-")
            pending.clear()

    for ch in name:
        if 0x20 <= ord(ch) <= 0x7e:
            flush()
            out.append("&-" if ch == "&" else ch)
        else:
            pending.append(ch)
    flush()
    return "".join(out)


def decode_mailbox(data):
    """The Unicode name of a modified UTF-7 mailbox name (bytes)."""
    return mailbox_name(data)[0]


def mailbox_name(data):
    """(name, wire): the name of a mailbox the server listed, and None when
    that name in modified UTF-7 is the server's bytes, else those bytes. A
    name that is not modified UTF-7 (8-bit, a stray "&") is shown as UTF-8,
    or Latin-1 where it is no UTF-8, and must reach the server unchanged."""
    name = _decode_utf7(data)
    if name is not None and encode_mailbox(name).encode("ascii") == data:
        return name, None
    try:
        return data.decode("utf-8"), bytes(data)
    except UnicodeDecodeError:
        return data.decode("latin-1"), bytes(data)


def _decode_utf7(data):
    """The name decoded, or None when it is no modified UTF-7."""
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        return None
    out = []
    position = 0
    while position < len(text):
        amp = text.find("&", position)
        if amp < 0:
            out.append(text[position:])
            break
        out.append(text[position:amp])
        dash = text.find("-", amp)
        if dash < 0:
            return None
        chunk = text[amp + 1:dash]
        if not chunk:
            out.append("&")
        else:
            chunk = chunk.replace(",", "/")
            try:
                out.append(base64.b64decode(chunk + "=" * (-len(chunk) % 4),
                                            validate=True).decode("utf-16-be"))
            except ValueError:
                return None
        position = dash + 1
    return "".join(out)


def _tls_context(ca_file):
    """A verifying client context of gevent's own class: create_default_context
    would give the standard library's, whose handshake blocks the thread."""
    context = gevent.ssl.SSLContext(gevent.ssl.PROTOCOL_TLS_CLIENT)
    context.minimum_version = gevent.ssl.TLSVersion.TLSv1_2
    if ca_file:
        context.load_verify_locations(cafile=ca_file)
    else:
        context.load_default_certs()
    return context


def _describe(exc):
    if isinstance(exc, gevent.ssl.SSLCertVerificationError):
        return "TLS: certificate refused: %s" % (exc.verify_message or exc.reason or exc)
    if isinstance(exc, gevent.ssl.SSLError):
        return "TLS: %s" % (exc.reason or exc)
    if isinstance(exc, (TimeoutError, gevent.socket.timeout)):
        return "the server did not answer in time"
    if isinstance(exc, ConnectionError):
        return "connection lost: %s" % (exc.strerror or exc.__class__.__name__)
    if isinstance(exc, OSError):
        return exc.strerror or str(exc)
    return str(exc)


def _names_itself(name):
    """Whether a name in modified UTF-7 is the name itself, which no server's
    other bytes can give as well."""
    return name.isascii() and name.isprintable() and "&" not in name


class ImapClient:
    """One connection. Every socket operation is limited by `timeout` seconds,
    and every command by its deadline."""

    def __init__(self, host, port, security="tls", ca_file=None, timeout=30.0,
                 literal_limit=DEFAULT_LITERAL_LIMIT, response_limit=DEFAULT_RESPONSE_LIMIT):
        if security not in ("tls", "starttls", "none"):
            raise ImapError("unknown security: %s" % security)
        self.host = host
        self.port = int(port)
        self.security = security
        self.ca_file = ca_file or None
        self.timeout = float(timeout)
        self.literal_limit = int(literal_limit)
        self.response_limit = int(response_limit)
        self._deadline = time.monotonic() + self.timeout
        self.sock = None
        self.capabilities = set()
        self._buffer = bytearray()  # received, not yet a whole response
        self._ready = collections.deque()  # whole responses not yet read
        self._next_tag = 0
        self._unsplit = False  # _buffer may hold whole responses (after a streamed read)
        self.selected = None
        self.idle_tag = None  # the tag of an IDLE in progress
        # The server's bytes of each listed name that is not modified UTF-7.
        self.wire_names = {}
        self._listed = False
        self._personal_prefix = None
        self.enabled = None  # what ENABLE turned on: None until it was asked

    # -- connection -------------------------------------------------------

    def connect(self):
        # The TLS handshakes read as they need: the time limit bounds the whole.
        deadline = gevent.Timeout(self.timeout, _Deadline)
        deadline.start()
        try:
            self._start_deadline()
            self.sock = gevent.socket.create_connection((self.host, self.port),
                                                        timeout=self.timeout)
            self.sock.setsockopt(gevent.socket.IPPROTO_TCP, gevent.socket.TCP_NODELAY, 1)
            if self.security == "tls":
                self._start_tls()
            greeting = self._read_response()
            if not greeting.startswith((b"* OK", b"* PREAUTH")):
                raise ImapError("the server refused the connection: %s" % _text(greeting))
            self._note_capabilities(greeting)
            if self.security == "starttls":
                self.command(b"STARTTLS")
                self._start_tls()
                self.capabilities = set()
            if not self.capabilities:
                self.command(b"CAPABILITY")
        except ImapError:
            self.close()
            raise
        except _Deadline:
            self.close()
            raise ImapError(self._late())
        except gevent.ssl.SSLCertVerificationError as exc:
            self.close()
            raise CertificateRefused(_describe(exc))
        except (OSError, ValueError) as exc:
            self.close()
            raise ImapError(_describe(exc))
        finally:
            deadline.cancel()
        return self

    def _start_tls(self):
        if self._buffer or self._ready:
            raise ImapError("the server sent data before TLS started")
        self.sock = _tls_context(self.ca_file).wrap_socket(self.sock, server_hostname=self.host)

    def close(self):
        if self.sock is not None:
            try:
                self.sock.close()
            except OSError:
                pass
            self.sock = None

    @property
    def alive(self):
        return self.sock is not None

    def login(self, user, password):
        if "AUTH=PLAIN" in self.capabilities:
            token = base64.b64encode(b"\0" + user.encode() + b"\0" + password.encode())
            tag = self._send_line(b"AUTHENTICATE PLAIN")
            self._start_deadline()
            response = self._read_response()
            if not response.startswith(b"+"):
                self._finish_failed(tag, response)
            self._write(token + b"\r\n")
            self.collect(tag)
        else:
            self.command(b"LOGIN " + self._astring(user) + b" " + self._astring(password))
        self.capabilities = set()
        self.command(b"CAPABILITY")

    def logout(self):
        """LOGOUT, then the connection closed; an IDLE in progress is ended
        first. Bounded in time: a server that does not answer is just left."""
        if self.sock is None:
            return
        try:
            with gevent.Timeout(LOGOUT_SECONDS, _Deadline):
                if self.idle_tag is not None:
                    self._write(b"DONE\r\n")
                    self.collect(self.idle_tag)
                self.command(b"LOGOUT")
        except (ImapError, _Deadline):
            pass
        finally:
            self.close()

    def _astring(self, value):
        quoted = quote(value)
        if quoted is not None:
            return quoted
        data = value.encode("utf-8") if isinstance(value, str) else value
        if "LITERAL+" in self.capabilities or (
                "LITERAL-" in self.capabilities and len(data) <= 4096):
            return b"{%d+}\r\n" % len(data) + data
        raise ImapError("this server needs a literal for that text")

    # -- reading and writing ------------------------------------------------

    def _write(self, data):
        if self.sock is None:
            raise ImapError("not connected")
        try:
            self.sock.settimeout(self.timeout)
            self.sock.sendall(data)
        except (OSError, ValueError) as exc:
            self.close()
            raise ImapError(_describe(exc))

    def _start_deadline(self):
        """The next command's deadline starts now."""
        self._deadline = time.monotonic() + self.timeout

    def _late(self):
        return ("the server did not answer in time: a command may take %g s and a second "
                "for every 64 KiB received" % self.timeout)

    def _receive(self):
        """Appends what the socket has to the buffer, within the deadline."""
        sock = self.sock
        if sock is None:
            raise ImapError("not connected")
        left = self._deadline - time.monotonic()
        try:
            if left <= 0:
                raise _Deadline()
            sock.settimeout(min(left, self.timeout))
            chunk = sock.recv(_READ_SIZE)
        except (TimeoutError, gevent.socket.timeout, _Deadline):
            self.close()
            raise ImapError(self._late())
        except (OSError, ValueError) as exc:
            self.close()
            raise ImapError(_describe(exc))
        if not chunk:
            self.close()
            raise ImapError("the server closed the connection")
        self._deadline += len(chunk) / DEADLINE_BYTES
        self._buffer += chunk

    def _past_limit(self, kind, size, limit):
        self.close()
        name = "%s_limit" % kind
        return ImapError("the server's response is past the %s limit (%s, %d bytes): %s %d "
                         "bytes long" % (kind, name, limit, "a literal" if kind == "literal"
                                         else "the response is at least", size))

    def _fill(self):
        """Reads what the socket has and queues the whole responses in it."""
        if self._unsplit:
            self._unsplit = False
        else:
            self._receive()
        buffer = self._buffer
        try:
            responses, end = _split_responses(buffer, 0, self.literal_limit, self.response_limit)
        except fetchparse.LimitError as exc:
            raise self._past_limit(*exc.args)
        except fetchparse.Error as exc:
            self.close()
            raise ImapError(str(exc))
        if responses:
            self._ready.extend(responses)
            # Cheap: a bytearray drops its head without moving the rest.
            del buffer[:end]

    def _read_response(self, sink_for=None):
        """One whole response, literals joined, without the final CRLF."""
        ready = self._ready
        if ready:
            return ready.popleft()
        if sink_for is not None:
            return self._read_streamed(sink_for)
        while not ready:
            self._fill()
        return ready.popleft()

    def _read_streamed(self, sink_for):
        """One response read line by line, where sink_for(text before a
        literal) may take the literal: a writer it returns gets the data as it
        arrives, and the response holds the literal as empty. Other literals
        are joined as usual, within the limits."""
        buffer = self._buffer
        pieces = []
        size = 0  # the response's bytes as sent, but the streamed literals
        while True:
            scanned = 0
            eol = buffer.find(b"\r\n")
            while eol < 0:
                if size + len(buffer) > self.response_limit + 1:
                    raise self._past_limit("response", size + len(buffer), self.response_limit)
                scanned = max(0, len(buffer) - 1)
                self._receive()
                eol = buffer.find(b"\r\n", scanned)
            line = bytes(buffer[:eol])
            del buffer[:eol + 2]
            size += eol
            if size > self.response_limit:
                raise self._past_limit("response", size, self.response_limit)
            marker = _LITERAL_AT_END.search(line)
            if marker is None:
                pieces.append(line)
                self._unsplit = bool(buffer)
                return b"".join(pieces)
            count = int(marker.group(1))
            head = line[:marker.start()]
            writer = sink_for(head)
            if writer is not None:
                pieces.append(head + b"{0}")
                while count:
                    if not buffer:
                        self._receive()
                    take = min(count, len(buffer))
                    try:
                        writer(bytes(buffer[:take]))
                    except BaseException:
                        self.close()  # the rest of the literal is still coming
                        raise
                    del buffer[:take]
                    count -= take
                continue
            if count > self.literal_limit:
                raise self._past_limit("literal", count, self.literal_limit)
            size += 2 + count
            if size > self.response_limit:
                raise self._past_limit("response", size, self.response_limit)
            while len(buffer) < count:
                self._receive()
            pieces.append(head + b"{%d}" % count + bytes(buffer[:count]))
            del buffer[:count]

    def _send_line(self, command):
        self._next_tag += 1
        tag = b"Z%d" % self._next_tag
        self._write(tag + b" " + command + b"\r\n")
        return tag

    def send(self, command):
        """Sends one command without waiting; returns its tag."""
        return self._send_line(command)

    def collect(self, tag, on_untagged=None, sink_for=None):
        """Reads responses until `tag` completes; returns the completion text.
        Untagged responses go to on_untagged (or are noted). Raises
        CommandFailed on NO or BAD. With sink_for, literals it takes are
        streamed (see _read_streamed); the command must be the only one in
        flight then."""
        prefix = tag + b" "
        self._start_deadline()
        while True:
            data = self._read_response(sink_for)
            if data.startswith(b"* "):
                if on_untagged is not None:
                    on_untagged(data)
                else:
                    self._note_untagged(data)
                continue
            if data.startswith(prefix):
                status, _, text = data[len(prefix):].partition(b" ")
                if status.upper() == b"OK":
                    self._note_capabilities(data)
                    return text
                self._finish_failed(tag, data)
            if data.startswith(b"+"):
                raise ImapError("the server asked for more than the command has")
            if not data.startswith(b"Z"):
                raise ImapError("unexpected reply: %s" % _text(data[:200]))
            # The completion of an earlier pipelined command.

    def _finish_failed(self, tag, text):
        if text.startswith(tag + b" "):
            text = text[len(tag) + 1:].partition(b" ")[2]
        elif text.startswith(b"* "):
            text = text[2:].partition(b" ")[2]
        text = _RESPONSE_CODE.sub(b"", text).strip()
        raise CommandFailed(_text(text) or "the server refused the command")

    def command(self, command, on_untagged=None, sink_for=None):
        return self.collect(self.send(command), on_untagged, sink_for)

    def _note_capabilities(self, data):
        match = _CAPABILITY_CODE.match(data)
        if match is not None:
            self.capabilities = _capability_set(match.group(1))

    def _note_untagged(self, data):
        if data[2:13].upper() == b"CAPABILITY ":
            self.capabilities = _capability_set(data[13:])
        else:
            self._note_capabilities(data)

    # -- mailbox commands ---------------------------------------------------

    def list_folders(self):
        """[(name, delimiter, flags)] of every mailbox, selectable or not."""
        found = []

        def on_list(data):
            if not data[2:].upper().startswith(b"LIST "):
                return
            items = _parser.parse(data[7:], None)
            if len(items) < 3:
                return
            flags, delimiter, name = items[0], items[1], items[2]
            if not isinstance(name, bytes) or not isinstance(flags, list):
                return
            name, wire = mailbox_name(name)
            if wire is not None:
                wire_names[name] = wire
            found.append((name, None if not isinstance(delimiter, bytes) or
                          delimiter.upper() == b"NIL" else _text(delimiter),
                          [_text(f) for f in flags if isinstance(f, bytes)]))

        wire_names = {}
        self.command(b'LIST "" "*"', on_list)
        self.wire_names = wire_names
        self._listed = True
        return found

    def personal_prefix(self):
        """The prefix of the personal namespace (RFC 2342): "" on Dovecot's
        usual set-up, "INBOX." on Courier's and Cyrus's; "" without NAMESPACE."""
        if self._personal_prefix is None:
            found = []

            def on_namespace(data):
                items = _parser.parse(data, None)
                if len(items) > 2 and items[1].upper() == b"NAMESPACE" and \
                        isinstance(items[2], list) and items[2] and \
                        isinstance(items[2][0], list) and items[2][0] and \
                        isinstance(items[2][0][0], bytes):
                    found.append(mailbox_name(items[2][0][0])[0])

            if "NAMESPACE" in self.capabilities:
                self.command(b"NAMESPACE", on_namespace)
            self._personal_prefix = found[0] if found else ""
        return self._personal_prefix

    def enable_modseq(self):
        """Turns on QRESYNC (which brings CONDSTORE) where the server offers
        it, once per session; answers "qresync", "condstore" or None."""
        if self.enabled is None:
            self.enabled = set()
            if "QRESYNC" in self.capabilities and "ENABLE" in self.capabilities:
                def on_enabled(data):
                    if data[2:10].upper() == b"ENABLED ":
                        self.enabled.update(_capability_set(data[10:]))
                self.command(b"ENABLE QRESYNC", on_enabled)
        if "QRESYNC" in self.enabled:
            return "qresync"
        if "CONDSTORE" in self.capabilities:
            return "condstore"
        return None

    def select(self, folder, readonly=False, condstore=False, qresync=None, on_change=None):
        """SELECT or EXAMINE; returns {exists, uidvalidity, uidnext,
        highestmodseq} (highestmodseq None where the server keeps none or
        CONDSTORE is off). qresync=(uidvalidity, modseq) asks for the changes
        since then (RFC 7162): each VANISHED and FETCH response goes to
        on_change."""
        state = {"exists": 0, "uidvalidity": None, "uidnext": None, "highestmodseq": None}

        def on_select(data):
            words = data.split(b" ", 3)
            if len(words) >= 3 and words[2].upper() == b"EXISTS":
                state["exists"] = int(words[1])
            elif on_change is not None and len(words) >= 2 and (
                    words[1].upper() == b"VANISHED" or (
                    len(words) >= 3 and words[2].upper() == b"FETCH")):
                on_change(data)
            code = re.match(rb"\* OK \[(UIDVALIDITY|UIDNEXT|HIGHESTMODSEQ) (\d+)\]", data, re.I)
            if code:
                state[code.group(1).decode().lower()] = int(code.group(2))

        verb = b"EXAMINE " if readonly else b"SELECT "
        extra = b""
        if qresync is not None:
            extra = b" (QRESYNC (%d %d))" % qresync
        elif condstore and "CONDSTORE" in self.capabilities:
            extra = b" (CONDSTORE)"
        self.selected = None
        self.command(verb + self._mailbox(folder) + extra, on_select)
        self.selected = folder
        return state

    def status(self, folder, items=b"UIDNEXT MESSAGES UIDVALIDITY"):
        """STATUS of a folder: {item name, lower case: number}."""
        found = {}

        def on_status(data):
            if data[2:9].upper() != b"STATUS ":
                return
            values = _parser.parse(data[9:], None)
            if values and isinstance(values[-1], list):
                pairs = values[-1]
                for key, value in zip(pairs[::2], pairs[1::2]):
                    if isinstance(key, bytes) and isinstance(value, bytes) and value.isdigit():
                        found[key.decode("ascii", "replace").lower()] = int(value)

        self.command(b"STATUS " + self._mailbox(folder) + b" (" + items + b")", on_status)
        return found

    def mailbox_argument(self, folder):
        """A folder's name as a command's argument (see _mailbox)."""
        return self._mailbox(folder)

    def _mailbox(self, folder):
        """A folder's name as the server listed it. A fresh connection lists
        the folders before it names one whose listed bytes may differ."""
        wire = self.wire_names.get(folder)
        if wire is None and not self._listed and not _names_itself(folder):
            self.list_folders()
            wire = self.wire_names.get(folder)
        return self._astring(wire if wire is not None else encode_mailbox(folder))


def _text(data):
    return data.decode("utf-8", "replace")


def _capability_set(words):
    return {_text(word).upper() for word in words.split()}


class Idle:
    """IDLE on the selected folder: `wait` answers each untagged response the
    server sends, or None when nothing came in the time given."""

    def __init__(self, client):
        self.client = client
        self.early = []
        self.tag = client.send(b"IDLE")
        client.idle_tag = self.tag
        client._start_deadline()
        while True:
            response = client._read_response()
            if response.startswith(b"+"):
                return
            if response.startswith(self.tag + b" "):
                client.idle_tag = None
                client._finish_failed(self.tag, response)
            self.early.append(response)

    def wait(self, seconds):
        if self.early:
            return self.early.pop(0)
        client = self.client
        if client.sock is None:
            raise ImapError("not connected")
        if not client._ready and not _pending(client.sock):
            try:
                gevent.socket.wait_read(client.sock.fileno(), timeout=seconds,
                                        timeout_exc=_IdleTimeout)
            except _IdleTimeout:
                return None
        client._start_deadline()
        return client._read_response()

    def done(self, on_untagged=None):
        self.client._write(b"DONE\r\n")
        self.client.idle_tag = None
        self.client.collect(self.tag, on_untagged)


class _IdleTimeout(Exception):
    pass


def _pending(sock):
    pending = getattr(sock, "pending", None)
    return bool(pending and pending())
