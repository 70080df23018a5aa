// The list of the window's keys, shown by "?" in a dialog; Escape closes it
// and the focus goes back to where it was.
import { t } from "./i18n.js";

// Each with its words in the window's language, looked up when the dialog is made.
function keyList() {
  return [
    ["\u2191 \u2193  j k", t("keys.move")],
    ["Home  End", t("keys.firstLast")],
    ["Page Up  Page Down", t("keys.page")],
    ["Enter", t("keys.open")],
    ["Space  Shift+Space", t("keys.scroll")],
    ["s", t("keys.flag")],
    ["u", t("keys.unread")],
    ["/", t("keys.search")],
    ["Escape", t("keys.escape")],
    ["Tab  Shift+Tab", t("keys.tab")],
    ["\u2190 \u2192", t("keys.tree")],
    ["Ctrl+P", t("keys.print")],
    ["Ctrl++  Ctrl+\u2212  Ctrl+0", t("keys.zoom")],
    ["?", t("keys.help")],
  ];
}

export function Shortcuts(dialog) {
  this.dialog = dialog;
  this.returnTo = null;
  var self = this;
  dialog.querySelector("h2").textContent = t("keys.title");
  var close = dialog.querySelector("button");
  close.textContent = t("keys.close");
  close.addEventListener("click", function () { dialog.close(); });
  var list = dialog.querySelector("dl");
  keyList().forEach(function (entry) {
    var key = document.createElement("dt");
    var kbd = document.createElement("kbd");
    kbd.textContent = entry[0];
    key.appendChild(kbd);
    var what = document.createElement("dd");
    what.textContent = entry[1];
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
