// The bar that says what an action did, with "Undo" (also Ctrl+Z and `z`)
// for as long as the Core keeps the action's token.
import { t } from "./i18n.js";

export const UNDO_MS = 10000;

export function UndoBar(onUndo) {
  this.onUndo = onUndo;
  this.token = null;
  this.timer = null;
  var bar = this.element = document.createElement("div");
  bar.id = "undo-bar";
  bar.className = "undo-bar";
  bar.setAttribute("role", "status");
  bar.hidden = true;
  this.text = document.createElement("span");
  this.text.className = "undo-text";
  this.note = document.createElement("span");
  this.note.className = "undo-note";
  this.button = document.createElement("button");
  this.button.type = "button";
  this.button.textContent = t("undo.button");
  var self = this;
  this.button.addEventListener("click", function () { self.undo(); });
  bar.append(this.text, this.note, this.button);
  document.body.appendChild(bar);
}

// text: what was done; token: the Core's undo token (none: nothing to undo);
// note: a second line, such as "waiting for the connection".
UndoBar.prototype.show = function (text, token, note) {
  clearTimeout(this.timer);
  this.token = token || null;
  this.text.textContent = text;
  this.note.textContent = note || "";
  this.button.hidden = !this.token;
  this.element.hidden = false;
  var self = this;
  this.timer = setTimeout(function () { self.hide(); }, UNDO_MS);
};

UndoBar.prototype.hide = function () {
  clearTimeout(this.timer);
  this.token = null;
  this.element.hidden = true;
};

// True when there was something to undo.
UndoBar.prototype.undo = function () {
  if (!this.token) return false;
  var token = this.token;
  this.hide();
  this.onUndo(token);
  return true;
};
