// The list of the window's keys, shown by "?" in a dialog; Escape closes it
// and the focus goes back to where it was.
import { t } from "./i18n.js";

const KEYS = [
  ["\u2191 \u2193  j k", "keys.move"],
  ["Home  End", "keys.firstLast"],
  ["Page Up  Page Down", "keys.page"],
  ["Enter", "keys.open"],
  ["Space  Shift+Space", "keys.scroll"],
  ["s", "keys.flag"],
  ["u", "keys.unread"],
  ["/", "keys.search"],
  ["Escape", "keys.escape"],
  ["Tab  Shift+Tab", "keys.tab"],
  ["\u2190 \u2192", "keys.tree"],
  ["Ctrl+P", "keys.print"],
  ["Ctrl++  Ctrl+\u2212  Ctrl+0", "keys.zoom"],
  ["?", "keys.help"],
];

export function Shortcuts(dialog) {
  this.dialog = dialog;
  this.returnTo = null;
  var self = this;
  dialog.querySelector("h2").textContent = t("keys.title");
  var close = dialog.querySelector("button");
  close.textContent = t("keys.close");
  close.addEventListener("click", function () { dialog.close(); });
  var list = dialog.querySelector("dl");
  KEYS.forEach(function (entry) {
    var key = document.createElement("dt");
    var kbd = document.createElement("kbd");
    kbd.textContent = entry[0];
    key.appendChild(kbd);
    var what = document.createElement("dd");
    what.textContent = t(entry[1]);
    list.appendChild(key);
    list.appendChild(what);
  });
  dialog.addEventListener("close", function () {
    var back = self.returnTo;
    self.returnTo = null;
    if (back && back.isConnected) back.focus();
  });
}

Shortcuts.prototype.isOpen = function () { return this.dialog.open; };

Shortcuts.prototype.show = function () {
  if (this.dialog.open) return;
  this.returnTo = document.activeElement;
  this.dialog.showModal();
};
