"""What the compose view starts from: a reply (to the sender, or to everyone
but the user), a forward (with the original's attachments), or a draft being
resumed. The original's header fields are read from the server."""

import email.parser
import email.policy
import email.utils
import re

from .compose_message import format_address
from .errors import RequestError

_FIELDS = (b"(UID BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO MESSAGE-ID REFERENCES "
           b"IN-REPLY-TO DATE SUBJECT)])")
_REPLIED = re.compile(r"\A\s*(re|aw|sv)\s*:", re.I)
_FORWARDED = re.compile(r"\A\s*(fwd?|wg)\s*:", re.I)


def unflowed(text):
    """A format=flowed text (RFC 3676) as the lines the writer typed."""
    out = []
    joining = False
    for line in text.replace("\r\n", "\n").split("\n"):
        depth = len(line) - len(line.lstrip(">"))
        content = line[depth:]
        if content.startswith(" "):
            content = content[1:]
        piece = (">" * depth + (" " if depth and content else "")) if not joining else ""
        if joining:
            out[-1] += content
        else:
            out.append(piece + content)
        joining = content.endswith(" ") and content != "-- "
    return "\n".join(out)


def _raw(header, name):
    """A field's value as the message has it, unfolded."""
    for key, value in header.raw_items():
        if key.lower() == name.lower():
            return " ".join(value.split())
    return ""


def _without_last_break(text):
    return text[:-1] if text.endswith("\n") else text


class Templates:
    def __init__(self, mail):
        self._mail = mail

    def _original(self, args):
        row, account = self._mail.message(args["id"])
        with self._mail.session(account, args.get("password")) as client:
            items = self._mail._fetch_one(client, row["folder"], row["uid"], _FIELDS)
            block = items.get(b"BODY[HEADER.FIELDS]")
            header = email.parser.BytesHeaderParser(policy=email.policy.default).parsebytes(
                block if isinstance(block, bytes) else b"")
            body = self._mail.body(client, row)
        return row, account, header, body

    @staticmethod
    def _own(account):
        return {a.lower() for a in (account.get("from_address"), account.get("user")) if a}

    @staticmethod
    def _pairs(header, name):
        return [(n, a) for n, a in email.utils.getaddresses(
            [str(v) for v in header.get_all(name, [])]) if a]

    def reply_template(self, args):
        row, account, header, body = self._original(args)
        own = self._own(account)
        to = self._pairs(header, "Reply-To") or self._pairs(header, "From")
        cc = []
        if args.get("all"):
            to += self._pairs(header, "To")
            cc = self._pairs(header, "Cc")
        seen = set(own)
        recipients = {"to": [], "cc": []}
        for key, pairs in (("to", to), ("cc", cc)):
            for name, address in pairs:
                if address.lower() not in seen:
                    seen.add(address.lower())
                    recipients[key].append(format_address(name, address))
        subject = str(header.get("Subject") or "")
        sender = self._pairs(header, "From")
        who = (sender[0][0] or sender[0][1]) if sender else "someone"
        quoted = "\n".join("> " + line if line else ">"
                           for line in (body.get("text") or "").rstrip("\n").split("\n"))
        message_id = str(header.get("Message-ID") or "").strip()
        references = " ".join(str(header.get("References") or "").split() +
                              ([message_id] if message_id else []))
        return dict(recipients, bcc=[], reply_to=row["id"],
                    subject=subject if _REPLIED.match(subject) else "Re: " + subject,
                    text="\n\nOn %s, %s wrote:\n%s\n" % (_raw(header, "Date") or row["date"],
                                                         who, quoted),
                    in_reply_to=message_id, references=references)

    def forward_template(self, args):
        row, account, header, body = self._original(args)
        subject = str(header.get("Subject") or "")
        lines = ["", "", "---------- Forwarded message ----------"]
        for name in ("From", "Date", "Subject", "To", "Cc"):
            if header.get(name):
                lines.append("%s: %s" % (name, header.get(name)))
        lines += ["", body.get("text") or ""]
        return {"to": [], "cc": [], "bcc": [], "forward_of": row["id"],
                "subject": subject if _FORWARDED.match(subject) else "Fwd: " + subject,
                "text": "\n".join(lines),
                "attachments": [{"id": row["id"], "part": part["part"],
                                 "name": part.get("filename") or part["safe_name"],
                                 "size": part.get("size")}
                                for part in body.get("attachments", [])]}

    def draft_template(self, args):
        row, account, header, body = self._original(args)
        if "\\Draft" not in (row.get("flags") or "").split():
            raise RequestError("message %d is no draft" % row["id"])
        fields = {key: [format_address(n, a) for n, a in self._pairs(header, key.capitalize())]
                  for key in ("to", "cc", "bcc")}
        return dict(fields, subject=str(header.get("Subject") or ""), draft_id=row["uid"],
                    text=_without_last_break(unflowed(body.get("text") or "")),
                    in_reply_to=str(header.get("In-Reply-To") or ""),
                    attachments=[{"id": row["id"], "part": part["part"],
                                  "name": part.get("filename") or part["safe_name"],
                                  "size": part.get("size")}
                                 for part in body.get("attachments", [])])
