"""Drafts on the server: each save APPENDs the whole message to the Drafts
folder (with \\Draft and \\Seen, Bcc kept, since the draft is the user's
own) and then removes the copy it replaces."""

import os

from . import compose_message
from . import imap_append
from .sending_folders import find_folder


def save_draft(sender, args):
    account, fields, bcc = sender._fields(args, sending=False)
    attachments = sender._attachments(args)
    path = os.path.join(sender._outbox_dir(), "draft-" + fields["message_id"].strip("<>"))
    try:
        sender._write(fields, attachments, path)
        with sender._mail.session(account, args.get("password")) as client:
            folder = find_folder(client, "\\Drafts")
            with open(path, "rb") as handle:
                uid = imap_append.append_file(client, folder, b"\\Draft \\Seen",
                                              compose_message.bcc_line(bcc), handle,
                                              os.path.getsize(path))
            if args.get("draft_id") is not None:
                imap_append.remove_uid(client, folder, args["draft_id"])
    finally:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
    return {"draft_id": uid, "folder": folder, "message_id": fields["message_id"]}
