// What the user does to the selected messages and the folders: trash (Delete,
// `#`), archive (`e`), move (`m`, or rows dragged onto a folder), junk (`!`),
// with Shift+Up/Down, Shift+click, Ctrl+click, `x` and Ctrl+A choosing what
// an action takes. Rows leave the list at once and come back, with the
// Core's words in the status line, when the action fails; the undo bar says
// what was done and undoes it (Ctrl+Z, `z`). An action the server could not
// take yet is kept by the Core and shown as waiting for the connection.
import { t, tn } from "./i18n.js";
import { FolderEditor } from "./folder_edit.js";
import { FolderPicker } from "./folder_picker.js";
import { removeRows } from "./list_removal.js";
import { Selection } from "./selection.js";
import { UndoBar } from "./undo_bar.js";

const DRAG_TYPE = "application/x-zenno-messages";

// env: session, store, list (the MessageList), reload(keepSelection),
// refreshFolders().
export function Actions(env) {
  var self = this;
  this.session = env.session;
  this.store = env.store;
  this.list = env.list;
  this.reload = env.reload;
  this.refreshFolders = env.refreshFolders;
  this.selection = new Selection(function () { env.list.schedule(); });
  env.list.selection = this.selection;
  env.list.onRowClick = function (event, index) { return self.click(event, index); };
  this.undoBar = new UndoBar(function (token) { self.undo(token); });
  this.picker = new FolderPicker();
  this.editor = new FolderEditor(document.getElementById("folders"), this);
  this.dragAndDrop(env.list.viewport, document.getElementById("folders"));
}

// What an action did to `count` messages, in the catalog's plural forms
// (each key written out whole, so that the catalogs' check sees it).
function counted(words, count, params) {
  switch (words) {
    case "actions.trashed": return tn("actions.trashed", count, params);
    case "actions.archived": return tn("actions.archived", count, params);
    case "actions.junked": return tn("actions.junked", count, params);
    case "actions.moved": return tn("actions.moved", count, params);
    case "actions.deleted": return tn("actions.deleted", count, params);
    case "actions.delete_forever": return tn("actions.delete_forever", count, params);
    case "actions.waiting": return tn("actions.waiting", count, params);
    case "actions.dropped": return tn("actions.dropped", count, params);
    case "actions.flagged": return tn("actions.flagged", count, params);
    case "actions.unflagged": return tn("actions.unflagged", count, params);
    case "actions.read": return tn("actions.read", count, params);
    case "actions.unread": return tn("actions.unread", count, params);
  }
  return words;
}

// -- choosing ------------------------------------------------------------------

Actions.prototype.click = function (event, index) {
  var list = this.store.state.list;
  if (event.shiftKey) {
    this.selection.extend(list, index);
    this.list.select(index, false);
    return true;
  }
  if (event.ctrlKey || event.metaKey) {
    this.selection.toggle(list, index);
    return true;
  }
  this.selection.clear();
  return false;
};

Actions.prototype.extendBy = function (step) {
  var list = this.store.state.list;
  if (!this.selection.marked.size) this.selection.anchor = Math.max(0, list.selected);
  this.list.move(step);
  this.selection.extend(this.store.state.list, this.store.state.list.selected);
};

// The keys of managing mail; true when the key was one of them.
Actions.prototype.handleKey = function (event) {
  if (this.picker.isOpen() || this.editor.isOpen()) return false;
  var key = event.key;
  var list = this.store.state.list;
  if (event.ctrlKey || event.metaKey) {
    if (event.altKey) return false;
    if (key === "z" || key === "Z") return this.undoBar.undo() || true;
    if (key === "a" || key === "A") { this.selection.selectFolder(); return true; }
    return false;
  }
  if (event.altKey) return false;
  if (event.shiftKey && (key === "ArrowDown" || key === "ArrowUp")) {
    this.extendBy(key === "ArrowDown" ? 1 : -1);
    return true;
  }
  switch (key) {
    case "Delete": case "#": this.trash(); return true;
    case "e": this.act("archive_messages", {}, "actions.archived"); return true;
    case "!": this.act("junk_messages", { junk: true }, "actions.junked"); return true;
    case "m": this.chooseFolder(); return true;
    case "x": if (list.selected >= 0) this.selection.toggle(list, list.selected); return true;
    case "s": case "u":
      // With rows marked, the flag keys take them all; else the list's own key.
      if (!this.selection.count(list)) return false;
      this.flagSelection(key === "s" ? "flagged" : "seen");
      return true;
    case "z": this.undoBar.undo(); return true;
    case "ArrowDown": case "ArrowUp": case "j": case "k": case "Escape":
      // Moving on (or away) without Shift leaves the marks behind.
      this.selection.clear();
      return false;
    default: return false;
  }
};

// -- acting ----------------------------------------------------------------------

Actions.prototype.allRows = function (done) {
  var state = this.store.state;
  this.session.call("list_messages", { account: state.account.name, folder: state.folder,
                                       order: "-date", limit: state.list.total }, done);
};

Actions.prototype.act = function (operation, args, words, given) {
  var self = this;
  function go(ids) {
    if (!ids.length) return;
    self.selection.clear();
    removeRows(self.list, ids);
    self.session.trace("action", { operation: operation, count: ids.length });
    self.send(operation, Object.assign({ ids: ids }, args), words);
  }
  if (given) go(given);
  else this.selection.ids(this.store.state.list, function (done) { self.allRows(done); }, go);
};

Actions.prototype.send = function (operation, args, words) {
  var self = this;
  var count = args.ids.length;
  this.session.call(operation, args, function (result) {
    if (result.needs_confirm) {
      self.confirmForever(operation, args, words, result.needs_confirm);
      return;
    }
    var text = result.deleted && !result.moved ? counted("actions.deleted", result.deleted, null)
        : counted(words, count, { count: count, folder: self.folderDisplay(args.folder) });
    self.undoBar.show(text, result.undo, result.pending ? t("actions.pending") : "");
    var taken = new Set(args.ids);
    self.session.trace("acted", { operation: operation, pending: !!result.pending,
                                  undo: !!result.undo, total: self.store.state.list.total,
                                  listed: self.store.state.list.rows.filter(function (row) {
                                    return row && taken.has(row.id);
                                  }).length });
    // The store has the action now: the list and its count as it says (the
    // pending note asked after it, so that it is the status line's last word).
    self.reload(true);
    if (result.pending) self.notePending();
    self.refreshFolders();
  }, function (error) {
    self.session.status(t("actions.failed", { error: error }));
    self.session.trace("action-failed", { operation: operation, error: error });
    self.reload(true);
  });
};

// The marked rows flagged (or read) as the selected row is not, like `s` and
// `u` on one row.
Actions.prototype.flagSelection = function (flag) {
  var self = this;
  var list = this.store.state.list;
  var current = list.selected >= 0 ? list.rows[list.selected] : null;
  var value = !(current && current[flag]);
  this.selection.ids(list, function (done) { self.allRows(done); }, function (ids) {
    if (!ids.length) return;
    var args = { ids: ids };
    args[flag] = value;
    self.session.call("set_flags", args, function (result) {
      var words = flag === "seen" ? (value ? "actions.read" : "actions.unread")
          : (value ? "actions.flagged" : "actions.unflagged");
      self.undoBar.show(counted(words, ids.length, { count: ids.length }), result.undo,
                        result.pending ? t("actions.pending") : "");
      self.session.trace("acted", { operation: "set_flags", pending: !!result.pending,
                                    undo: !!result.undo, total: list.total, listed: 0 });
      self.reload(true);
      self.refreshFolders();
    });
  });
};

Actions.prototype.trash = function () {
  this.act("trash_messages", {}, "actions.trashed");
};

// Messages in the Trash go for good only once the user says so.
Actions.prototype.confirmForever = function (operation, args, words, count) {
  var self = this;
  this.editor.ask(counted("actions.delete_forever", count, { count: count }), null,
                  t("actions.delete"), function () {
    self.send(operation, Object.assign({}, args, { confirmed: true }), words);
  }, function () { self.reload(true); });
};

Actions.prototype.chooseFolder = function () {
  var self = this;
  var state = this.store.state;
  var folders = state.folders.filter(function (f) {
    return f.name !== state.folder && f.selectable !== false;
  }).map(function (f) { return { name: f.name, display: self.folderDisplay(f.name) }; });
  var list = state.list;
  if (!this.selection.count(list) && list.selected < 0) return;
  this.picker.open(folders, function (name) {
    self.act("move_messages", { folder: name }, "actions.moved");
  });
};

Actions.prototype.undo = function (token) {
  var self = this;
  this.session.call("undo", { token: token }, function (result) {
    self.session.status(t("undo.done"));
    self.session.trace("undone", result);
    self.reload(true);
    self.refreshFolders();
  }, function (error) {
    self.session.status(t("undo.nothing"));
    self.session.trace("undo-failed", { error: error });
  });
};

// -- offline ---------------------------------------------------------------------

Actions.prototype.notePending = function () {
  var self = this;
  this.session.call("pending_actions", { name: this.store.state.account.name }, function (result) {
    var count = result.pending.length;
    if (count) self.session.status(counted("actions.waiting", count, { count: count }));
  });
};

// The Core dropped an action taken offline: its messages were gone.
Actions.prototype.dropped = function (note) {
  this.undoBar.show(counted("actions.dropped", note.messages, { count: note.messages }), null,
                    note.error);
  this.reload(true);
  this.refreshFolders();
};

// -- folders ---------------------------------------------------------------------

Actions.prototype.folder = function (name) {
  return this.store.state.folders.find(function (f) { return f.name === name; }) || null;
};

Actions.prototype.folderDisplay = function (name) {
  if (name === "INBOX") return t("folders.inbox");
  var folder = this.folder(name);
  return (folder && folder.display_name) || name || "";
};

Actions.prototype.folderMessages = function (name) {
  var folder = this.folder(name);
  return folder && folder.messages ? folder.messages : 0;
};

Actions.prototype.folderCall = function (operation, args, text) {
  var self = this;
  var state = this.store.state;
  this.session.call(operation, Object.assign({ account: state.account.name }, args),
                    function (result) {
    self.undoBar.show(text, result.undo);
    self.session.trace("folder", { operation: operation, folder: result.folder });
    if (args.folder === state.folder) self.reload(true);
    self.refreshFolders();
  }, function (error) {
    self.session.status(t("actions.failed", { error: error }));
  });
};

// -- dragging rows onto a folder --------------------------------------------------

Actions.prototype.dragAndDrop = function (viewport, pane) {
  var self = this;
  viewport.addEventListener("mousedown", function (event) {
    var row = event.target.closest(".row");
    if (row) row.draggable = true;
  });
  viewport.addEventListener("dragstart", function (event) {
    var row = event.target.closest(".row");
    var message = row && row.message;
    if (!message) return;
    var list = self.store.state.list;
    var take = function (ids) { event.dataTransfer.setData(DRAG_TYPE, JSON.stringify(ids)); };
    if (self.selection.has(message.id) && !self.selection.wholeFolder)
      self.selection.ids(list, null, take);
    else take([message.id]);
    event.dataTransfer.effectAllowed = "move";
  });
  pane.addEventListener("dragover", function (event) {
    var item = event.target.closest(".folder");
    if (!item || item.dataset.name === self.store.state.folder) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    item.classList.add("drop");
  });
  pane.addEventListener("dragleave", function (event) {
    var item = event.target.closest(".folder");
    if (item) item.classList.remove("drop");
  });
  pane.addEventListener("drop", function (event) {
    var item = event.target.closest(".folder");
    if (!item) return;
    item.classList.remove("drop");
    var data = event.dataTransfer.getData(DRAG_TYPE);
    if (!data) return;
    event.preventDefault();
    self.act("move_messages", { folder: item.dataset.name }, "actions.moved", JSON.parse(data));
  });
};
