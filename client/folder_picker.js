// The folder a move goes to: a box over the window whose list narrows as one
// types (any part of the name, case aside); arrows choose, Enter takes,
// Escape closes.
import { t } from "./i18n.js";

export function FolderPicker() {
  var box = this.element = document.createElement("div");
  box.id = "folder-picker";
  box.className = "folder-picker";
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-label", t("picker.title"));
  box.hidden = true;
  this.input = document.createElement("input");
  this.input.type = "text";
  this.input.placeholder = t("picker.placeholder");
  this.input.setAttribute("aria-label", t("picker.title"));
  this.options = document.createElement("ul");
  this.options.className = "picker-options";
  this.options.setAttribute("role", "listbox");
  box.append(this.input, this.options);
  document.body.appendChild(box);
  this.folders = [];
  this.shown = [];
  this.chosen = 0;
  this.done = null;
  var self = this;
  this.input.addEventListener("input", function () { self.filter(); });
  this.input.addEventListener("keydown", function (event) { self.key(event); });
  this.options.addEventListener("mousedown", function (event) {
    var item = event.target.closest("li");
    if (item) { event.preventDefault(); self.take(Number(item.dataset.index)); }
  });
}

// folders: [{name, display}]; done(name) once one is taken, never on Escape.
FolderPicker.prototype.open = function (folders, done) {
  this.folders = folders;
  this.done = done;
  this.input.value = "";
  this.element.hidden = false;
  this.filter();
  this.input.focus();
};

FolderPicker.prototype.close = function () {
  this.element.hidden = true;
  this.done = null;
};

FolderPicker.prototype.isOpen = function () { return !this.element.hidden; };

FolderPicker.prototype.filter = function () {
  var words = this.input.value.trim().toLowerCase();
  this.shown = this.folders.filter(function (f) {
    return !words || f.display.toLowerCase().indexOf(words) >= 0 ||
        f.name.toLowerCase().indexOf(words) >= 0;
  });
  this.chosen = 0;
  this.draw();
};

FolderPicker.prototype.draw = function () {
  var list = this.options;
  list.textContent = "";
  var self = this;
  this.shown.forEach(function (folder, index) {
    var item = document.createElement("li");
    item.dataset.index = index;
    item.setAttribute("role", "option");
    item.textContent = folder.display;
    item.setAttribute("aria-selected", index === self.chosen ? "true" : "false");
    item.classList.toggle("chosen", index === self.chosen);
    list.appendChild(item);
  });
  if (!this.shown.length) {
    var none = document.createElement("li");
    none.className = "none";
    none.textContent = t("picker.none");
    list.appendChild(none);
  }
};

FolderPicker.prototype.key = function (event) {
  if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    var step = event.key === "ArrowDown" ? 1 : -1;
    this.chosen = Math.max(0, Math.min(this.shown.length - 1, this.chosen + step));
    this.draw();
  } else if (event.key === "Enter") {
    this.take(this.chosen);
  } else if (event.key === "Escape") {
    this.close();
  } else {
    return;
  }
  event.preventDefault();
  event.stopPropagation();
};

FolderPicker.prototype.take = function (index) {
  var folder = this.shown[index];
  if (!folder) return;
  var done = this.done;
  this.close();
  if (done) done(folder.name);
};
