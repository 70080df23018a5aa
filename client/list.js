// The message list, virtualised: a spacer as tall as every row together and
// a small pool of row elements placed over the visible part. What it shows is
// the store's `list`: the folder's total, its rows as far as they are loaded,
// the pages asked for and the selected row. Rows come in pages from
// `fetchPage(offset, limit, done)` and are kept; a row not loaded yet shows
// empty until its page arrives. A page goes into the rows as it comes and is
// drawn at the next frame: copying the rows for each page would cost the
// scrolling more than it is worth.
import { Format } from "./format.js";
import { t } from "./i18n.js";
import { emptyList } from "./store.js";

export function MessageList(viewport, store, fetchPage, onChoose) {
  this.viewport = viewport;
  this.store = store;
  this.fetchPage = fetchPage;
  this.onChoose = onChoose;
  this.rowHeight = 44;
  this.pageSize = 200;
  this.pool = [];
  this.drawnTotal = -1;
  this.spacer = document.createElement("div");
  this.spacer.className = "list-spacer";
  viewport.appendChild(this.spacer);
  var self = this;
  this.scheduled = false;
  viewport.addEventListener("scroll", function () { self.schedule(); }, { passive: true });
  viewport.addEventListener("click", function (event) {
    var row = event.target.closest(".row");
    if (!row || row.dataset.index === "") return;
    // Shift and Ctrl clicks mark rows (actions.js) instead of opening one.
    if (self.onRowClick && self.onRowClick(event, Number(row.dataset.index))) return;
    self.select(Number(row.dataset.index), true);
  });
  window.addEventListener("resize", function () { self.schedule(); });
  store.subscribe(["list"], function () { self.draw(); });
}

// The list of a folder or a search, none of its rows selected yet.
function freshList(previous, total, keepId) {
  return Object.assign(emptyList(), { total: total, keepId: keepId === undefined ? null : keepId,
                                      generation: previous.generation + 1 });
}

function place(list, offset, rows) {
  for (var i = 0; i < rows.length && offset + i < list.total; ++i) {
    list.rows[offset + i] = rows[i];
    // The message selected before a reload stays selected where it now is.
    if (list.keepId === rows[i].id) {
      list.selected = offset + i;
      list.keepId = null;
    }
  }
}

// keepId: the message to keep selected wherever it now is; the view stays
// where it was when one is given (null for none), else goes to the top.
// firstPage: the rows of the first page when the caller has them already.
MessageList.prototype.reset = function (total, keepId, firstPage) {
  var list = freshList(this.store.state.list, total, keepId);
  if (firstPage) {
    list.requested[0] = true;
    place(list, 0, firstPage);
  }
  if (keepId === undefined) this.viewport.scrollTop = 0;
  this.store.update({ list: list });
};

// Rows given whole (search results): no paging.
MessageList.prototype.show = function (rows) {
  var list = freshList(this.store.state.list, rows.length);
  list.rows = rows.slice();
  list.requested = { all: true };
  this.viewport.scrollTop = 0;
  this.store.update({ list: list });
};

MessageList.prototype.schedule = function () {
  if (this.scheduled) return;
  this.scheduled = true;
  var self = this;
  requestAnimationFrame(function () {
    self.scheduled = false;
    self.draw();
  });
};

MessageList.prototype.visibleRange = function () {
  var top = this.viewport.scrollTop;
  var height = this.viewport.clientHeight || 600;
  var first = Math.max(0, Math.floor(top / this.rowHeight) - 2);
  var last = Math.min(this.store.state.list.total, Math.ceil((top + height) / this.rowHeight) + 2);
  return [first, last];
};

MessageList.prototype.ensureLoaded = function (list, first, last) {
  if (list.requested.all) return;
  var self = this;
  var generation = list.generation;
  // The page under the view and the one after it, so scrolling on finds it.
  for (var page = Math.floor(first / this.pageSize);
       page <= Math.floor((last + this.pageSize / 2) / this.pageSize); ++page) {
    var offset = page * this.pageSize;
    if (offset >= list.total || list.requested[page]) continue;
    list.requested[page] = true;
    this.fetchPage(offset, this.pageSize, (function (offset) {
      return function (rows) {
        var current = self.store.state.list;
        if (generation !== current.generation) return;
        place(current, offset, rows);
        self.schedule();
      };
    })(offset));
  }
};

MessageList.prototype.rowElement = function (slot) {
  while (this.pool.length <= slot) {
    var row = document.createElement("div");
    row.className = "row";
    row.setAttribute("role", "option");
    // Each value of a mail in an isolate of its own: no sender's name can run
    // into its address, nor a subject into the next value.
    row.innerHTML = '<span class="marks"><span class="flag"></span><span class="clip">' +
        '</span></span><span class="from"><bdi class="name"></bdi><bdi class="addr"></bdi>' +
        '</span><span class="date"></span><span class="subject" dir="auto"></span>' +
        '<span class="size"></span><span class="states" hidden></span>';
    row.parts = { flag: row.querySelector(".flag"), clip: row.querySelector(".clip"),
                  name: row.querySelector(".name"), addr: row.querySelector(".addr"),
                  date: row.querySelector(".date"), subject: row.querySelector(".subject"),
                  size: row.querySelector(".size"), states: row.querySelector(".states") };
    this.viewport.appendChild(row);
    this.pool.push(row);
  }
  return this.pool[slot];
};

MessageList.prototype.draw = function () {
  var list = this.store.state.list;
  if (this.drawnTotal !== list.total) {
    this.spacer.style.height = list.total * this.rowHeight + "px";
    this.drawnTotal = list.total;
  }
  var range = this.visibleRange();
  this.ensureLoaded(list, range[0], range[1]);
  var bare = !!this.store.state.settings.bench_bare;
  var slot = 0;
  for (var index = range[0]; index < range[1]; ++index, ++slot) {
    var row = this.rowElement(slot);
    var message = list.rows[index];
    var selected = index === list.selected;
    row.style.transform = "translateY(" + index * this.rowHeight + "px)";
    row.style.display = "";
    var marked = !!(message && this.selection && this.selection.has(message.id));
    if (row.index === index && row.message === message && row.drawnSelected === selected &&
        row.drawnMarked === marked)
      continue;
    row.drawnMarked = marked;
    row.classList.toggle("marked", marked);
    row.index = index;
    row.message = message;
    row.drawnSelected = selected;
    row.dataset.index = index;
    row.classList.toggle("selected", selected);
    row.setAttribute("aria-selected", selected ? "true" : "false");
    if (!bare) describeForReaders(row, index, list.total, message);
    if (!message) {
      row.classList.remove("unread", "flagged");
      row.parts.name.textContent = row.parts.addr.textContent = row.parts.subject.textContent =
          row.parts.date.textContent = row.parts.size.textContent =
          row.parts.flag.textContent = "";
      row.parts.clip.classList.remove("on");
      continue;
    }
    row.classList.toggle("unread", !message.seen);
    row.classList.toggle("flagged", !!message.flagged);
    var name = Format.text(message.from_name);
    var address = Format.text(message.from_addr);
    // The address beside the name: a name cannot pass for another address.
    row.parts.name.textContent = name || address || t("list.noSender");
    row.parts.addr.textContent = name ? address : "";
    row.parts.subject.textContent = Format.text(message.subject) || t("list.noSubject");
    row.parts.date.textContent = Format.date(message.date);
    row.parts.size.textContent = Format.size(message.size);
    row.parts.flag.textContent = message.flagged ? "\u2691" : "";
    row.parts.clip.classList.toggle("on", !!(message.attachments && message.attachments.length));
  }
  for (; slot < this.pool.length; ++slot) this.pool[slot].style.display = "none";
  if (bare) return;
  // The selection as the list's active descendant: the focus stays on the list.
  if (list.selected >= range[0] && list.selected < range[1])
    this.viewport.setAttribute("aria-activedescendant", rowId(list.selected));
  else
    this.viewport.removeAttribute("aria-activedescendant");
};

function rowId(index) { return "message-row-" + index; }

// A row's place in the whole list (only a few rows exist at a time) and what
// its marks show, for screen readers. The row is a grid of spans, which the
// engine leaves out of the accessibility tree unless it has a name of its own;
// the states are its description, from a hidden span (the engine does not
// pass aria-description on).
function describeForReaders(row, index, total, message) {
  row.id = rowId(index);
  row.parts.states.id = row.id + "-states";
  row.setAttribute("aria-describedby", row.parts.states.id);
  row.setAttribute("aria-setsize", String(total));
  row.setAttribute("aria-posinset", String(index + 1));
  if (!message) {
    row.setAttribute("aria-label", t("list.loadingRow"));
    row.parts.states.textContent = "";
    return;
  }
  var states = [message.seen ? t("list.read") : t("list.unread")];
  if (message.flagged) states.push(t("list.flagged"));
  if (message.attachments && message.attachments.length) states.push(t("list.attachment"));
  row.setAttribute("aria-label", t("list.rowLabel", {
    from: Format.text(message.from_name) || Format.text(message.from_addr) || t("list.noSender"),
    subject: Format.text(message.subject) || t("list.noSubject"),
    date: Format.date(message.date) }));
  row.parts.states.textContent = states.join(", ");
}

// What a row shows, as a test reads it: each value's text and whether it is
// an isolate of its own.
export function describeRow(row) {
  function value(el) {
    var r = el.getBoundingClientRect();
    return { text: el.textContent, bidi: getComputedStyle(el).unicodeBidi,
             direction: getComputedStyle(el).direction,
             rect: { x: r.left, y: r.top, width: r.width, height: r.height } };
  }
  return row ? { name: value(row.parts.name), addr: value(row.parts.addr),
                 subject: value(row.parts.subject) } : null;
}

MessageList.prototype.loadedCount = function () {
  var rows = this.store.state.list.rows;
  var range = this.visibleRange();
  var count = 0;
  for (var i = range[0]; i < range[1]; ++i) if (rows[i]) ++count;
  return count;
};

MessageList.prototype.current = function () {
  var list = this.store.state.list;
  return list.selected >= 0 ? list.rows[list.selected] : null;
};

MessageList.prototype.select = function (index, open) {
  var list = this.store.state.list;
  if (list.total === 0) return;
  index = Math.max(0, Math.min(list.total - 1, index));
  var top = index * this.rowHeight;
  var view = this.viewport;
  if (top < view.scrollTop) view.scrollTop = top;
  else if (top + this.rowHeight > view.scrollTop + view.clientHeight)
    view.scrollTop = top + this.rowHeight - view.clientHeight;
  this.store.update({ list: Object.assign({}, list, { selected: index }) });
  if (open && list.rows[index]) this.onChoose(list.rows[index], index);
};

MessageList.prototype.move = function (step) {
  var selected = this.store.state.list.selected;
  this.select(selected < 0 ? 0 : selected + step, false);
};

// Page Up and Page Down: by the rows in view, less one kept for context.
MessageList.prototype.movePage = function (direction) {
  var rows = Math.max(1, Math.floor(this.viewport.clientHeight / this.rowHeight) - 1);
  this.select(Math.max(0, this.store.state.list.selected) + direction * rows, false);
};

MessageList.prototype.selectEdge = function (last) {
  this.select(last ? this.store.state.list.total - 1 : 0, false);
};

// The first unread message after the selected one among the rows loaded.
MessageList.prototype.nextUnread = function () {
  var list = this.store.state.list;
  for (var i = list.selected + 1; i < list.total; ++i) {
    if (list.rows[i] && !list.rows[i].seen) return i;
  }
  return -1;
};

// A message changed (read, flagged): every copy of it shows the change.
MessageList.prototype.update = function (id, changes) {
  var list = this.store.state.list;
  var rows = list.rows.slice();
  rows.forEach(function (row, i) {
    if (row.id === id) rows[i] = Object.assign({}, row, changes);
  });
  this.store.update({ list: Object.assign({}, list, { rows: rows }) });
};

// The engine's first scroll of the list costs several frames (its scrolling
// layer and tiles are made then): done once by a pixel and back while the
// person is still reading the first rows.
MessageList.prototype.warmScrolling = function () {
  var view = this.viewport;
  if (view.scrollTop !== 0 || view.scrollHeight <= view.clientHeight) return;
  view.scrollTop = 1;
  requestAnimationFrame(function () {
    requestAnimationFrame(function () { if (view.scrollTop === 1) view.scrollTop = 0; });
  });
};
