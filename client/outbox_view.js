// The Outbox: messages the Core could not send yet (the server away, a
// temporary refusal) or that the server refused on a later try. It shows in
// the folder pane while it holds any; opened, it lists them in the reading
// pane, each with its state and the server's last words, and a refused one
// goes back to the compose view to be corrected.
import { t } from "./i18n.js";

const POLL_MS = 5000;

export function OutboxView(session, compose) {
  this.session = session;
  this.compose = compose;
  this.items = [];
  this.timer = null;
  this.showing = false;
}

var P = OutboxView.prototype;

P.refresh = function () {
  var self = this;
  clearTimeout(this.timer);
  this.session.call("list_outbox", {}, function (items) {
    self.items = items;
    self.draw();
    if (self.showing) self.showList();
    // Waiting messages go out by themselves: the entry follows them.
    if (items.length) self.timer = setTimeout(function () { self.refresh(); }, POLL_MS);
    var entry = document.querySelector("#folders .folder.outbox");
    var box = entry ? entry.getBoundingClientRect() : null;
    self.session.trace("outbox", { count: items.length,
                                   states: items.map(function (i) { return i.state; }),
                                   entry: box && { x: box.x, y: box.y, width: box.width,
                                                   height: box.height } });
  }, function () {});
};

// The folder pane's entry, drawn after the folders.
P.draw = function () {
  var self = this;
  var nav = document.getElementById("folders");
  var old = nav.querySelector(".folder.outbox");
  if (old) old.remove();
  if (!this.items.length) return;
  var item = document.createElement("div");
  item.className = "folder outbox" + (this.showing ? " current" : "");
  var name = document.createElement("span");
  name.className = "name";
  name.textContent = t("outbox.name");
  var count = document.createElement("span");
  count.className = "count";
  count.textContent = String(this.items.length);
  item.appendChild(name);
  item.appendChild(count);
  item.addEventListener("click", function () {
    self.showing = true;
    document.querySelectorAll("#folders .folder.current").forEach(function (el) {
      el.classList.remove("current");
    });
    item.classList.add("current");
    self.showList();
    self.session.trace("outbox-shown", { count: self.items.length });
  });
  nav.appendChild(item);
};

// Where a message of the outbox stands, each key written out whole.
function stateText(item) {
  var error = { error: item.error || "" };
  if (item.state === "sent") return t("outbox.state.sent", error);
  if (item.state === "refused") return t("outbox.state.refused", error);
  return t("outbox.state.queued", error);
}

P.showList = function () {
  var self = this;
  var pane = document.getElementById("reader");
  var list = document.getElementById("outbox-list");
  if (!list) {
    list = document.createElement("section");
    list.id = "outbox-list";
    list.className = "outbox-list";
    pane.appendChild(list);
  }
  document.getElementById("reader-empty").hidden = true;
  document.getElementById("reader-message").hidden = true;
  list.hidden = false;
  list.textContent = "";
  var title = document.createElement("h2");
  title.textContent = t("outbox.title");
  list.appendChild(title);
  if (!this.items.length) {
    var empty = document.createElement("p");
    empty.className = "hint";
    empty.textContent = t("outbox.empty");
    list.appendChild(empty);
  }
  this.items.forEach(function (item) {
    var row = document.createElement("div");
    row.className = "outbox-item " + item.state;
    var subject = document.createElement("strong");
    subject.textContent = item.subject || t("compose.untitled");
    var to = document.createElement("div");
    to.textContent = t("outbox.to", { to: item.to.concat(item.cc).join(", ") });
    var state = document.createElement("div");
    state.className = item.state === "refused" ? "error" : "hint";
    state.textContent = stateText(item);
    var edit = document.createElement("button");
    edit.type = "button";
    edit.textContent = t("outbox.edit");
    edit.addEventListener("click", function () { self.edit(item); });
    var cancel = document.createElement("button");
    cancel.type = "button";
    cancel.textContent = t("outbox.cancel");
    cancel.addEventListener("click", function () { self.cancel(item); });
    [subject, to, state, edit, cancel].forEach(function (el) { row.appendChild(el); });
    list.appendChild(row);
  });
};

P.hide = function () {
  if (!this.showing) return;
  this.showing = false;
  var list = document.getElementById("outbox-list");
  if (list) list.hidden = true;
  this.draw();
};

P.cancel = function (item, then) {
  var self = this;
  this.session.call("cancel_outbox", { id: item.id }, function () {
    self.refresh();
    if (then) then();
  });
};

// Back to the compose view, out of the outbox: sending it again queues it anew.
P.edit = function (item, error) {
  var self = this;
  this.cancel(item, function () {
    self.hide();
    document.getElementById("reader-empty").hidden = false;
    var draft = self.compose.open({ to: item.to, cc: item.cc, bcc: item.bcc,
                                    subject: item.subject, text: item.text,
                                    reply_to: item.reply_to, draft_id: item.draft_id }, "new");
    if (error) {
      draft.error = t("compose.refused", { error: error });
      self.compose.show(draft);
    }
  });
};

// A later try was refused: the message returns to the compose view with the
// server's words, unless the user is writing another, then it waits here.
P.refused = function (news) {
  this.session.trace("outbox-refused", news);
  if (this.compose.isOpen()) { this.refresh(); return; }
  this.edit(Object.assign({ id: news.id }, news.fields), news.error);
};
