"""Message parts written to files: where the user chose (save_attachment) or
into a private folder of the plug-in directory for opening
(open_attachment). Each part streams from the server into its file, so a
part of any size costs memory of one read."""

import os
import shutil

from . import part_stream
from .errors import RequestError
from .filenames import NAME_LIMIT, part_names
from .nested_message import Nested

ATTACHMENTS_DIR = "Attachments"


def _chosen_part(mail, client, row, part):
    """The part of the message's structure the request names: only a part the
    structure has reaches a command."""
    parts = mail.parts(client, row)
    chosen = next((p for p in parts if p["part"] == part), None)
    if chosen is None and "." in part:
        # A part of a forwarded message: named among that message's parts.
        parts = Nested(mail, client, row).containing(part) or parts
        chosen = next((p for p in parts if p["part"] == part), None)
    if chosen is None:
        raise RequestError("message %d has no part %s" % (row["id"], part))
    return parts, chosen


def _write_part(mail, args, place):
    """Streams the requested part into the file place(row, parts, chosen)
    names; (path, its size, the chosen part)."""
    part = args.get("part")
    if not isinstance(part, str) or not part:
        raise RequestError("the request needs part")
    row, account = mail._message(args)
    with mail._session(account, args.get("password")) as client:
        parts, chosen = _chosen_part(mail, client, row, part)
        path, mode = place(row, parts, chosen)
        target = part_stream.File(path, chosen["encoding"], mode)
        try:
            mail.stream_part(client, row, chosen, target)
            target.commit()
        except BaseException:
            target.discard()
            raise
    return path, target.size, chosen


def save_attachment(mail, args):
    path = args.get("path")
    if not isinstance(path, str) or not os.path.isabs(path):
        raise RequestError("save_attachment needs an absolute path")
    if not os.path.isdir(os.path.dirname(path)):
        raise RequestError("no folder %s" % os.path.dirname(path))
    umask = os.umask(0)
    os.umask(umask)
    path, size, _ = _write_part(mail, args, lambda *_: (path, 0o666 & ~umask))
    return {"path": path, "size": size}


def open_attachment(mail, plugin_dir, args):
    """Writes the part into the plug-in directory's private attachments
    folder, one folder per message, for the page to open. Each part of a
    message has a name of its own there (parts named alike are numbered),
    so one never overwrites another that may still be open."""

    def place(row, parts, chosen):
        folder = private_folder(plugin_dir, ATTACHMENTS_DIR, str(row["id"]))
        try:
            limit = min(NAME_LIMIT, os.pathconf(folder, "PC_NAME_MAX"))
        except (OSError, ValueError):
            limit = NAME_LIMIT
        return os.path.join(folder, part_names(parts, limit)[chosen["part"]]), 0o600

    path, size, chosen = _write_part(mail, args, place)
    return {"path": path, "size": size, "type": chosen["type"]}


def private_folder(root, *names):
    """root/names..., each folder made if missing and kept to its owner."""
    path = root
    for name in names:
        path = os.path.join(path, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.chmod(path, 0o700)
    return path


def clear_opened(plugin_dir):
    """Removes the copies open_attachment wrote: they are the client's own
    until it quits (saved parts are elsewhere and stay). Run at the Core's
    start as well, for what a crash left behind. A link in the folder's
    place is removed, never followed."""
    if not plugin_dir:
        return
    path = os.path.join(plugin_dir, ATTACHMENTS_DIR)
    if os.path.islink(path):
        os.unlink(path)
    elif os.path.isdir(path):
        shutil.rmtree(path, ignore_errors=True)
