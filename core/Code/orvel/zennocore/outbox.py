"""Sending: a message the user sends is built into a file of the Outbox
folder and recorded in the store before the first try, so nothing is lost.
Accepted by the outgoing server, it is marked sent at once (a crash after
that sends no second copy), its Sent copy is appended with \\Seen, a replied
message gets \\Answered and a draft it came from is removed.

A temporary failure (4xx, no connection, a time-out) keeps it queued: it is
tried again with backoff (1 s doubling to 60 s, with jitter), also after the
Core starts again, with the password account_unlock gave. A permanent
refusal (5xx) answers the send with the server's words; one found on a later
try marks the message refused and tells the page (`outbox_refused`).
"""

import io
import json
import os
import random
import time

import gevent
import gevent.event

from . import compose_message
from . import drafts
from . import imap_append
from . import smtp
from .errors import RequestError
from .imap import ImapError
from .sending_folders import find_folder

OUTBOX_DIR = "Outbox"
FIRST_DELAY = 1.0
LAST_DELAY = 60.0


def backoff(attempts):
    delay = min(LAST_DELAY, FIRST_DELAY * 2 ** max(0, attempts - 1))
    return delay * random.uniform(0.8, 1.2)


class Sender:
    def __init__(self, store, mail, plugin_dir, send_unsolicited):
        self._store = store
        self._mail = mail
        self._plugin_dir = plugin_dir
        self._send_unsolicited = send_unsolicited
        self._wake = gevent.event.Event()
        self._retrier = None
        self._busy = set()  # outbox ids being sent now

    def close(self):
        retrier, self._retrier = self._retrier, None
        if retrier is not None:
            retrier.kill(block=False)

    # -- building -------------------------------------------------------------

    def _recipients(self, args, key):
        values = args.get(key) or []
        return [compose_message.parse_recipient(value) for value in values]

    def _attachments(self, args):
        password = args.get("password")
        found = []
        for item in args.get("attachments") or []:
            if not isinstance(item, dict):
                raise RequestError("each attachment is an object with path, or id and part")
            if "path" in item:
                found.append(compose_message.local_attachment(item["path"]))
            elif isinstance(item.get("id"), int) and isinstance(item.get("part"), str):
                found.append(self._stored_part(item["id"], item["part"], password))
            else:
                raise RequestError("each attachment is an object with path, or id and part")
        return found

    def _stored_part(self, message_id, wanted, password=None):
        row, account = self._mail.message(message_id)
        with self._mail.session(account, password) as client:
            parts = self._mail.parts(client, row)
            part = next((p for p in parts if p["part"] == wanted), None)
            if part is None:
                raise RequestError("message %d has no part %s" % (message_id, wanted))
            data = self._mail.part_bytes(client, row, part, 1 << 34)
        name = part.get("filename") or "attachment"
        return compose_message.Attachment(name, part.get("type"), lambda: io.BytesIO(data))

    def _fields(self, args, sending=True):
        """(account, the message's fields, Bcc pairs); a draft needs no outgoing server."""
        account = self._mail._account(args, "account")
        if sending and (not account.get("smtp_host") or not account.get("from_address")):
            raise RequestError("the account %s has no outgoing server or sender address set"
                               % account["name"])
        to, cc, bcc = (self._recipients(args, key) for key in ("to", "cc", "bcc"))
        subject = args.get("subject") or ""
        compose_message.refuse_line_breaks("the subject", subject)
        fields = {"from_name": account["from_name"] or "", "to": to, "cc": cc,
                  "from_address": account["from_address"] or account["user"],
                  "subject": subject,
                  "text": args.get("text") or "",
                  "message_id": compose_message.new_message_id(account["from_address"] or "")}
        for key in ("in_reply_to", "references"):
            if args.get(key):
                fields[key] = args[key]
        if args.get("reply_to") is not None and "in_reply_to" not in fields:
            original = self._store().get_message(args["reply_to"])
            if original.get("message_id"):
                fields["in_reply_to"] = original["message_id"]
                fields.setdefault("references", original["message_id"])
        return account, fields, bcc

    def _outbox_dir(self):
        path = os.path.join(self._plugin_dir, OUTBOX_DIR)
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def _write(self, fields, attachments, path):
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o600)
        with open(fd, "wb") as out:
            compose_message.write_message(out, fields, attachments)
            out.flush()
            os.fsync(out.fileno())

    # -- the operations ---------------------------------------------------------

    def send(self, args):
        account, fields, bcc = self._fields(args)
        recipients = [a for _, a in fields["to"] + fields["cc"] + bcc]
        if not recipients:
            raise RequestError("the message has no recipient")
        attachments = self._attachments(args)
        path = os.path.join(self._outbox_dir(), fields["message_id"].strip("<>") + ".eml")
        self._write(fields, attachments, path)
        kept = {"to": args.get("to") or [], "cc": args.get("cc") or [],
                "bcc": args.get("bcc") or [], "subject": fields["subject"],
                "text": fields["text"], "reply_to": args.get("reply_to"),
                "forward_of": args.get("forward_of"),
                "draft_id": args.get("draft_id"),
                "bcc_line": compose_message.bcc_line(bcc).decode("utf-8")}
        with self._store().writing() as cursor:
            cursor.execute("INSERT INTO outbox (account, message_id, path, sender, recipients, "
                           "fields, created) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           (account["name"], fields["message_id"], path,
                            account["from_address"], json.dumps(recipients), json.dumps(kept),
                            time.time()))
            outbox_id = self._store().connection.last_insert_rowid()
        row = self._row(outbox_id)
        password = args.get("smtp_password") or args.get("password") or \
            self._mail.held_password(account["name"])
        try:
            self._attempt(row, account, password, args.get("password"))
        except smtp.SmtpError as exc:
            if exc.temporary:
                self._start_retrier()
                return {"queued": True, "id": outbox_id, "reason": str(exc),
                        "message_id": fields["message_id"]}
            # Back to the compose view, which still holds it: the outbox forgets it.
            self._forget(row)
            raise
        answer = {"message_id": fields["message_id"], "id": outbox_id}
        if self._row(outbox_id) is not None:
            # Accepted, but its Sent copy is still to be stored (tried again).
            answer["sent_copy_pending"] = True
        return answer

    def save_draft(self, args):
        return drafts.save_draft(self, args)

    def list_outbox(self, args):
        cursor = self._store().connection.cursor()
        out = []
        for row in cursor.execute("SELECT id, account, message_id, state, attempts, next_try, "
                                  "error, fields, created FROM outbox ORDER BY id"):
            entry = dict(zip(("id", "account", "message_id", "state", "attempts", "next_try",
                              "error", "fields", "created"), row))
            kept = json.loads(entry.pop("fields"))
            kept.pop("bcc_line", None)
            entry.update(kept)
            out.append(entry)
        return out

    def cancel_outbox(self, args):
        row = self._row(args["id"])
        if row is None:
            raise RequestError("no message %d in the outbox" % args["id"])
        if row["id"] in self._busy:
            raise RequestError("the message is being sent now")
        self._forget(row)
        return {"id": row["id"], "cancelled": True}

    def kick(self):
        """Tries the queued messages now (a password arrived, the Core started)."""
        self._start_retrier()
        self._wake.set()

    # -- one try ---------------------------------------------------------------

    def _row(self, outbox_id):
        cursor = self._store().connection.cursor()
        for row in cursor.execute("SELECT * FROM outbox WHERE id = ?", (outbox_id,)):
            names = [d[0] for d in cursor.getdescription()]
            return dict(zip(names, row))
        return None

    def _set(self, row, **changes):
        with self._store().writing() as cursor:
            cursor.execute("UPDATE outbox SET %s WHERE id = ?" % ", ".join(
                "%s = ?" % key for key in changes), tuple(changes.values()) + (row["id"],))
        row.update(changes)

    def _forget(self, row):
        with self._store().writing() as cursor:
            cursor.execute("DELETE FROM outbox WHERE id = ?", (row["id"],))
        try:
            os.unlink(row["path"])
        except FileNotFoundError:
            pass

    def _attempt(self, row, account, smtp_password, imap_password=None):
        self._busy.add(row["id"])
        try:
            if row["state"] != "sent":
                self._submit(row, account, smtp_password)
            self._after_sent(row, account, imap_password)
        finally:
            self._busy.discard(row["id"])

    def _submit(self, row, account, password):
        size = os.path.getsize(row["path"])
        try:
            client = smtp.connect(account, password)
            try:
                with open(row["path"], "rb") as handle:
                    client.send_file(row["sender"], json.loads(row["recipients"]), handle, size)
            finally:
                client.quit()
        except smtp.SmtpError as exc:
            self._set(row, attempts=row["attempts"] + 1, error=str(exc),
                      next_try=time.time() + backoff(row["attempts"] + 1),
                      state="queued" if exc.temporary else "refused")
            raise
        # Recorded before anything else: from here on it is never sent again.
        self._set(row, state="sent", error=None)

    def _after_sent(self, row, account, password):
        """The Sent copy, \\Answered on the replied message, the draft removed,
        the recipients noted for suggestions; then the outbox forgets it."""
        kept = json.loads(row["fields"])
        try:
            with self._mail.session(account, password) as client:
                folder = find_folder(client, "\\Sent")
                with open(row["path"], "rb") as handle:
                    imap_append.append_file(client, folder, b"\\Seen",
                                            kept["bcc_line"].encode("utf-8"), handle,
                                            os.path.getsize(row["path"]))
                for key, flag in (("reply_to", b"\\Answered"), ("forward_of", b"$Forwarded")):
                    if kept.get(key) is not None:
                        original = self._store().get_message(kept[key])
                        if original.get("uid") is not None:
                            imap_append.add_flag(client, original["folder"], original["uid"], flag)
                if kept.get("draft_id") is not None:
                    drafts = find_folder(client, "\\Drafts")
                    imap_append.remove_uid(client, drafts, kept["draft_id"])
        except (ImapError, RequestError, OSError, KeyError) as exc:
            # The message went out; what is left is the user's copy. The row
            # stays (state "sent") and the copy is tried again later.
            self._set(row, error="sent; the Sent copy failed: %s" % exc,
                      attempts=row["attempts"] + 1,
                      next_try=time.time() + backoff(row["attempts"] + 1))
            self._start_retrier()
            return
        self._note_written(account["name"], kept)
        self._forget(row)

    def _note_written(self, account, kept):
        now = time.time()
        with self._store().writing() as cursor:
            for text in kept["to"] + kept["cc"] + kept["bcc"]:
                name, address = compose_message.parse_recipient(text)
                cursor.execute(
                    "INSERT INTO written_to (account, address, name, times, last) VALUES "
                    "(?, ?, ?, 1, ?) ON CONFLICT(account, address) DO UPDATE SET times = "
                    "times + 1, last = excluded.last, name = coalesce(nullif(excluded.name, ''), "
                    "name)", (account, address.lower(), name, now))

    # -- retries ------------------------------------------------------------------

    def _start_retrier(self):
        if self._retrier is None or self._retrier.dead:
            self._retrier = gevent.spawn(self._retry_loop)

    def _retry_loop(self):
        while True:
            cursor = self._store().connection.cursor()
            waiting = [dict(zip([d[0] for d in cursor.getdescription()], r)) for r in
                       cursor.execute("SELECT * FROM outbox WHERE state IN ('queued', 'sent') "
                                      "ORDER BY next_try")]
            if not waiting:
                return
            now = time.time()
            due = [r for r in waiting if r["next_try"] <= now and r["id"] not in self._busy]
            for row in due:
                self._retry(row)
            if not due:
                self._wake.clear()
                self._wake.wait(max(0.05, min(r["next_try"] for r in waiting) - now))

    def _retry(self, row):
        account = self._store().account(row["account"])
        if account is None:
            return
        password = self._mail.held_password(account["name"])
        if password is None:
            # Nothing to log in with until the page unlocks the account.
            self._set(row, next_try=time.time() + LAST_DELAY)
            return
        try:
            self._attempt(row, account, password)
        except OSError as exc:
            # Its file is gone or unreadable: it can never go out as it was.
            self._set(row, state="refused", error="the message's file cannot be read: %s" % exc)
        except smtp.SmtpError as exc:
            if not exc.temporary:
                self._send_unsolicited("outbox_refused", {
                    "id": row["id"], "error": str(exc), "address": exc.address,
                    "fields": {k: v for k, v in json.loads(row["fields"]).items()
                               if k != "bcc_line"}})
