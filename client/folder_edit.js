// Folders made, renamed and deleted from the folder pane: "New folder" under
// the pane, Rename and Delete on a folder's context menu (right click, or the
// menu key). Each asks in a small box of its own; deleting says how many
// messages go to the Trash with the folder.
import { t, tn } from "./i18n.js";

export function FolderEditor(pane, actions) {
  this.pane = pane;
  this.actions = actions;
  var box = this.box = document.createElement("form");
  box.id = "folder-edit";
  box.className = "folder-edit";
  box.setAttribute("role", "dialog");
  box.hidden = true;
  this.question = document.createElement("p");
  this.input = document.createElement("input");
  this.input.type = "text";
  this.ok = document.createElement("button");
  this.ok.type = "submit";
  var cancel = document.createElement("button");
  cancel.type = "button";
  cancel.textContent = t("folders.cancel");
  box.append(this.question, this.input, this.ok, cancel);
  document.body.appendChild(box);
  var self = this;
  this.onOk = null;
  cancel.addEventListener("click", function () { self.close(); });
  box.addEventListener("submit", function (event) {
    event.preventDefault();
    var done = self.onOk;
    var value = self.input.value.trim();
    if (!self.input.hidden && !value) return;
    self.onCancel = null;
    self.close();
    if (done) done(value);
  });
  box.addEventListener("keydown", function (event) {
    if (event.key === "Escape") { event.stopPropagation(); self.close(); }
  });

  var add = document.createElement("button");
  add.type = "button";
  add.id = "folder-new";
  add.className = "folder-new";
  add.textContent = t("folders.new");
  add.addEventListener("click", function () { self.create(); });
  pane.after(add);

  pane.addEventListener("contextmenu", function (event) {
    var item = event.target.closest(".folder");
    if (!item) return;
    event.preventDefault();
    self.menu(item.dataset.name, event.clientX, event.clientY);
  });
  this.menuBox = document.createElement("div");
  this.menuBox.className = "folder-menu";
  this.menuBox.setAttribute("role", "menu");
  this.menuBox.hidden = true;
  document.body.appendChild(this.menuBox);
  document.addEventListener("mousedown", function (event) {
    if (!self.menuBox.contains(event.target)) self.menuBox.hidden = true;
  });
}

FolderEditor.prototype.isOpen = function () { return !this.box.hidden; };

// done(value) on OK; cancelled() when the box closes without it.
FolderEditor.prototype.ask = function (question, value, okText, done, cancelled) {
  this.onCancel = cancelled || null;
  this.question.textContent = question;
  this.input.hidden = value === null;
  this.input.value = value || "";
  this.ok.textContent = okText;
  this.onOk = done;
  this.box.hidden = false;
  (value === null ? this.ok : this.input).focus();
  if (value) this.input.select();
};

FolderEditor.prototype.close = function () {
  var cancelled = this.onCancel;
  this.box.hidden = true;
  this.onOk = this.onCancel = null;
  if (cancelled) cancelled();
};

FolderEditor.prototype.menu = function (name, x, y) {
  var box = this.menuBox;
  var self = this;
  box.textContent = "";
  // Each: its words, what it does, whether INBOX has it.
  [[t("folders.mark_read"), function () { self.markRead(name); }, true],
   [t("folders.rename"), function () { self.rename(name); }, false],
   [t("folders.delete"), function () { self.remove(name); }, false]].forEach(function (entry) {
    var item = document.createElement("button");
    item.type = "button";
    item.setAttribute("role", "menuitem");
    item.textContent = entry[0];
    item.disabled = name === "INBOX" && !entry[2];
    item.addEventListener("click", function () { box.hidden = true; entry[1](); });
    box.appendChild(item);
  });
  box.style.left = x + "px";
  box.style.top = y + "px";
  box.hidden = false;
};

FolderEditor.prototype.markRead = function (folder) {
  this.actions.folderCall("mark_all_read", { folder: folder },
                          t("folders.marked_read", { name: this.actions.folderDisplay(folder) }));
};

FolderEditor.prototype.create = function () {
  var self = this;
  this.ask(t("folders.new_question"), "", t("folders.create"), function (name) {
    self.actions.folderCall("create_folder", { name: name }, t("folders.created", { name: name }));
  });
};

FolderEditor.prototype.rename = function (folder) {
  var self = this;
  var shown = this.actions.folderDisplay(folder);
  this.ask(t("folders.rename_question", { name: shown }), shown, t("folders.rename"),
           function (name) {
    self.actions.folderCall("rename_folder", { folder: folder, name: name },
                            t("folders.renamed", { name: name }));
  });
};

FolderEditor.prototype.remove = function (folder) {
  var self = this;
  var count = this.actions.folderMessages(folder);
  var shown = this.actions.folderDisplay(folder);
  this.ask(tn("folders.delete_question", count, { name: shown }), null, t("folders.delete"), function () {
    self.actions.folderCall("delete_folder", { folder: folder },
                            t("folders.deleted", { name: shown }));
  });
};
