"""What the user does to a selection of messages: move, trash, archive, junk,
flags and mark all read. Each answers an undo token (undo_book).

An action taken while the server cannot be reached is applied to the store at
once (the messages show in their new folder, without a UID yet), kept in the
store's pending_actions, and sent in the order taken once a session logs in
again: at the next request that logs in, or by a retry with growing pauses
while the Core runs. A pending action whose messages are gone from the server
is dropped with a note the page is sent (`action_dropped`)."""

import contextlib
import random

import gevent

from . import action_store
from . import folder_edit
from . import server_moves
from . import special_folders
from .errors import RequestError
from .imap import CommandFailed, ImapError
from .mailops import LoginRefused, MissingPassword
from .undo_book import UndoBook

RETRY_FIRST = 1.0
RETRY_MOST = 60.0
_FLAGS = {"seen": "\\Seen", "flagged": "\\Flagged"}
_JUNK = {True: ("$Junk", "$NotJunk"), False: ("$NotJunk", "$Junk")}


class Offline(Exception):
    """The server could not be reached (not: it refused the password)."""


def _flag_words(text):
    return set((text or "").split())


def _places(account, entries):
    return [("m", account, folder, uid) for folder, uid in entries]


class MessageActions:
    def __init__(self, mail, store, send_unsolicited):
        self._mail = mail
        self._store = store
        self._send = send_unsolicited
        self.undo_book = UndoBook()
        self._retries = {}
        self._replaying = set()
        self._dropped = []
        # In memory only: the password of the request that left actions pending.
        self._passwords = {}
        mail.after_login.append(self._replay)

    def store(self):
        return self._store()

    def account(self, args):
        return self._mail.account_of(args, "account")

    # -- the server, or not ---------------------------------------------------

    @contextlib.contextmanager
    def server(self, account, password):
        """The account's session; Offline when the server cannot be reached.
        A held session is tried with NOOP first: one the server dropped
        (stopped, network gone) gives way to a new login, so that an action
        is either sent whole or kept pending, never cut by a dead session."""
        for attempt in (0, 1):
            with contextlib.ExitStack() as stack:
                try:
                    client = stack.enter_context(self._mail.session(account, password))
                    client.command(b"NOOP")
                except (LoginRefused, MissingPassword, CommandFailed):
                    raise
                except (ImapError, OSError) as exc:
                    if attempt:
                        raise Offline(str(exc)) from None
                    continue
                yield client
                return

    def _selection(self, args):
        ids = args.get("ids")
        if ids is None and isinstance(args.get("id"), int):
            ids = [args["id"]]
        if ids is None:
            raise RequestError("set_flags needs id or ids")
        if not isinstance(ids, list) or not all(isinstance(i, int) and not isinstance(i, bool)
                                                for i in ids):
            raise RequestError("ids must be a list of message ids")
        rows = action_store.rows(self._store(), ids)
        accounts = {row["account"] for row in rows.values()}
        if None in accounts:
            raise RequestError("a message of the selection did not come from a server")
        if len(accounts) != 1:
            raise RequestError("a selection holds the messages of one account")
        account = self._store().account(accounts.pop())
        return account, [rows[i] for i in sorted(rows)]

    # -- moving -----------------------------------------------------------------

    def move_messages(self, args):
        folder = args.get("folder")
        if not isinstance(folder, str) or not folder:
            raise RequestError("move_messages needs folder")
        account, rows = self._selection(args)
        if action_store.folder(self._store(), account["name"], folder) is None:
            raise RequestError("no folder %s" % folder)
        return self._relocate(account, rows, args.get("password"), folder=folder)

    def trash_messages(self, args):
        account, rows = self._selection(args)
        store = self._store()
        trash = special_folders.find(store, account["name"], "\\Trash")
        in_trash = [row for row in rows if trash is not None and row["folder"] == trash]
        if in_trash and not args.get("confirmed"):
            # Deleting for good is the page's question to ask first.
            return {"needs_confirm": len(in_trash), "undo": None}
        rest = [row for row in rows if row not in in_trash]
        answer = {"deleted": 0, "undo": None}
        if in_trash:
            answer["deleted"] = self._delete_for_good(account, in_trash, args.get("password"))
        if rest:
            answer.update(self._relocate(account, rest, args.get("password"), use="\\Trash"))
        return answer

    def archive_messages(self, args):
        account, rows = self._selection(args)
        return self._relocate(account, rows, args.get("password"), use="\\Archive")

    def junk_messages(self, args):
        junk = args.get("junk", True)
        account, rows = self._selection(args)
        add, remove = _JUNK[junk]
        keywords = [(add, True), (remove, False)]
        if junk:
            return self._relocate(account, rows, args.get("password"), use="\\Junk",
                                  keywords=keywords)
        junk_folder = special_folders.find(self._store(), account["name"], "\\Junk")
        leaving = [row for row in rows if row["folder"] == junk_folder]
        staying = [row for row in rows if row["folder"] != junk_folder]
        answer = {"undo": None}
        if staying:
            answer = self._flag(account, staying, keywords, args.get("password"), optional=True)
        if leaving:
            answer = self._relocate(account, leaving, args.get("password"), folder="INBOX",
                                    keywords=keywords)
        return answer

    def _relocate(self, account, rows, password, folder=None, use=None, keywords=()):
        name = account["name"]
        self.undo_book.touch(_places(name, [(row["folder"], row["uid"]) for row in rows]))
        try:
            with self.server(account, password) as client:
                target = folder or special_folders.ensure(client, self._store(), name, use)
                items = self._move(client, name, rows, target, keywords)
        except Offline as exc:
            target = folder or special_folders.find(self._store(), name, use) or \
                special_folders.USUAL_NAMES[use][0]
            return self._pend(account, password, rows, exc, action="move", target=folder,
                              use=use, keywords=keywords, moved_to=target)
        token = self.undo_book.add({"kind": "move", "account": name, "items": items},
                                   _places(name, [(item[1], item[2]) for item in items
                                                  if item[2] is not None]))
        moved = [item for item in items if item[2] is not None]
        return {"folder": target, "moved": len(items) - sum(1 for i in items if i[4]),
                "gone": sum(1 for item in items if item[4]), "undo": token,
                "pending": False, "ids": [item[5] for item in moved]}

    def _move(self, client, account, rows, target, keywords=()):
        """Moves the rows' messages to target; [(source folder, target, new
        UID or None, flag changes to reverse, gone, id)]."""
        store = self._store()
        groups = {}
        for row in rows:
            if row["uid"] is not None and row["folder"] != target:
                groups.setdefault(row["folder"], []).append(row)
        items = []
        for source, group in groups.items():
            moves = []
            uids = [row["uid"] for row in group]
            changed = self._keywords(client, source, group, keywords) if keywords else {}
            before = []
            mapping = server_moves.move(client, source, uids, target, before)
            for row in group:
                new = mapping.get(row["uid"]) if mapping is not None else None
                gone = mapping is not None and new is None
                moves.append((row["id"], None if new is None else target, new))
                items.append((source, target, new, changed.get(row["id"], []), gone,
                              row["id"]))
            action_store.relocate(store, moves)
            if mapping:
                action_store.took_over(store, account, target, before[0], mapping.values())
        return items

    def _keywords(self, client, folder, group, changes):
        """Sets keywords (where the server keeps them); {id: [(flag, was)]}
        for each message whose flag changed, and updates the rows' flags."""
        uids = [row["uid"] for row in group]
        try:
            for flag, value in changes:
                server_moves.flag(client, folder, uids, b"+" if value else b"-", flag.encode())
        except CommandFailed:
            return {}
        return self._note_flags(group, changes)

    def _note_flags(self, group, changes):
        reverse = {}
        updates = []
        for row in group:
            words = _flag_words(row["flags"])
            undo = [(flag, flag in words) for flag, value in changes if (flag in words) != value]
            for flag, value in changes:
                (words.add if value else words.discard)(flag)
            if undo:
                reverse[row["id"]] = undo
            row["flags"] = " ".join(sorted(words))
            updates.append((row["id"], row["flags"]))
        action_store.set_flags(self._store(), updates)
        return reverse

    def _delete_for_good(self, account, rows, password):
        self.undo_book.touch(_places(account["name"], [(r["folder"], r["uid"]) for r in rows]))
        with self.server(account, password) as client:
            groups = {}
            for row in rows:
                if row["uid"] is not None:
                    groups.setdefault(row["folder"], []).append(row["uid"])
            for folder, uids in groups.items():
                server_moves.delete_for_good(client, folder, uids)
        action_store.relocate(self._store(), [(row["id"], None, None) for row in rows])
        return len(rows)

    # -- flags --------------------------------------------------------------------

    def set_flags(self, args):
        changes = [(flag, args[key]) for key, flag in _FLAGS.items() if key in args]
        if not changes:
            raise RequestError("set_flags needs seen or flagged, true or false")
        if "ids" not in args:
            # One message: stored as the server answers, with its undo.
            account, rows = self._selection(args)
            before = _flag_words(rows[0]["flags"])
            self.undo_book.touch(_places(account["name"], [(rows[0]["folder"], rows[0]["uid"])]))
            answer = self._mail.set_flags(args)
            undo = [(flag, flag in before) for flag, value in changes
                    if (flag in before) != value]
            answer["undo"] = self.undo_book.add(
                {"kind": "flags", "account": account["name"],
                 "items": [(rows[0]["folder"], rows[0]["uid"], undo)]},
                _places(account["name"], [(rows[0]["folder"], rows[0]["uid"])]))
            return answer
        account, rows = self._selection(args)
        return self._flag(account, rows, changes, args.get("password"))

    def mark_all_read(self, args):
        account = self.account(args)
        folder = args.get("folder")
        if not isinstance(folder, str) or not folder:
            raise RequestError("mark_all_read needs folder")
        ids = action_store.unseen_ids(self._store(), account["name"], folder)
        if not ids:
            return {"changed": 0, "undo": None, "pending": False}
        rows = list(action_store.rows(self._store(), ids).values())
        return self._flag(account, rows, [("\\Seen", True)], args.get("password"))

    def _flag(self, account, rows, changes, password, optional=False):
        name = account["name"]
        places = _places(name, [(row["folder"], row["uid"]) for row in rows])
        self.undo_book.touch(places)
        try:
            with self.server(account, password) as client:
                groups = {}
                for row in rows:
                    if row["uid"] is not None:
                        groups.setdefault(row["folder"], []).append(row)
                try:
                    for folder, group in groups.items():
                        for flag, value in changes:
                            server_moves.flag(client, folder, [r["uid"] for r in group],
                                              b"+" if value else b"-", flag.encode())
                except CommandFailed:
                    if not optional:
                        raise
                    return {"changed": 0, "undo": None, "pending": False}
        except Offline as exc:
            return self._pend(account, password, rows, exc, action="flags", changes=changes)
        reverse = self._note_flags(rows, changes)
        items = [(row["folder"], row["uid"], reverse[row["id"]]) for row in rows
                 if row["id"] in reverse]
        token = self.undo_book.add({"kind": "flags", "account": name, "items": items}, places)
        return {"changed": len(items), "undo": token, "pending": False}

    # -- undo -----------------------------------------------------------------------

    def undo(self, args):
        record = self.undo_book.take(args.get("token"))
        if record is None:
            raise RequestError("nothing to undo")
        account = self._store().account(record["account"])
        if record["kind"] == "pending":
            return self._undo_pending(record)
        if record["kind"] == "folder":
            return folder_edit.undo(self, account, record, args.get("password"))
        with self.server(account, args.get("password")) as client:
            if record["kind"] == "flags":
                self._reverse_flags(client, record["items"])
                changed = self._reread(client, account["name"], record["items"])
                return {"undone": changed}
            return {"undone": self.move_back(client, account["name"], record["items"])}

    def move_back(self, client, account, items):
        """Puts moved messages back in their folders, with their flags."""
        store = self._store()
        back = 0
        by_route = {}
        for source, target, new, reverse, gone, _ in items:
            if new is not None:
                by_route.setdefault((target, source), []).append((new, reverse))
        for (target, source), entries in by_route.items():
            before = []
            mapping = server_moves.move(client, target, [uid for uid, _ in entries], source,
                                        before)
            moves = []
            for uid, _ in entries:
                row = action_store.row_at(store, account, target, uid)
                again = mapping.get(uid) if mapping is not None else None
                if row is not None:
                    moves.append((row["id"], source if again is not None else None, again))
            action_store.relocate(store, moves)
            if mapping:
                action_store.took_over(store, account, source, before[0], mapping.values())
            back += len(mapping) if mapping is not None else len(entries)
            flag_items = [(source, mapping.get(uid), reverse) for uid, reverse in entries
                          if reverse and mapping and mapping.get(uid) is not None]
            self._reverse_flags(client, flag_items)
            self._reread(client, account, flag_items)
        return back

    def _reverse_flags(self, client, items):
        """items: [(folder, uid, [(flag, value before)])]."""
        groups = {}
        for folder, uid, reverse in items:
            for flag, value in reverse:
                groups.setdefault((folder, flag, value), []).append(uid)
        for (folder, flag, value), uids in groups.items():
            server_moves.flag(client, folder, uids, b"+" if value else b"-", flag.encode())

    def _reread(self, client, account, items):
        """Stores the flags the server now has for the items' messages
        [(folder, uid, ...)]; how many it found."""
        store = self._store()
        by_folder = {}
        for item in items:
            by_folder.setdefault(item[0], []).append(item[1])
        updates = []
        for folder, uids in by_folder.items():
            for uid, text in server_moves.flags_of(client, folder, uids).items():
                row = action_store.row_at(store, account, folder, uid)
                if row is not None:
                    updates.append((row["id"], text))
        action_store.set_flags(store, updates)
        return len(updates)

    # -- offline --------------------------------------------------------------------

    def _pend(self, account, password, rows, exc, moved_to=None, **body):
        """Applies the action to the store, keeps it for the server; its undo
        takes it back before it is sent."""
        store = self._store()
        name = account["name"]
        body["items"] = [(row["id"], row["folder"], row["uid"]) for row in rows]
        body["keywords"] = list(body.get("keywords") or ())
        pending_id = action_store.add_pending(store, name, body)
        before = [(row["id"], row["folder"], row["uid"], row["flags"]) for row in rows]
        changes = list(body.get("changes") or ()) + body["keywords"]
        if changes:
            self._note_flags(rows, changes)
        if moved_to is not None:
            action_store.relocate(store, [(row["id"], moved_to, None) for row in rows
                                          if row["folder"] != moved_to])
        places = [("id", row["id"]) for row in rows]
        self.undo_book.touch(places)
        token = self.undo_book.add({"kind": "pending", "account": name,
                                    "pending_id": pending_id, "before": before}, places)
        if password is not None:
            self._passwords[name] = password
        self._retry_later(account)
        return {"pending": True, "error": str(exc), "undo": token,
                "ids": [row["id"] for row in rows], "folder": moved_to}

    def _undo_pending(self, record):
        store = self._store()
        if not any(i == record["pending_id"] for i, _, _ in action_store.pending(store)):
            raise RequestError("nothing to undo")
        with store.writing() as cursor:
            action_store.drop_pending(cursor, record["pending_id"])
        action_store.relocate(store, [(i, folder, uid) for i, folder, uid, _ in record["before"]])
        action_store.set_flags(store, [(i, flags or "") for i, _, _, flags in record["before"]])
        return {"undone": len(record["before"])}

    def pending_actions(self, args):
        """What is still to be sent, and the notes of actions dropped since
        the last call."""
        account = self._mail.account_of(args, "account")
        dropped, self._dropped = self._dropped, []
        return {"pending": [{"id": i, "action": body["action"], "messages": len(body["items"])}
                            for i, _, body in action_store.pending(self._store(),
                                                                   account["name"])],
                "dropped": dropped}

    def _retry_later(self, account):
        name = account["name"]
        running = self._retries.get(name)
        if running is not None and not running.dead:
            return
        self._retries[name] = gevent.spawn(self._retry, account)

    def _retry(self, account):
        """Tries to log in again, 1 s after, then twice as long each time up to
        a minute, with jitter; a login sends what is pending."""
        pause = RETRY_FIRST
        name = account["name"]
        while action_store.pending(self._store(), name):
            gevent.sleep(pause * random.uniform(0.75, 1.25))
            pause = min(pause * 2, RETRY_MOST)
            password = self._passwords.get(name)
            if password is None and not self._mail.has_password(name):
                continue
            try:
                # The session logs in when first used: NOOP makes it, and the
                # login sends what is pending.
                with self._mail.session(account, password) as client:
                    client.command(b"NOOP")
            except (ImapError, OSError, RequestError):
                continue
        self._passwords.pop(name, None)

    def _replay(self, account, client):
        """After a login: sends the account's pending actions in order."""
        name = account["name"]
        if name in self._replaying:
            return
        self._replaying.add(name)
        store = self._store()
        try:
            for pending_id, _, body in action_store.pending(store, name):
                self.undo_book.forget(lambda record: record.get("pending_id") == pending_id)
                try:
                    gone = self._send_pending(client, name, body)
                except CommandFailed as exc:
                    gone, error = len(body["items"]), str(exc)
                else:
                    error = "the messages are no longer on the server"
                if gone:
                    self._note_dropped(name, body, gone, error)
                with store.writing() as cursor:
                    action_store.drop_pending(cursor, pending_id)
        finally:
            self._replaying.discard(name)

    def _note_dropped(self, account, body, gone, error):
        note = {"account": account, "action": body["action"], "messages": gone, "error": error}
        self._dropped.append(note)
        self._send("action_dropped", note)

    def _send_pending(self, client, account, body):
        """One pending action on the server; how many of its messages were gone."""
        store = self._store()
        known = {}
        for message_id, _, _ in body["items"]:
            try:
                known.update(action_store.rows(store, [message_id]))
            except RequestError:
                pass
        rows = []
        for message_id, folder, uid in body["items"]:
            row = known.get(message_id)
            if row is None:
                continue
            if uid is None:
                # Moved by an earlier pending action: from where that put it.
                if row["uid"] is None or row["folder"] != folder:
                    continue
                uid = row["uid"]
            elif body["action"] == "move" and row["uid"] is not None:
                continue  # sent before the Core stopped
            rows.append(dict(row, folder=folder, uid=uid))
        groups = {}
        for row in rows:
            groups.setdefault(row["folder"], []).append(row)
        gone = []
        for folder, group in groups.items():
            there = server_moves.present(client, folder, [row["uid"] for row in group])
            gone += [row for row in group if row["uid"] not in there]
        rows = [row for row in rows if row not in gone]
        action_store.relocate(store, [(row["id"], None, None) for row in gone])
        if body["action"] == "flags":
            for folder, group in groups.items():
                uids = [row["uid"] for row in group if row not in gone]
                for flag, value in body["changes"]:
                    if uids:
                        server_moves.flag(client, folder, uids, b"+" if value else b"-",
                                          flag.encode())
        elif rows:
            target = body["target"] or special_folders.ensure(client, store, account, body["use"])
            keywords = [tuple(k) for k in body["keywords"]]
            self._move(client, account, rows, target, keywords)
        return len(gone)

    # -- folders ----------------------------------------------------------------------

    def create_folder(self, args):
        return folder_edit.create_folder(self, args)

    def rename_folder(self, args):
        return folder_edit.rename_folder(self, args)

    def delete_folder(self, args):
        return folder_edit.delete_folder(self, args)
