// The panes' layout. The folder pane and the list have widths of their own,
// dragged on the separator beside each or moved with its arrow keys, and kept
// with the zoom in the page's local storage, which outlives the window. Below
// NARROW pixels one pane shows at a time (the folders, the list or the
// message) with Back buttons between them.
import { t } from "./i18n.js";

const KEY = "zenno.layout";
const NARROW = 700;
const STEP = 16;

export function Layout(main) {
  this.main = main;
  this.saved = load();
  this.narrow = window.matchMedia("(max-width: " + (NARROW - 1) + "px)");
  this.show("list");
  var self = this;
  this.splitters = [
    this.splitter(document.getElementById("split-folders"), "folders", t("layout.folderWidth"),
                  120, function () { return 400; }),
    this.splitter(document.getElementById("split-list"), "list", t("layout.listWidth"), 240,
                  function () {
                    return Math.max(240, window.innerWidth - self.width("folders") - 300);
                  }),
  ];
  ["folders", "list"].forEach(function (pane) {
    if (self.saved[pane]) self.setWidth(pane, self.saved[pane]);
  });
  this.describe();
  this.narrow.addEventListener("change", function () { self.show(self.pane); });
  window.addEventListener("resize", function () { self.describe(); });
}

function load() {
  try {
    var value = JSON.parse(localStorage.getItem(KEY) || "{}");
    return value && typeof value === "object" ? value : {};
  } catch (e) {
    return {};
  }
}

Layout.prototype.save = function (changes) {
  Object.assign(this.saved, changes);
  try {
    localStorage.setItem(KEY, JSON.stringify(this.saved));
  } catch (e) {
    console.warn("Zenno: the layout is not kept: " + e);
  }
};

Layout.prototype.width = function (pane) {
  var el = pane === "folders" ? document.getElementById("folders")
                              : this.main.querySelector(".middle");
  return el.getBoundingClientRect().width;
};

Layout.prototype.setWidth = function (pane, px) {
  var s = this.splitters[pane === "folders" ? 0 : 1];
  px = Math.round(Math.max(s.min, Math.min(s.max(), px)));
  this.main.style.setProperty("--" + pane + "-width", px + "px");
  this.describe();
  return px;
};

// Each separator's value is the width of the pane before it.
Layout.prototype.describe = function () {
  var self = this;
  ["folders", "list"].forEach(function (pane, index) {
    var s = self.splitters[index];
    s.el.setAttribute("aria-valuenow", String(Math.round(self.width(pane))));
    s.el.setAttribute("aria-valuemax", String(Math.round(Math.max(s.min, s.max()))));
  });
};

// A vertical separator: drag it, or Left/Right (Shift for larger steps), Home
// and End.
Layout.prototype.splitter = function (el, pane, label, min, max) {
  var self = this;
  var s = { el: el, min: min, max: max };
  el.setAttribute("aria-label", label);
  el.setAttribute("aria-valuemin", String(min));
  el.addEventListener("pointerdown", function (event) {
    var start = event.clientX, width = self.width(pane);
    var zoom = parseFloat(document.documentElement.style.zoom) || 1;
    el.setPointerCapture(event.pointerId);
    function move(e) { self.setWidth(pane, width + (e.clientX - start) / zoom); }
    function up(e) {
      el.removeEventListener("pointermove", move);
      el.removeEventListener("pointerup", up);
      self.save({ [pane]: self.setWidth(pane, width + (e.clientX - start) / zoom) });
    }
    el.addEventListener("pointermove", move);
    el.addEventListener("pointerup", up);
    event.preventDefault();
  });
  el.addEventListener("keydown", function (event) {
    var now = self.width(pane), step = event.shiftKey ? STEP * 4 : STEP, to;
    switch (event.key) {
      case "ArrowLeft": to = now - step; break;
      case "ArrowRight": to = now + step; break;
      case "Home": to = min; break;
      case "End": to = max(); break;
      default: return;
    }
    event.preventDefault();
    self.save({ [pane]: self.setWidth(pane, to) });
  });
  return s;
};

// The pane a narrow window shows: "folders", "list" or "message". The focus
// follows when the pane it was in goes out of view.
Layout.prototype.show = function (pane) {
  this.pane = pane;
  this.main.dataset.pane = pane;
  if (!this.narrow.matches) return;
  var focused = document.activeElement;
  if (focused && focused !== document.body && focused.offsetParent !== null) return;
  var target = pane === "folders" ? this.main.querySelector(".tree-item[tabindex='0']")
      : pane === "message" ? document.getElementById("body-text") : document.getElementById("list");
  if (target) target.focus();
};

Layout.prototype.isNarrow = function () { return this.narrow.matches; };

Layout.prototype.zoom = function () { return this.saved.zoom || 1; };

Layout.prototype.setZoom = function (factor) {
  factor = Math.round(Math.max(0.5, Math.min(3, factor)) * 10) / 10;
  document.documentElement.style.zoom = factor === 1 ? "" : String(factor);
  this.save({ zoom: factor });
  return factor;
};
