"""The store's side of the message and folder actions: the rows a selection
names, messages moved to their new place (or out of the store), flags, folders
made, renamed and removed, and the pending actions kept for the server."""

import json
import time

import rowshim

from .errors import RequestError


def rows(store, ids):
    """{id: row} (id, account, folder, uid, flags, seen) of the ids; an unknown
    id is refused."""
    if not ids:
        raise RequestError("the request needs ids")
    cursor = store.connection.cursor()
    wanted = sorted(set(ids))
    # One statement for the whole selection, however large.
    found = {}
    for row in cursor.execute(
            "SELECT id, account, folder, uid, flags, seen FROM messages WHERE id IN "
            "(SELECT value FROM json_each(?))", (json.dumps(wanted),)):
        entry = rowshim.apsw_row(cursor, row)
        found[entry["id"]] = entry
    missing = [i for i in wanted if i not in found]
    if missing:
        raise RequestError("no message %s" % ", ".join(str(i) for i in missing[:10]))
    return found


def row_at(store, account, folder, uid):
    cursor = store.connection.cursor()
    for row in cursor.execute("SELECT id, account, folder, uid, flags, seen FROM messages WHERE "
                              "account = ? AND folder = ? AND uid IS ?", (account, folder, uid)):
        return rowshim.apsw_row(cursor, row)
    return None


def relocate(store, moves):
    """moves: [(id, folder, uid)]: each message's new place; a None folder
    takes the message out of the store (gone on the server, or to be read by
    the next sync of its folder)."""
    gone = [i for i, folder, _ in moves if folder is None]
    placed = [(i, folder, uid) for i, folder, uid in moves if folder is not None]
    with store.writing() as cursor:
        if gone:
            cursor.execute("DELETE FROM messages WHERE id IN (SELECT value FROM json_each(?))",
                           (json.dumps(gone),))
        if placed:
            # One statement through SQLite rather than a row at a time.
            cursor.execute("UPDATE OR REPLACE messages SET folder = j.value ->> 1, "
                           "uid = j.value ->> 2 FROM json_each(?) AS j "
                           "WHERE messages.id = j.value ->> 0", (json.dumps(placed),))


def took_over(store, account, folder, before, uids):
    """The messages moved into a folder with these new UIDs are already in
    the store: when nothing else arrived in it since its last sync (its
    UIDNEXT then is the one before the move), or it was empty and never
    synced, its sync starts above them rather than fetch them again as new
    mail. before: the folder's STATUS from before the move."""
    if not uids or "uidnext" not in before or "uidvalidity" not in before:
        return
    top = max(uids)
    with store.writing() as cursor:
        cursor.execute("UPDATE folders SET highest_uid = ?, uidnext = ? WHERE account = ? AND "
                       "name = ? AND uidvalidity = ? AND uidnext = ? AND highest_uid < ?",
                       (top, top + 1, account, folder, before["uidvalidity"], before["uidnext"],
                        top))
        if before.get("messages") == 0:
            cursor.execute("UPDATE folders SET uidvalidity = ?, highest_uid = ?, uidnext = ? "
                           "WHERE account = ? AND name = ? AND uidvalidity IS NULL",
                           (before["uidvalidity"], top, top + 1, account, folder))


def set_flags(store, changes):
    """changes: [(id, flags text)]."""
    with store.writing() as cursor:
        cursor.executemany(
            "UPDATE messages SET flags = ?, seen = ?, flagged = ? WHERE id = ?",
            [(text, "\\Seen" in text.split(), "\\Flagged" in text.split(), i)
             for i, text in changes])


def unseen_ids(store, account, folder):
    return [i for (i,) in store.connection.cursor().execute(
        "SELECT id FROM messages WHERE account = ? AND folder = ? AND seen = 0",
        (account, folder))]


def add_folder(store, account, name, delimiter, special_use=None):
    parent = None
    shown = name
    if delimiter and delimiter in name:
        parent, _, shown = name.rpartition(delimiter)
    with store.writing() as cursor:
        cursor.execute("INSERT INTO folders (account, name, delimiter, parent, display_name, "
                       "selectable, special_use) VALUES (?, ?, ?, ?, ?, 1, ?) ON CONFLICT"
                       "(account, name) DO NOTHING",
                       (account, name, delimiter, parent, shown, special_use))


def rename_folder(store, account, old, new, delimiter):
    """The folder and those below it, with their messages, under the new name."""
    with store.writing() as cursor:
        below = [name for (name,) in cursor.execute(
            "SELECT name FROM folders WHERE account = ? AND (name = ? OR substr(name, 1, ?) = ?)",
            (account, old, len(old) + 1, old + (delimiter or "\0")))]
        for name in below:
            renamed = new + name[len(old):]
            parent = cursor.execute("SELECT parent FROM folders WHERE account = ? AND name = ?",
                                    (account, name)).fetchall()[0][0]
            if name == old:
                parent = new.rpartition(delimiter)[0] if delimiter and delimiter in new else None
                shown = new.rpartition(delimiter)[2] if delimiter else new
                cursor.execute("UPDATE folders SET display_name = ? WHERE account = ? AND "
                               "name = ?", (shown, account, name))
            elif parent is not None and (parent == old or parent.startswith(old + delimiter)):
                parent = new + parent[len(old):]
            cursor.execute("UPDATE folders SET name = ?, parent = ? WHERE account = ? AND name = ?",
                           (renamed, parent, account, name))
            cursor.execute("UPDATE messages SET folder = ? WHERE account = ? AND folder = ?",
                           (renamed, account, name))


def remove_folder(store, account, name):
    with store.writing() as cursor:
        cursor.execute("DELETE FROM messages WHERE account = ? AND folder = ?", (account, name))
        cursor.execute("DELETE FROM folders WHERE account = ? AND name = ?", (account, name))


def folder(store, account, name):
    for entry in store.list_folders(account):
        if entry["name"] == name:
            return entry
    return None


# -- pending actions: what the server has yet to be told, in order ------------

def add_pending(store, account, body):
    with store.writing() as cursor:
        cursor.execute("INSERT INTO pending_actions (account, body, created) VALUES (?, ?, ?)",
                       (account, json.dumps(body), time.time()))
        return store.connection.last_insert_rowid()


def pending(store, account=None):
    """[(id, account, body)] in the order they were taken."""
    sql = "SELECT id, account, body FROM pending_actions%s ORDER BY id" % (
        " WHERE account = ?" if account is not None else "")
    return [(i, name, json.loads(body)) for i, name, body in store.connection.cursor().execute(
        sql, (account,) if account is not None else ())]


def drop_pending(cursor, pending_id):
    cursor.execute("DELETE FROM pending_actions WHERE id = ?", (pending_id,))
