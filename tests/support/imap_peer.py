"""A scripted IMAP server for tests: real TLS on a loopback port, one thread
per connection, answering from a script that a test changes as it likes.

    with ImapPeer() as peer:
        peer.add_folder(b"INBOX", uidvalidity=7)
        peer.add_message(b"INBOX", uid=1, header=b"Subject: hi\\r\\n\\r\\n", body=b"text")
        peer.handlers[b"UID FETCH"] = my_fetch    # any command's answer
        ... peer.port, peer.ca_file, peer.account(), peer.commands ...

What it answers by default: a greeting with CAPABILITY (`capabilities`:
IMAP4rev1, LITERAL+, AUTH=PLAIN), CAPABILITY, LOGIN and AUTHENTICATE PLAIN
(any user with `password`), NAMESPACE (`namespace`, the personal prefix and
delimiter), LIST (every folder, with its flags, delimiter and name exactly as
added: names are bytes, so 8-bit and modified UTF-7 names alike go out as
given), SELECT and EXAMINE (EXISTS, UIDVALIDITY, UIDNEXT; NO for a name that
was never added), UID FETCH of a UID set with the items the Core asks
(UID FLAGS INTERNALDATE RFC822.SIZE ENVELOPE BODYSTRUCTURE BODY[...]),
NOOP and LOGOUT; BAD for anything else. A message's BODYSTRUCTURE is the text
given to add_message (passed through as it is, RFC 2231 parameters and all),
or one text/plain part.

Hooks: `handlers[b"VERB"]` (or b"UID FETCH") replaces a command's answer with
handler(session, tag, arguments); `greeting` may be bytes or a callable of the
session. A session offers send(data) (bytes as they are), trickle(data,
seconds) (one byte at a time), stall() (nothing more until the peer closes)
and the default answers (session.fetch(tag, arguments) and so on), so a
handler can add to them. Every command line received is kept in `commands`
(bytes, literals joined), and `connections` counts the sessions.
"""

import re
import socket
import ssl
import threading
import time

from dovecot import _certificates

DEFAULT_CAPABILITIES = b"IMAP4rev1 LITERAL+ AUTH=PLAIN NAMESPACE"
_LITERAL = re.compile(rb"\{(\d+)(\+?)\}\Z")


class Folder:
    def __init__(self, name, flags, delimiter, uidvalidity):
        self.name = name
        self.flags = flags
        self.delimiter = delimiter
        self.uidvalidity = uidvalidity
        self.messages = {}  # uid: Message
        self.uidnext = 1


class Message:
    def __init__(self, uid, header, body, flags, structure):
        self.uid = uid
        self.header = header
        self.body = body
        self.flags = flags
        self.structure = structure

    def bodystructure(self):
        if self.structure is not None:
            return self.structure
        return b'("text" "plain" ("charset" "utf-8") NIL NIL "7bit" %d %d NIL NIL NIL NIL)' % (
            len(self.body), self.body.count(b"\n") + 1)

    def header_fields(self, names):
        """The header's fields among `names` (upper-case bytes), with the blank line."""
        out = []
        keep = False
        for line in self.header.split(b"\r\n"):
            if line[:1] in (b" ", b"\t"):
                if keep:
                    out.append(line)
                continue
            keep = line.split(b":", 1)[0].strip().upper() in names
            if keep:
                out.append(line)
        return b"\r\n".join(out) + b"\r\n\r\n"


def literal(data):
    return b"{%d}\r\n" % len(data) + data


class Session:
    """One connection's end on the peer's side."""

    def __init__(self, peer, sock):
        self.peer = peer
        self.sock = sock
        self.selected = None
        self.reader = sock.makefile("rb")

    # -- hooks ------------------------------------------------------------

    def send(self, data):
        self.sock.sendall(data)

    def trickle(self, data, seconds):
        """Sends one byte every `seconds`, until done or the client is gone."""
        for index in range(len(data)):
            if self.peer.stopped.is_set():
                return
            self.sock.sendall(data[index:index + 1])
            time.sleep(seconds)

    def stall(self):
        self.peer.stopped.wait()

    # -- default answers ----------------------------------------------------

    def greet(self):
        greeting = self.peer.greeting
        if callable(greeting):
            greeting(self)
        else:
            self.send(greeting + b"\r\n")

    def capability(self, tag, _):
        self.send(b"* CAPABILITY " + self.peer.capabilities + b"\r\n" + tag + b" OK done\r\n")

    def login(self, tag, arguments):
        password = arguments.rsplit(b" ", 1)[-1].strip(b'"')
        self._logged_in(tag, password == self.peer.password.encode())

    def authenticate(self, tag, _):
        self.send(b"+ \r\n")
        token = self.reader.readline().strip()
        import base64
        password = base64.b64decode(token).split(b"\0")[-1]
        self._logged_in(tag, password == self.peer.password.encode())

    def _logged_in(self, tag, ok):
        self.send(tag + (b" OK [CAPABILITY " + self.peer.capabilities + b"] in\r\n" if ok
                         else b" NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"))

    def namespace(self, tag, _):
        prefix, delimiter = self.peer.namespace
        self.send(b'* NAMESPACE (("%s" "%s")) NIL NIL\r\n%s OK done\r\n' % (prefix, delimiter, tag))

    def list(self, tag, _):
        out = []
        for folder in self.peer.folders.values():
            name = folder.name
            if re.search(rb'[\x00-\x1f"\\\x7f-\xff]', name):
                name = literal(name)
            else:
                name = b'"' + name + b'"'
            out.append(b"* LIST (%s) \"%s\" %s\r\n" % (b" ".join(folder.flags), folder.delimiter,
                                                       name))
        self.send(b"".join(out) + tag + b" OK done\r\n")

    def select(self, tag, arguments):
        name = arguments.strip()
        if name[:1] == b'"':
            name = name[1:-1].replace(b'\\"', b'"').replace(b"\\\\", b"\\")
        folder = self.peer.folders.get(name)
        if folder is None:
            self.selected = None
            self.send(tag + b" NO Mailbox doesn't exist\r\n")
            return
        self.selected = folder
        self.send(b"* %d EXISTS\r\n* OK [UIDVALIDITY %d] v\r\n* OK [UIDNEXT %d] n\r\n"
                  b"* FLAGS (\\Seen \\Flagged)\r\n%s OK [READ-WRITE] done\r\n"
                  % (len(folder.messages), folder.uidvalidity, folder.uidnext, tag))

    def fetch(self, tag, arguments):
        """UID FETCH: the replies of the messages in the set, then OK."""
        self.send(b"".join(self.fetch_replies(arguments)) + tag + b" OK done\r\n")

    def fetch_replies(self, arguments):
        folder = self.selected
        uid_set, _, items = arguments.partition(b" ")
        uids = sorted(folder.messages)
        replies = []
        for seq, uid in enumerate(uids, 1):
            if not _in_set(uid, uid_set, uids[-1] if uids else 0):
                continue
            replies.append(self.fetch_reply(seq, folder.messages[uid], items))
        return replies

    def fetch_reply(self, seq, message, items):
        upper = items.upper()
        out = [b"UID %d" % message.uid]
        if b"FLAGS" in upper:
            out.append(b"FLAGS (%s)" % b" ".join(message.flags))
        if b"INTERNALDATE" in upper:
            out.append(b'INTERNALDATE "01-Jan-2024 10:00:00 +0000"')
        if b"RFC822.SIZE" in upper:
            out.append(b"RFC822.SIZE %d" % (len(message.header) + len(message.body)))
        if b"ENVELOPE" in upper:
            out.append(b"ENVELOPE NIL")
        if b"BODYSTRUCTURE" in upper:
            out.append(b"BODYSTRUCTURE " + message.bodystructure())
        fields = re.search(rb"BODY\.PEEK\[HEADER\.FIELDS \(([^)]*)\)\]", upper)
        if fields:
            out.append(b"BODY[HEADER.FIELDS (%s)] " % fields.group(1)
                       + literal(message.header_fields(fields.group(1).split())))
        section = re.search(rb"BODY\.PEEK\[([0-9.]+|TEXT)\]", upper)
        if section:
            out.append(b"BODY[%s] " % section.group(1) + literal(message.body))
        return b"* %d FETCH (%s)\r\n" % (seq, b" ".join(out))

    def noop(self, tag, _):
        self.send(tag + b" OK done\r\n")

    def logout(self, tag, _):
        self.send(b"* BYE bye\r\n" + tag + b" OK done\r\n")
        return True

    # -- the loop -------------------------------------------------------------

    def read_command(self):
        """(tag, verb, arguments) of the next command, literals joined."""
        line = b""
        while True:
            part = self.reader.readline()
            if not part:
                return None
            part = part.rstrip(b"\r\n")
            marker = _LITERAL.search(part)
            if marker is None:
                line += part
                break
            if not marker.group(2):
                self.send(b"+ go on\r\n")
            line += part[:marker.start()] + self.reader.read(int(marker.group(1)))
        self.peer.commands.append(line)
        tag, _, rest = line.partition(b" ")
        verb, _, arguments = rest.partition(b" ")
        verb = verb.upper()
        if verb == b"UID":
            sub, _, arguments = arguments.partition(b" ")
            verb = b"UID " + sub.upper()
        return tag, verb, arguments

    def run(self):
        defaults = {b"CAPABILITY": self.capability, b"LOGIN": self.login,
                    b"AUTHENTICATE": self.authenticate, b"NAMESPACE": self.namespace,
                    b"LIST": self.list, b"SELECT": self.select, b"EXAMINE": self.select,
                    b"UID FETCH": self.fetch, b"NOOP": self.noop, b"LOGOUT": self.logout}
        self.greet()
        while not self.peer.stopped.is_set():
            command = self.read_command()
            if command is None:
                return
            tag, verb, arguments = command
            handler = self.peer.handlers.get(verb)
            if handler is not None:
                if handler(self, tag, arguments):
                    return
            elif verb in defaults:
                if defaults[verb](tag, arguments):
                    return
            else:
                self.send(tag + b" BAD unknown command\r\n")


def _in_set(uid, uid_set, largest):
    for piece in uid_set.split(b","):
        low, _, high = piece.partition(b":")
        low = largest if low == b"*" else int(low)
        high = low if not high else (largest if high == b"*" else int(high))
        if min(low, high) <= uid <= max(low, high):
            return True
    return False


class ImapPeer:
    def __init__(self, password="secret"):
        self.password = password
        self.capabilities = DEFAULT_CAPABILITIES
        self.greeting = b"* OK [CAPABILITY " + DEFAULT_CAPABILITIES + b"] peer ready"
        self.namespace = (b"", b"/")
        self.folders = {}  # name bytes: Folder
        self.handlers = {}
        self.commands = []
        self.connections = 0
        self.stopped = threading.Event()
        self.ca_file = _certificates() + "/ca.pem"
        self._context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        self._context.load_cert_chain(_certificates() + "/server.pem",
                                      _certificates() + "/server.key")
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.host, self.port = "127.0.0.1", self._listener.getsockname()[1]
        self._sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def add_folder(self, name, flags=(), delimiter=b"/", uidvalidity=1):
        self.folders[name] = Folder(name, list(flags), delimiter, uidvalidity)
        return self.folders[name]

    def add_message(self, folder, uid, header, body=b"", flags=(), structure=None):
        box = self.folders[folder]
        box.messages[uid] = Message(uid, header, body, list(flags), structure)
        box.uidnext = max(box.uidnext, uid + 1)
        return box.messages[uid]

    def account(self, name="test", **extra):
        """The Core's account_set arguments for this peer."""
        account = {"name": name, "host": self.host, "port": self.port, "security": "tls",
                   "user": "user", "ca_file": self.ca_file}
        account.update(extra)
        return account

    def _accept(self):
        while not self.stopped.is_set():
            try:
                raw, _ = self._listener.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self._serve, args=(raw,), daemon=True).start()

    def _serve(self, raw):
        try:
            sock = self._context.wrap_socket(raw, server_side=True)
        except (OSError, ssl.SSLError):
            raw.close()
            return
        self._sockets.append(sock)
        try:
            Session(self, sock).run()
        except (OSError, ssl.SSLError, ValueError):
            pass  # the client went away
        finally:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()

    def close(self):
        self.stopped.set()
        self._listener.close()
        for sock in self._sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
