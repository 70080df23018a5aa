// The mail's own view, from the page's side. The shell draws the mail in a
// web view of its own laid over the reading pane (its own web process, no
// native objects, no script, a memory limit), so that a mail's cost is never
// the window's. The page keeps a placeholder where the body goes and tells
// the shell its rectangle whenever layout, size or scrolling moves it; the
// shell's events (painted, scrolled, gone) come back to `onEvent`.
//
// Only the window's own page has the module; anywhere else (a test page)
// MailSurface.create answers null and the reader draws in a frame.
export function MailSurface(module, slot) {
  this.module = module;
  this.slot = slot;
  this.placed = "";
  this.shown = false;
  this.handlers = {};
  this.scrolls = [];
  // Scrolls asked for while a mail loads, sent once it is painted.
  this.waiting = [];
  this.loading = false;
  var self = this;
  module.listen(function (event, detail) { self.dispatch(event, detail); });
  var sync = function () { self.sync(); };
  new ResizeObserver(sync).observe(slot);
  new ResizeObserver(sync).observe(document.documentElement);
  // The headers above the body change height with each message. Only the
  // reading pane is watched: the list's rows change on every scroll, and
  // the panes' sizes come through the ResizeObservers.
  var pane = document.getElementById("reader") || document.body;
  new MutationObserver(sync).observe(pane, { subtree: true, childList: true, attributes: true,
                                             attributeFilter: ["hidden", "class"] });
  window.addEventListener("resize", sync);
  document.addEventListener("scroll", sync, true);
}

MailSurface.create = function (slot) {
  var native = globalThis._zenno;
  if (!native || typeof native.createModule !== "function") return null;
  var module = null;
  try {
    module = native.createModule("mailview");
  } catch (e) {
    module = null;
  }
  return module ? new MailSurface(module, slot) : null;
};

(function () {
  var P = MailSurface.prototype;

  // `on(event, fn)`: fn(detail) for each of the shell's events of that name.
  P.on = function (event, fn) { this.handlers[event] = fn; };

  P.dispatch = function (event, detail) {
    if (event === "scrolled") {
      var done = this.scrolls.shift();
      if (done) done(detail === "end");
      return;
    }
    if (event === "painted") this.flushWaiting();
    if (event === "gone") {
      this.shown = false;
      this.loading = false;
      this.scrolls.splice(0).forEach(function (done) { done(true); });
      this.waiting.splice(0).forEach(function (asked) { asked.done(true); });
    }
    var handler = this.handlers[event];
    if (handler) handler(detail);
  };

  P.show = function (html, limit) {
    this.shown = true;
    // Keys that scroll wait for the new mail: until then the view holds the
    // last one, or nothing.
    this.loading = true;
    this.module.show(html, Math.max(64, Math.round(limit)));
    this.placed = "";
    this.sync();
  };

  P.clear = function () {
    if (!this.shown) return;
    this.shown = false;
    this.module.act("clear", "");
    this.sync();
  };

  // The slot's rectangle in the view's pixels; hidden with the pane (the
  // narrow layout shows the list or the message) or when nothing is shown.
  P.sync = function () {
    var r = this.slot.getBoundingClientRect();
    var visible = this.shown && this.slot.isConnected && r.width > 0 && r.height > 0 &&
        this.slot.offsetParent !== null;
    var left = Math.max(0, Math.round(r.left)), top = Math.max(0, Math.round(r.top));
    var width = Math.max(0, Math.min(Math.round(r.right), window.innerWidth) - left);
    var height = Math.max(0, Math.min(Math.round(r.bottom), window.innerHeight) - top);
    var key = [left, top, width, height, visible].join(",");
    if (key === this.placed) return;
    this.placed = key;
    this.module.place(left, top, width, height, visible);
  };

  // `done(atEnd)` once the view has moved a page, or was at its end already.
  P.scroll = function (direction, done) {
    if (!this.shown) {
      done(true);
      return;
    }
    if (this.loading) {
      this.waiting.push({ direction: direction, done: done });
      return;
    }
    this.scrolls.push(done);
    this.module.act("scroll", direction < 0 ? "-1" : "1");
  };

  P.flushWaiting = function () {
    this.loading = false;
    var self = this;
    this.waiting.splice(0).forEach(function (asked) { self.scroll(asked.direction, asked.done); });
  };

  P.act = function (action, argument) { this.module.act(action, String(argument)); };
})();
