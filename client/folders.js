// The folder pane as a tree: folders nest by their `parent` (list_folders),
// each with its unread count. One item at a time is in the Tab order (the one
// the arrow keys last reached); Up/Down move, Left collapses or goes to the
// parent, Right expands or goes to the first child, Home/End, Enter and Space
// open. `onChoose(name)` opens a folder; the focus stays in the tree.
import { t } from "./i18n.js";

export function FolderTree(nav, store, onChoose) {
  this.nav = nav;
  this.store = store;
  this.onChoose = onChoose;
  this.collapsed = {};
  this.focusName = null;
  this.shape = "";
  this.items = {};
  var self = this;
  this.root = document.createElement("ul");
  this.root.className = "tree";
  this.root.setAttribute("role", "tree");
  this.root.setAttribute("aria-label", t("folders.label"));
  nav.textContent = "";
  nav.appendChild(this.root);
  this.root.addEventListener("click", function (event) {
    var row = event.target.closest(".folder");
    if (!row) return;
    var item = row.parentNode;
    if (event.target.closest(".twisty")) self.toggle(item.dataset.name);
    else self.open(item.dataset.name);
    self.focus(item.dataset.name);
  });
  this.root.addEventListener("keydown", function (event) { self.key(event); });
}

function labelOf(folder) {
  if (folder.name === "INBOX") return t("folders.inbox");
  return folder.display_name || folder.name;
}

// Children by parent name; a folder whose parent is not listed is a top one.
function nesting(folders) {
  var known = {}, children = { "": [] };
  folders.forEach(function (f) { known[f.name] = true; });
  folders.forEach(function (f) {
    var parent = f.parent && known[f.parent] ? f.parent : "";
    (children[parent] = children[parent] || []).push(f);
  });
  return children;
}

FolderTree.prototype.draw = function (folders, counts, current) {
  var bare = !!this.store.state.settings.bench_bare;
  var shape = JSON.stringify(folders.map(function (f) { return [f.name, f.parent]; }));
  if (shape !== this.shape) this.build(folders, bare);
  this.shape = shape;
  for (var name in this.items) {
    var item = this.items[name];
    var count = counts[name] || 0;
    item.parts.count.textContent = count ? String(count) : "";
    item.classList.toggle("current", name === current);
    if (bare) continue;
    item.setAttribute("aria-selected", name === current ? "true" : "false");
    item.setAttribute("aria-label", count ? t("folders.unread", { name: item.parts.label.textContent,
                                                                  count: count })
                                          : item.parts.label.textContent);
  }
  if (!this.items[this.focusName]) this.focusName = this.items[current] ? current : null;
  this.roving();
};

FolderTree.prototype.build = function (folders, bare) {
  var hadFocus = this.root.contains(document.activeElement);
  var children = nesting(folders);
  var self = this;
  this.items = {};
  this.root.textContent = "";
  (function add(holder, parent, level) {
    (children[parent] || []).forEach(function (folder) {
      var item = document.createElement("li");
      item.className = "tree-item";
      item.dataset.name = folder.name;
      item.tabIndex = -1;
      // The row is a flex box of spans, which the engine leaves out of the
      // accessibility tree: the item around it is a block with a label of
      // its own.
      var row = document.createElement("div");
      row.className = "folder";
      row.style.paddingInlineStart = 6 + level * 14 + "px";
      var twisty = document.createElement("span");
      twisty.className = "twisty";
      var label = document.createElement("bdi");
      label.className = "name";
      label.dir = "auto";
      label.textContent = labelOf(folder);
      var count = document.createElement("span");
      count.className = "count";
      count.setAttribute("aria-hidden", "true");
      row.appendChild(twisty);
      row.appendChild(label);
      row.appendChild(count);
      item.appendChild(row);
      item.parts = { label: label, count: count };
      if (folder.selectable === false) item.classList.add("noselect");
      if (!bare) {
        item.setAttribute("role", "treeitem");
        item.setAttribute("aria-level", String(level + 1));
      }
      self.items[folder.name] = item;
      holder.appendChild(item);
      if (children[folder.name]) {
        var group = document.createElement("ul");
        group.className = "group";
        if (!bare) group.setAttribute("role", "group");
        item.appendChild(group);
        item.classList.add("parent");
        add(group, folder.name, level + 1);
        self.setExpanded(item, !self.collapsed[folder.name]);
      }
    });
  })(this.root, "", 0);
  if (hadFocus && this.items[this.focusName]) this.items[this.focusName].focus();
};

FolderTree.prototype.setExpanded = function (item, expanded) {
  var group = item.querySelector(":scope > .group");
  if (!group) return;
  group.hidden = !expanded;
  item.classList.toggle("expanded", expanded);
  if (!this.store.state.settings.bench_bare)
    item.setAttribute("aria-expanded", expanded ? "true" : "false");
};

FolderTree.prototype.toggle = function (name) {
  var item = this.items[name];
  if (!item || !item.classList.contains("parent")) return;
  this.collapsed[name] = !this.collapsed[name];
  this.setExpanded(item, !this.collapsed[name]);
};

FolderTree.prototype.open = function (name) {
  var item = this.items[name];
  if (!item) return;
  if (item.classList.contains("noselect")) this.toggle(name);
  else this.onChoose(name);
};

// Only the item last reached is in the Tab order.
FolderTree.prototype.roving = function () {
  for (var name in this.items) this.items[name].tabIndex = name === this.focusName ? 0 : -1;
  if (this.focusName === null) {
    var first = this.visible()[0];
    if (first) first.tabIndex = 0;
  }
};

FolderTree.prototype.focus = function (name) {
  if (!this.items[name]) return;
  this.focusName = name;
  this.roving();
  this.items[name].focus();
};

FolderTree.prototype.visible = function () {
  return Array.prototype.filter.call(this.root.querySelectorAll(".tree-item"), function (item) {
    return !item.parentNode.closest("[hidden]");
  });
};

FolderTree.prototype.key = function (event) {
  var item = event.target.closest(".tree-item");
  if (!item || event.ctrlKey || event.altKey || event.metaKey) return;
  var shown = this.visible();
  var at = shown.indexOf(item);
  var name = item.dataset.name;
  var parentItem = item.parentNode.closest(".tree-item");
  var expanded = item.classList.contains("expanded");
  var target = null;
  switch (event.key) {
    case "ArrowDown": target = shown[at + 1]; break;
    case "ArrowUp": target = shown[at - 1]; break;
    case "Home": target = shown[0]; break;
    case "End": target = shown[shown.length - 1]; break;
    case "ArrowRight":
      if (item.classList.contains("parent") && !expanded) this.toggle(name);
      else if (expanded) target = shown[at + 1];
      break;
    case "ArrowLeft":
      if (expanded) this.toggle(name);
      else target = parentItem;
      break;
    case "Enter": case " ": this.open(name); break;
    default: return;
  }
  event.preventDefault();
  if (target) this.focus(target.dataset.name);
};
