"""Folders made, renamed and deleted from the folder pane, each with its undo.
A folder deleted takes its messages to the Trash first (where it is not the
Trash itself), so that its undo can bring them back into the folder made
again."""

from . import action_store
from . import server_moves
from . import special_folders
from .errors import RequestError


def _delimiter(store, account, near=None):
    folders = store.list_folders(account)
    if near is not None and near.get("delimiter"):
        return near["delimiter"]
    return next((f["delimiter"] for f in folders if f["delimiter"]), "/")


def _leaf_name(args, delimiter):
    name = args.get("name")
    if not isinstance(name, str) or not name.strip():
        raise RequestError("a folder needs a name")
    if delimiter in name:
        raise RequestError("a folder's name cannot hold %s" % delimiter)
    return name.strip()


def _known(store, account, folder):
    entry = action_store.folder(store, account, folder)
    if entry is None:
        raise RequestError("no folder %s" % folder)
    return entry


def create_folder(actions, args):
    store = actions.store()
    account = actions.account(args)
    name = account["name"]
    parent = args.get("parent")
    above = _known(store, name, parent) if parent else None
    delimiter = _delimiter(store, name, above)
    leaf = _leaf_name(args, delimiter)
    with actions.server(account, args.get("password")) as client:
        full = parent + delimiter + leaf if parent else client.personal_prefix() + leaf
        if action_store.folder(store, name, full) is not None:
            raise RequestError("there is a folder %s already" % full)
        client.command(b"CREATE " + client.mailbox_argument(full))
    action_store.add_folder(store, name, full, delimiter)
    token = actions.undo_book.add({"kind": "folder", "account": name, "op": "create",
                                   "folder": full}, [("f", name, full)])
    return {"folder": full, "undo": token}


def rename_folder(actions, args):
    store = actions.store()
    account = actions.account(args)
    name = account["name"]
    old = args.get("folder")
    entry = _known(store, name, old)
    if old.upper() == "INBOX":
        raise RequestError("the Inbox keeps its name")
    delimiter = _delimiter(store, name, entry)
    leaf = _leaf_name(args, delimiter)
    new = (entry["parent"] + delimiter + leaf) if entry["parent"] else \
        old[:len(old) - len(entry["display_name"])] + leaf
    _rename(actions, account, old, new, args.get("password"), delimiter)
    actions.undo_book.touch([("f", name, old)])
    token = actions.undo_book.add({"kind": "folder", "account": name, "op": "rename",
                                   "folder": new, "was": old}, [("f", name, new)])
    return {"folder": new, "undo": token}


def _rename(actions, account, old, new, password, delimiter):
    store = actions.store()
    if action_store.folder(store, account["name"], new) is not None:
        raise RequestError("there is a folder %s already" % new)
    with actions.server(account, password) as client:
        if client.selected == old:
            client.select("INBOX")
        client.command(b"RENAME %s %s" % (client.mailbox_argument(old),
                                          client.mailbox_argument(new)))
        client.wire_names.pop(old, None)
    action_store.rename_folder(store, account["name"], old, new, delimiter)


def delete_folder(actions, args):
    store = actions.store()
    account = actions.account(args)
    name = account["name"]
    folder = args.get("folder")
    _known(store, name, folder)
    if folder.upper() == "INBOX":
        raise RequestError("the Inbox cannot be deleted")
    if any(f["parent"] == folder for f in store.list_folders(name)):
        raise RequestError("%s holds other folders: delete those first" % folder)
    items = []
    with actions.server(account, args.get("password")) as client:
        trash = special_folders.ensure(client, store, name, "\\Trash")
        uids = server_moves.all_uids(client, folder)
        if uids and folder != trash:
            rows = [action_store.row_at(store, name, folder, uid) for uid in uids]
            mapping = server_moves.move(client, folder, uids, trash) or {}
            moves = [(row["id"], trash if mapping.get(row["uid"]) else None,
                      mapping.get(row["uid"])) for row in rows if row is not None]
            action_store.relocate(store, moves)
            items = [(folder, trash, mapping.get(uid), [], False, None) for uid in uids]
        if client.selected == folder:
            client.select("INBOX")
        client.command(b"DELETE " + client.mailbox_argument(folder))
    action_store.remove_folder(store, name, folder)
    actions.undo_book.touch([("f", name, folder)])
    token = None
    if folder != trash:
        token = actions.undo_book.add(
            {"kind": "folder", "account": name, "op": "delete", "folder": folder,
             "items": items}, [("f", name, folder)] +
            [("m", name, trash, item[2]) for item in items if item[2] is not None])
    return {"folder": folder, "messages": len(uids), "undo": token}


def undo(actions, account, record, password):
    store = actions.store()
    name = account["name"]
    folder = record["folder"]
    if record["op"] == "rename":
        entry = _known(store, name, folder)
        _rename(actions, account, folder, record["was"], password,
                _delimiter(store, name, entry))
        return {"folder": record["was"]}
    with actions.server(account, password) as client:
        if record["op"] == "create":
            if server_moves.all_uids(client, folder):
                raise RequestError("%s holds messages now" % folder)
            if client.selected == folder:
                client.select("INBOX")
            client.command(b"DELETE " + client.mailbox_argument(folder))
            action_store.remove_folder(store, name, folder)
            return {"folder": folder}
        client.command(b"CREATE " + client.mailbox_argument(folder))
        action_store.add_folder(store, name, folder, _delimiter(store, name))
        back = actions.move_back(client, name, record["items"])
    return {"folder": folder, "undone": back}
