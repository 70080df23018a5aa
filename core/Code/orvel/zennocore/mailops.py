"""The Core's mail operations: accounts, sync, bodies, flags and watching a
folder with IDLE.

Passwords are never written down. An operation that may log in carries one,
or uses the one the page gave with `account_unlock`, which is held in memory
for the connection's life; a login with that one (or without any) that fails
asks the page for another through `auth_needed`. One logged-in session per
account is kept for the connection's life and a password is only used to log
in again; a watch keeps its own connection (follow.py).
"""

import contextlib
import re
import time

import gevent
import gevent.event
import gevent.lock
import mailcodec

from . import attachments
from . import fetchitems
from . import folder_attributes
from . import kept_bodies
from . import mailsync
from . import part_stream
from . import smtp
from .connection_state import ConnectionStates
from .core_settings import core_settings
from .errors import RequestError
from .filenames import part_names
from .follow import INBOX, Follower
from .imap import CertificateRefused, ImapClient, ImapError, parse_reply
from .netaddr import is_loopback as _is_loopback
from .outgoing_settings import outgoing_settings
from .prefetch import Prefetcher
from .session import LazyClient, Unreachable
from .sync_settings import NOTIFY_FOLDERS, sync_settings

DEFAULT_TIMEOUT = 30.0
PREVIEW_LENGTH = 200
# What a message whose structure cannot be read is shown as: its text.
PLAIN_TEXT = {"part": "TEXT", "type": "text/plain", "charset": "", "encoding": "7bit", "size": 0,
              "filename": "", "attachment": False, "id": "", "disposition": "",
              "embedded": False}


def _need(args, name, kind=str):
    value = args.get(name)
    if not isinstance(value, kind) or (kind is str and not value):
        raise RequestError("the request needs %s" % name)
    return value


class MissingPassword(RequestError):
    """A login with no password to give."""


class LoginRefused(ImapError):
    """The server refused the account's password."""


class _Session:
    def __init__(self):
        self.lock = gevent.lock.Semaphore()
        self.client = None


def _end_session(session):
    """Logs a held session out; one a request is using is closed under it."""
    client = session.client
    if client is None:
        return
    if session.lock.acquire(blocking=False):
        try:
            client.logout()
        finally:
            session.lock.release()
    else:
        client.close()


class _Copy:
    """The decoded bytes of a part as they are written, while they stay
    within `limit`; pieces is None past it."""

    def __init__(self, limit):
        self.limit = limit
        self.size = 0
        self.pieces = []

    def write(self, data):
        if self.pieces is None:
            return
        self.size += len(data)
        if self.size > self.limit:
            self.pieces = None
        else:
            self.pieces.append(data)


class MailService:
    def __init__(self, store, send_unsolicited, plugin_dir=None):
        self._store = store
        self._send_unsolicited = send_unsolicited
        self._plugin_dir = plugin_dir
        self.plugin_dir = plugin_dir
        self.send_unsolicited = send_unsolicited
        self.states = ConnectionStates(send_unsolicited)
        self.prefetch = Prefetcher(self)
        self._sessions = {}
        self._watches = {}
        self._folder_locks = {}
        # Account name: the password account_unlock gave. Never on disk.
        self._credentials = {}
        # Called with (account, client) after each new session logs in, before
        # its first request (the pending actions are sent there).
        self.after_login = []
        # Called once a password is held (the outbox may go out now).
        self.on_unlock = None

    def close(self):
        self.prefetch.stop()
        watchers = list(self._watches.values())
        self._watches.clear()
        if watchers:
            # Each closes its own connection as it ends.
            gevent.killall(watchers, block=True, timeout=5)
        for session in self._sessions.values():
            _end_session(session)
        self._sessions.clear()

    # -- accounts and sessions ----------------------------------------------

    def _account(self, args, key="name"):
        name = args.get(key)
        account = self._store().account(name if isinstance(name, str) else None)
        if account is None:
            raise RequestError("no account %s" % name if name else "no account is set up")
        return account

    def _connect(self, account, password):
        if not isinstance(password, str) or not password:
            raise MissingPassword("a password is needed to log in")
        if account["security"] == "none" and not _is_loopback(account["host"]):
            raise RequestError("plain text is only allowed to a loopback host")
        limits = core_settings(self._plugin_dir)
        client = ImapClient(account["host"], account["port"], account["security"],
                            account["ca_file"], account["timeout"] or DEFAULT_TIMEOUT,
                            limits["literal_limit"], limits["response_limit"])
        client.connect()
        try:
            client.login(account["user"], password)
        except ImapError as exc:
            # The connection still up: the server said no to the password.
            refused = client.alive
            client.logout()
            if refused:
                raise LoginRefused(str(exc)) from None
            raise
        return client

    def _login(self, account, password=None):
        """A new logged-in client, with the request's password, else with the
        one held for the account. When the held one is refused, or none is
        held, it is forgotten and the page is asked for one (auth_needed, with
        request id 0), and the request fails."""
        if password is not None:
            return self._connect(account, password)
        name = account["name"]
        try:
            return self._connect(account, self._credentials.get(name))
        except (LoginRefused, MissingPassword) as exc:
            self._credentials.pop(name, None)
            self._send_unsolicited("auth_needed", {"account": name, "error": str(exc)})
            raise

    def login(self, account, password=None):
        """A new logged-in client of its own (a watch's)."""
        return self._login(account, password)

    @staticmethod
    def is_final(exc):
        """Whether trying again cannot help: the server refused the password
        or its certificate did not verify."""
        return isinstance(exc, (LoginRefused, MissingPassword, CertificateRefused))

    def account_of(self, args, key="name"):
        """The account a request names under `key` (the first one without)."""
        return self._account(args, key)

    def held_password(self, name):
        """The password account_unlock gave for the account, or None."""
        return self._credentials.get(name)

    def account_unlock(self, args):
        """Holds the account's password in memory for logins without one."""
        account = self._account(args)
        self._credentials[account["name"]] = args["password"]
        if self.on_unlock is not None:
            self.on_unlock()
        return {"name": account["name"]}

    def has_password(self, name):
        return name in self._credentials

    @contextlib.contextmanager
    def _session(self, account, password=None):
        """The account's logged-in client, held for the caller alone. It logs
        in when it is first used, so that work the store can answer alone
        needs no server; a held session the server has closed meanwhile is
        replaced by a fresh one (session.py)."""
        session = self._sessions.setdefault(account["name"], _Session())
        with session.lock:
            def login():
                client = self._login(account, password)
                for hook in self.after_login:
                    hook(account, client)
                return client

            yield LazyClient(session, login)

    def session(self, account, password=None):
        """The account's logged-in client, for other parts of the Core (a
        context manager): with `password`, else the held one."""
        return self._session(account, password)

    def _folder_lock(self, account, folder):
        return self._folder_locks.setdefault((account, folder), gevent.lock.Semaphore())

    folder_lock = _folder_lock

    def store(self):
        return self._store()

    def account_set(self, args):
        name = _need(args, "name")
        host = _need(args, "host")
        security = args.get("security", "tls")
        if security not in ("tls", "starttls", "none"):
            raise RequestError('security is "tls", "starttls" or "none"')
        if security == "none" and not _is_loopback(host):
            raise RequestError("plain text is only allowed to a loopback host")
        port = args.get("port", 993 if security == "tls" else 143)
        if not isinstance(port, int) or not 0 < port < 65536:
            raise RequestError("port must be a number from 1 to 65535")
        timeout = args.get("timeout", DEFAULT_TIMEOUT)
        if not isinstance(timeout, (int, float)) or timeout <= 0:
            raise RequestError("timeout must be a positive number of seconds")
        ca_file = args.get("ca_file")
        if ca_file is not None and not isinstance(ca_file, str):
            raise RequestError("ca_file must be a path")
        account = {"name": name, "host": host, "port": port, "security": security,
                   "user": _need(args, "user"), "ca_file": ca_file or None,
                   "timeout": float(timeout)}
        account.update(outgoing_settings(args, account["user"]))
        self._store().set_account(account)
        # Settings changed: the next call logs in afresh, with a password
        # given for these settings.
        self._credentials.pop(name, None)
        session = self._sessions.pop(name, None)
        if session is not None:
            _end_session(session)
        return {"name": name}

    def account_test(self, args):
        account = self._account(args)
        client = self._login(account, args.get("password"))
        client.logout()
        answer = {"ok": True}
        if account.get("smtp_host"):
            # The outgoing server takes the incoming password unless it has its
            # own. Mail can be read without it: its failure is told, not fatal.
            try:
                smtp.login_test(account, args.get("smtp_password") or args.get("password") or
                                self._credentials.get(account["name"]))
                answer["outgoing"] = True
            except smtp.SmtpError as exc:
                answer.update(outgoing=False, outgoing_error=str(exc))
        return answer

    # -- sync -----------------------------------------------------------------

    def sync(self, args):
        started = time.perf_counter()
        account = self._account(args)
        wanted = args.get("folders")
        if wanted is not None and (not isinstance(wanted, list)
                                   or not all(isinstance(f, str) for f in wanted)):
            raise RequestError("folders must be a list of folder names")
        store = self._store()
        name = account["name"]
        results = []
        with self._session(account, args.get("password")) as client:
            selectable = self.refresh_folders(client, name)
            if wanted is not None:
                missing = [f for f in wanted if f not in selectable]
                if missing:
                    raise RequestError("no folder %s on the server" % ", ".join(missing))
                selectable = [f for f in selectable if f in wanted]
            for folder in selectable:
                with self._folder_lock(name, folder):
                    counts = mailsync.sync_folder(client, store, name, folder)
                counts.pop("since_uid")
                results.append(dict(counts, name=folder))
        return {"folders": results,
                "messages": sum(r["messages"] for r in results),
                "new": sum(r["new"] for r in results),
                "changed": sum(r["changed"] for r in results),
                "removed": sum(r["removed"] for r in results),
                "seconds": time.perf_counter() - started}

    def refresh_folders(self, client, name):
        """Stores the server's folder list; the names of those that can be
        selected, INBOX first."""
        listed = client.list_folders()
        entries = folder_attributes.folder_entries(listed, client.personal_prefix())
        self._store().set_folders(name, entries)
        selectable = [entry[0] for entry in entries if entry[4]]
        selectable.sort(key=lambda folder: (folder.upper() != INBOX, folder))
        return selectable

    def announce(self, name, folder, counts):
        """new_mail for a folder's changes, if any. The page notifies of the
        new mail of INBOX and of the folders the settings name."""
        if not (counts["new"] or counts["changed"] or counts["removed"]):
            return
        notify = folder.upper() == INBOX or \
            folder in sync_settings(self._plugin_dir)[NOTIFY_FOLDERS]
        self._send_unsolicited("new_mail", {
            "account": name, "folder": folder, "new": counts["new"],
            "changed": counts["changed"], "removed": counts["removed"], "notify": notify,
            "unseen": self._store().unseen(name, folder),
            "messages": self._store().newest(name, folder, counts["since_uid"]),
        })

    def connection_try(self, args):
        """Cuts the account's waits for the next try short; its state now."""
        name = self._account(args)["name"]
        self.states.try_now(name)
        return self.states.get(name)

    def list_folders(self, args):
        return self._store().list_folders(self._account(args)["name"])

    # -- one message ------------------------------------------------------------

    def _message(self, args):
        message_id = args.get("id")
        if not isinstance(message_id, int):
            raise RequestError("the request needs id")
        return self.message(message_id)

    def message(self, message_id):
        """The stored row of a message that came from a server, and its account."""
        row = self._store().get_message(message_id)
        if row.get("uid") is None or row.get("account") is None:
            raise RequestError("message %d did not come from a server" % message_id)
        account = self._store().account(row["account"])
        if account is None:
            raise RequestError("no account %s" % row["account"])
        return row, account

    @staticmethod
    def _in_folder(client, folder, attempt):
        """attempt() with the folder selected; its answer. A session that
        selected the folder before a message arrived (a watch's own connection
        stored it) does not see that message yet: when attempt() finds
        nothing, the folder is selected afresh and it runs once more."""
        selected = client.selected == folder
        if not selected:
            client.select(folder)
        found = attempt()
        if not found and selected:
            client.select(folder)
            found = attempt()
        return found

    def _fetch_one(self, client, folder, uid, item):
        """The items of one message's FETCH reply, selecting its folder first."""
        found = {}

        def on_fetch(data):
            _, items = fetchitems.items_of(parse_reply(data, None))
            if items and items.get(b"UID") == b"%d" % uid:
                found.update(items)

        def attempt():
            client.command(b"UID FETCH %d %s" % (uid, item), on_fetch)
            return found

        if not self._in_folder(client, folder, attempt):
            raise RequestError("the message is no longer on the server")
        return found

    def get_body(self, args):
        row, account = self._message(args)
        with self._session(account, args.get("password")) as client:
            return self.body(client, row, args.get("part"))

    def _fill_cc(self, client, row):
        """Messages stored before Cc was kept apart from To have none (NULL):
        it is read from the server once, with the body."""
        if row.get("cc") is not None:
            return
        try:
            items = self._fetch_one(client, row["folder"], row["uid"],
                                    b"(UID BODY.PEEK[HEADER.FIELDS (CC)])")
        except Unreachable:
            return  # shown without it until the server is back
        block = items.get(b"BODY[HEADER.FIELDS]")
        row["cc"] = mailsync.header_recipients(block if isinstance(block, bytes) else b"", b"cc")
        self._store().set_cc(row["id"], row["cc"])

    def parts(self, client, row):
        """The message's leaf parts. The sync keeps the structure of messages
        with named parts only, and stores written before parts kept their
        Content-ID lack it: those are read from the server once and stored."""
        parts = row["structure"]
        if parts is None or any("id" not in part for part in parts):
            items = self._fetch_one(client, row["folder"], row["uid"], b"(UID BODYSTRUCTURE)")
            try:
                parts = fetchitems.leaf_parts(items.get(b"BODYSTRUCTURE"))
            except fetchitems.StructureTooDeep:
                parts = [dict(PLAIN_TEXT)]
            self._store().set_structure(row["id"], parts)
            row["structure"] = parts
        return parts

    def stream_part(self, client, row, part, target):
        """Fetches one part of the message's structure into target.write as
        its bytes arrive, never held whole; a kept part comes from the store.
        A part written to a file (an attachment saved or opened) is kept too
        when it is no larger than a part the window shows."""
        kept = kept_bodies.kept_part(self._store(), row["id"], part["part"])
        if kept is not None:
            target.write_decoded(kept)
            return
        if hasattr(target, "on_commit"):
            copy = _Copy(core_settings(self._plugin_dir)["part_limit"])
            target.also = copy.write

            def keep():
                if copy.pieces is not None:
                    kept_bodies.keep_part(self._store(), row["id"], part["part"],
                                          b"".join(copy.pieces),
                                          sync_settings(self._plugin_dir)["kept_limit"])
            target.on_commit = keep
        self._stream_part(client, row, part, target)

    def _stream_part(self, client, row, part, target):
        section = part["part"].encode("ascii")
        body = re.compile(rb"BODY\[%s\](?:<\d+>)?\s*\Z" % re.escape(section), re.I)
        uid = b"%d" % row["uid"]
        found = {}

        def sink_for(head):
            if "uid" in found or not body.search(head):
                return None
            found["uid"] = None
            return target.write

        def on_fetch(data):
            _, items = fetchitems.items_of(parse_reply(data, None))
            if items and b"BODY[%s]" % section in items and "uid" in found and \
                    found["uid"] is None:
                found["uid"] = items.get(b"UID")

        def attempt():
            client.command(b"UID FETCH %d (UID BODY.PEEK[%s])" % (row["uid"], section), on_fetch,
                           sink_for)
            return found

        if not self._in_folder(client, row["folder"], attempt):
            raise RequestError("the message is no longer on the server")
        if found["uid"] != uid:
            client.close()
            raise ImapError("the server sent a part of another message")

    def part_bytes(self, client, row, part, limit):
        """The decoded bytes of one part of the message's structure; raises
        PartTooLarge once more than `limit` bytes of it arrive."""
        kept = kept_bodies.kept_part(self._store(), row["id"], part["part"])
        if kept is not None and len(kept) <= limit:
            return kept
        if part_stream.least_decoded_size(part) > limit:
            raise part_stream.PartTooLarge()
        buffer = part_stream.Buffer(part["encoding"], limit)
        self.stream_part(client, row, part, buffer)
        data = buffer.finish()
        kept_bodies.keep_part(self._store(), row["id"], part["part"], data,
                              sync_settings(self._plugin_dir)["kept_limit"])
        return data

    def body(self, client, row, part=None):
        """What get_body answers for the message's `part`, else its first
        plain-text part, else its first HTML part. A row stored without its
        Cc gets it here."""
        self._fill_cc(client, row)
        return self._body(client, row, part)

    def _body(self, client, row, wanted, parts=None):
        # parts: those of a message inside this one (a forwarded message),
        # whose text is no preview of the row's.
        nested = parts is not None
        parts = parts if nested else self.parts(client, row)
        if wanted is not None:
            chosen = next((p for p in parts if p["part"] == str(wanted)), None)
            if chosen is None:
                raise RequestError("message %d has no part %s" % (row["id"], wanted))
        else:
            texts = [p for p in parts if p["type"].startswith("text/") and not p["attachment"]]
            chosen = next((p for p in texts if p["type"] == "text/plain"), None) or \
                next(iter(texts), None)
        # safe_name: the name the part is written under, for a save dialog to offer.
        names = part_names(parts)
        # kept: whether it opens without the server.
        kept = kept_bodies.kept_numbers(self._store(), row["id"])
        answer = {"id": row["id"], "part": None, "type": None, "text": "",
                  "attachments": [dict(p, safe_name=names[p["part"]], kept=p["part"] in kept)
                                  for p in parts if p["attachment"]]}
        if chosen is None:
            return answer
        answer.update(part=chosen["part"], type=chosen["type"])
        try:
            data = self.part_bytes(client, row, chosen, core_settings(self._plugin_dir)["part_limit"])
        except part_stream.PartTooLarge:
            # The window offers to save it instead (save_attachment).
            answer.update(size=chosen["size"], too_large=True)
            return answer
        answer["size"] = len(data)
        if chosen["type"].startswith("text/"):
            try:
                answer["text"] = data.decode(chosen["charset"] or "utf-8", "replace")
            except LookupError:
                answer["text"] = data.decode("latin-1")
            if chosen["type"] == "text/plain" and not row.get("preview") and not nested:
                self._store().set_preview(row["id"],
                                          " ".join(answer["text"].split())[:PREVIEW_LENGTH])
        else:
            answer["data"] = mailcodec.b64encode(data).decode("ascii")
        return answer

    def save_attachment(self, args):
        return attachments.save_attachment(self, args)

    def open_attachment(self, args):
        return attachments.open_attachment(self, self._plugin_dir, args)

    def set_flags(self, args):
        row, account = self._message(args)
        changes = [(flag, args[key]) for key, flag in (("seen", b"\\Seen"),
                                                        ("flagged", b"\\Flagged"))
                   if key in args]
        if not changes or not all(isinstance(value, bool) for _, value in changes):
            raise RequestError("set_flags needs seen or flagged, true or false")
        flags = {}

        def on_fetch(data):
            _, items = fetchitems.items_of(parse_reply(data, None))
            if items and isinstance(items.get(b"FLAGS"), list):
                uid = items.get(b"UID")
                if uid is None or uid == b"%d" % row["uid"]:
                    flags["now"] = items[b"FLAGS"]

        def store():
            for flag, value in changes:
                client.command(b"UID STORE %d %sFLAGS (%s)" % (row["uid"], b"+" if value else b"-",
                                                              flag), on_fetch)

        def applied():
            now = flags.get("now")
            return now is not None and all((flag in now) == value for flag, value in changes)

        def attempt():
            flags.clear()
            store()
            if not applied():
                # A STORE that changes nothing (the flag was already so: the
                # store is stale) need not answer a FETCH, and one for a
                # message the session has not seen yet finds nothing. The
                # FETCH tells which (and shows the session the message): only
                # an empty answer means the message is gone.
                client.command(b"UID FETCH %d (UID FLAGS)" % row["uid"], on_fetch)
                if "now" in flags and not applied():
                    store()
            return flags

        with self._session(account, args.get("password")) as client:
            self._in_folder(client, row["folder"], attempt)
        if "now" not in flags:
            raise RequestError("the message is no longer on the server")
        text = mailsync.flags_text(flags["now"])
        words = text.split()
        seen, flagged = "\\Seen" in words, "\\Flagged" in words
        self._store().set_message_flags(row["id"], text, seen, flagged)
        return {"id": row["id"], "seen": seen, "flagged": flagged, "flags": words}

    # -- watching a folder -------------------------------------------------------

    def watch(self, args):
        account = self._account(args)
        folder = _need(args, "folder")
        key = (account["name"], folder)
        if key in self._watches and not self._watches[key].dead:
            return {"watching": folder}
        ready = gevent.event.AsyncResult()
        follower = Follower(self, account, args.get("password"), folder, ready)
        watcher = gevent.spawn(self._follow, follower)
        self._watches[key] = watcher
        watcher.link(lambda _: ready.ready() or ready.set_exception(
            RequestError("the watch of %s ended" % folder)))
        try:
            return ready.get()
        except BaseException:
            self._watches.pop(key, None)
            watcher.kill(block=False)
            raise

    def unwatch(self, args):
        account = self._account(args)
        folder = _need(args, "folder")
        watcher = self._watches.pop((account["name"], folder), None)
        if watcher is not None:
            watcher.kill()
        return {"watching": False, "folder": folder}

    def _follow(self, follower):
        try:
            follower.run()
        finally:
            key = (follower.name, follower.folder)
            if self._watches.get(key) is gevent.getcurrent():
                del self._watches[key]
