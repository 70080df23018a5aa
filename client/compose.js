// The compose view: a new message, a reply, a reply to all, a forward, a
// resumed draft or a mailto link (RFC 6068: to, cc, bcc, subject, body).
// Each message being written is a tab of its own: a second one opens beside
// the first and never replaces its text. What is typed is saved as a draft
// on the server a few seconds after typing stops and when the view closes.
// Send hands it to the Core, which keeps it in the outbox until the server
// took it; a refusal comes back here with the server's words.
import { t } from "./i18n.js";

const DRAFT_DELAY_MS = 3000;
const SUGGEST_DELAY_MS = 120;

export function Compose(session, onClosed) {
  this.session = session;
  this.onClosed = onClosed || function () {};
  this.form = document.getElementById("compose");
  this.drafts = [];   // every message being written: its fields and state
  this.current = null;
  this.timer = null;
  this.desktop = null;
  this.translate();
  this.wire();
}

// The address lists of RFC 6068: comma-separated, percent-encoded; "+" is
// itself, not a space.
function decode(text) {
  try { return decodeURIComponent(text); } catch (e) { return text; }
}

function split(list) {
  return list.split(",").map(function (a) { return a.trim(); }).filter(Boolean);
}

Compose.mailtoFields = function (url) {
  var rest = url.replace(/^mailto:/i, "");
  var query = "";
  var at = rest.indexOf("?");
  if (at >= 0) { query = rest.slice(at + 1); rest = rest.slice(0, at); }
  var out = { to: split(decode(rest)), cc: [], bcc: [], subject: "", text: "" };
  query.split("&").forEach(function (pair) {
    if (!pair) return;
    var eq = pair.indexOf("=");
    var key = (eq >= 0 ? pair.slice(0, eq) : pair).toLowerCase();
    var value = decode(eq >= 0 ? pair.slice(eq + 1) : "");
    if (key === "to" || key === "cc" || key === "bcc") out[key] = out[key].concat(split(value));
    else if (key === "subject") out.subject = value;
    else if (key === "body") out.text = value.replace(/\r\n/g, "\n");
  });
  return out;
};

var P = Compose.prototype;

// Each key written out whole, for the catalogs' check.
function titleOf(kind) {
  switch (kind) {
    case "reply": return t("compose.title.reply");
    case "forward": return t("compose.title.forward");
    case "draft": return t("compose.title.draft");
    case "mailto": return t("compose.title.mailto");
    default: return t("compose.title.new");
  }
}

// The view's fixed words come from the page's data-i18n attributes
// (translatePage); what changes with the message is set where it changes.
P.translate = function () {};

P.wire = function () {
  var self = this;
  var form = this.form;
  form.addEventListener("submit", function (event) { event.preventDefault(); self.send(); });
  form.addEventListener("input", function (event) {
    if (!self.current) return;
    self.current.dirty = true;
    self.scheduleDraft();
    if (/^(to|cc|bcc)$/.test(event.target.name)) self.suggest(event.target);
  });
  form.addEventListener("keydown", function (event) {
    if (self.suggestionKey(event)) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key === "Enter" && !event.ctrlKey && event.target.tagName === "INPUT") {
      // Enter in a field never sends: only Ctrl+Enter or the button does.
      event.preventDefault();
      return;
    }
    if (event.key === "Enter" && event.ctrlKey) {
      event.preventDefault();
      event.stopPropagation();
      self.send();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      if (self.suggesting) self.hideSuggestions();
      else self.close();
    }
  });
  document.getElementById("compose-close").addEventListener("click", function () {
    self.close();
  });
  document.getElementById("compose-attach").addEventListener("click", function () {
    self.pickFiles();
  });
  // Files dropped on the view are attached; the window never navigates to them.
  // Suggestions go with the field they were for.
  form.addEventListener("focusout", function (event) {
    if (self.suggesting && event.target === self.suggesting.input) self.hideSuggestions();
  });
  form.addEventListener("dragover", function (event) { event.preventDefault(); });
  form.addEventListener("drop", function (event) {
    event.preventDefault();
    var uris = (event.dataTransfer && event.dataTransfer.getData("text/uri-list")) || "";
    uris.split(/\r?\n/).forEach(function (uri) {
      if (/^file:\/\//i.test(uri)) self.attach({ path: decode(uri.replace(/^file:\/\/[^/]*/i, "")) });
    });
  });
};

P.isOpen = function () { return !this.form.hidden; };

// Opens a message to write: `fields` as a template answers them (to, cc,
// bcc, subject, text, attachments, reply_to, forward_of, in_reply_to,
// references, draft_id). Another message being written stays in its tab.
// `since`, the key's event time, times the view until it is painted.
P.open = function (fields, kind, since) {
  this.keep();
  var account = this.session.store.state.account || {};
  var text = fields.text || "";
  if (account.signature && !fields.draft_id && text.indexOf("\n-- \n") < 0)
    text = (kind === "reply" || kind === "forward" ? "\n\n-- \n" + account.signature + text
            : text + "\n\n-- \n" + account.signature);
  var draft = Object.assign({ to: [], cc: [], bcc: [], subject: "", attachments: [] }, fields,
                            { text: text, kind: kind || "new", dirty: false, error: "" });
  this.drafts.push(draft);
  this.show(draft);
  var attach = document.getElementById("compose-attach").getBoundingClientRect();
  this.session.trace("compose-open", {
    kind: draft.kind, to: draft.to, cc: draft.cc, bcc: draft.bcc, subject: draft.subject,
    text: draft.text, tabs: this.drafts.length,
    attach: { x: attach.x, y: attach.y, width: attach.width, height: attach.height } });
  if (since !== undefined) {
    var session = this.session;
    // The second frame callback runs once the frame with the view is out.
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        session.trace("compose-painted", { kind: draft.kind, ms: performance.now() - since });
      });
    });
  }
  return draft;
};

P.openMailto = function (url) {
  return this.open(Compose.mailtoFields(url), "mailto");
};

// The form's values into the current draft.
P.keep = function () {
  var draft = this.current;
  if (!draft) return;
  var el = this.form.elements;
  draft.to = split(el.to.value);
  draft.cc = split(el.cc.value);
  draft.bcc = split(el.bcc.value);
  draft.subject = el.subject.value;
  draft.text = el.body.value;
};

P.show = function (draft) {
  var el = this.form.elements;
  this.current = draft;
  el.to.value = draft.to.join(", ");
  el.cc.value = draft.cc.join(", ");
  el.bcc.value = draft.bcc.join(", ");
  el.subject.value = draft.subject;
  el.body.value = draft.text;
  document.getElementById("compose-title").textContent =
    titleOf(draft.kind) + (draft.subject ? " \u2014 " + draft.subject : "");
  document.getElementById("compose-error").textContent = draft.error || "";
  document.getElementById("compose-note").textContent = draft.note ||
    (this.session.outgoingError ? t("account.outgoing_failed",
                                    { error: this.session.outgoingError }) : "");
  this.drawAttachments();
  this.drawTabs();
  document.getElementById("reader-empty").hidden = true;
  document.getElementById("reader-message").hidden = true;
  var outboxList = document.getElementById("outbox-list");
  if (outboxList) outboxList.hidden = true;
  this.form.hidden = false;
  (draft.to.length ? (draft.kind === "reply" ? el.body : el.subject) : el.to).focus();
  if (draft.kind === "reply" && el.body === document.activeElement) el.body.setSelectionRange(0, 0);
};

P.drawTabs = function () {
  var self = this;
  var tabs = document.getElementById("compose-tabs");
  tabs.textContent = "";
  tabs.hidden = this.drafts.length < 2;
  this.drafts.forEach(function (draft) {
    var tab = document.createElement("button");
    tab.type = "button";
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", String(draft === self.current));
    tab.textContent = draft.subject || t("compose.untitled");
    tab.addEventListener("click", function () { self.keep(); self.show(draft); });
    tab.dataset.subject = draft.subject;
    tabs.appendChild(tab);
  });
};

P.drawAttachments = function () {
  var self = this;
  var listEl = document.getElementById("compose-attachments");
  listEl.textContent = "";
  this.current.attachments.forEach(function (item, index) {
    var li = document.createElement("li");
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = item.name || item.path.split("/").pop();
    var remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = t("compose.remove");
    remove.addEventListener("click", function () {
      self.current.attachments.splice(index, 1);
      self.current.dirty = true;
      self.drawAttachments();
    });
    li.appendChild(name);
    li.appendChild(remove);
    listEl.appendChild(li);
  });
};

P.attach = function (item) {
  if (!this.current) return;
  this.current.attachments.push(item);
  this.current.dirty = true;
  this.drawAttachments();
  this.session.trace("attached", { names: this.current.attachments.map(function (a) {
    return a.name || a.path.split("/").pop();
  }) });
  this.scheduleDraft();
};

P.pickFiles = function () {
  var self = this;
  var desktop = this.desktop = this.desktop || globalThis._zenno.createModule("desktop");
  desktop.openDialog(function (paths) {
    [].concat(paths || []).forEach(function (path) { if (path) self.attach({ path: path }); });
  }, "");
};

// Suggestions for the address being typed, under the fields: Down and Up
// choose one, Enter or a click puts it in place of what was typed.
P.suggest = function (input) {
  var self = this;
  clearTimeout(this.suggestTimer);
  this.suggestTimer = setTimeout(function () {
    var value = input.value;
    var prefix = value.slice(value.lastIndexOf(",") + 1).trim();
    if (!prefix) { self.hideSuggestions(); return; }
    self.session.call("address_suggest", { account: self.session.store.state.account.name,
                                           prefix: prefix, limit: 8 }, function (found) {
      if (input.value !== value) return;
      self.showSuggestions(input, found);
      self.session.trace("suggested", { prefix: prefix, found: found });
    });
  }, SUGGEST_DELAY_MS);
};

P.showSuggestions = function (input, found) {
  var self = this;
  var list = document.getElementById("compose-suggest");
  list.textContent = "";
  this.suggesting = found.length ? { input: input, items: found, chosen: -1 } : null;
  found.forEach(function (s, index) {
    var item = document.createElement("li");
    item.setAttribute("role", "option");
    item.textContent = s.name ? s.name + " <" + s.address + ">" : s.address;
    item.addEventListener("mousedown", function (event) {
      event.preventDefault();
      self.suggesting.chosen = index;
      self.takeSuggestion();
    });
    list.appendChild(item);
  });
  list.hidden = !found.length;
};

P.hideSuggestions = function () {
  this.suggesting = null;
  document.getElementById("compose-suggest").hidden = true;
};

// Down, Up and Enter while suggestions show: true when the key was theirs.
P.suggestionKey = function (event) {
  var open = this.suggesting;
  if (!open || event.target !== open.input) return false;
  if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    var count = open.items.length;
    open.chosen = (open.chosen + (event.key === "ArrowDown" ? 1 : count - 1 + (open.chosen < 0)))
      % count;
    document.querySelectorAll("#compose-suggest li").forEach(function (li, index) {
      li.setAttribute("aria-selected", String(index === open.chosen));
    });
    return true;
  }
  if (event.key === "Enter" && !event.ctrlKey && open.chosen >= 0) {
    this.takeSuggestion();
    return true;
  }
  return false;
};

P.takeSuggestion = function () {
  var open = this.suggesting;
  var s = open.items[open.chosen];
  var value = open.input.value;
  var cut = value.lastIndexOf(",");
  open.input.value = (cut >= 0 ? value.slice(0, cut + 1) + " " : "") +
    (s.name ? s.name + " <" + s.address + ">" : s.address) + ", ";
  this.hideSuggestions();
  if (this.current) this.current.dirty = true;
};

P.fieldsOf = function (draft) {
  var out = { account: this.session.store.state.account.name, to: draft.to, cc: draft.cc,
              bcc: draft.bcc, subject: draft.subject, text: draft.text,
              attachments: draft.attachments.map(function (a) {
                return a.path ? { path: a.path } : { id: a.id, part: a.part };
              }) };
  ["reply_to", "forward_of", "in_reply_to", "references", "draft_id"].forEach(function (key) {
    if (draft[key] !== undefined && draft[key] !== null && draft[key] !== "") out[key] = draft[key];
  });
  return out;
};

P.scheduleDraft = function () {
  var self = this;
  clearTimeout(this.timer);
  this.timer = setTimeout(function () { self.saveDraft(self.current); }, DRAFT_DELAY_MS);
};

P.saveDraft = function (draft, done) {
  var self = this;
  if (!draft || !draft.dirty || draft.saving) { if (done) done(); return; }
  if (draft === this.current) this.keep();
  draft.saving = true;
  draft.dirty = false;
  this.session.call("save_draft", this.fieldsOf(draft), function (saved) {
    draft.saving = false;
    draft.draft_id = saved.draft_id;
    self.session.trace("draft-saved", { draft_id: saved.draft_id, subject: draft.subject });
    if (done) done();
  }, function (error) {
    draft.saving = false;
    draft.dirty = true;
    self.session.trace("draft-failed", { error: error });
    if (done) done();
  });
};

P.remove = function (draft) {
  this.drafts = this.drafts.filter(function (d) { return d !== draft; });
  if (this.current === draft) this.current = null;
  if (this.drafts.length) {
    this.show(this.drafts[this.drafts.length - 1]);
    return;
  }
  this.hideSuggestions();
  this.form.hidden = true;
  document.getElementById("reader-empty").hidden = false;
  this.onClosed();
};

// Another message opened in the reading pane: the messages being written
// step aside, saved as drafts, and come back with their tabs when the view
// opens next.
P.park = function () {
  if (!this.isOpen()) return;
  var self = this;
  this.keep();
  clearTimeout(this.timer);
  this.drafts.forEach(function (draft) { self.saveDraft(draft); });
  this.hideSuggestions();
  this.form.hidden = true;
  this.session.trace("compose-parked", { tabs: this.drafts.length });
};

// Escape or Close: the text stays as a draft on the server.
P.close = function () {
  var draft = this.current;
  if (!draft) return;
  this.keep();
  clearTimeout(this.timer);
  this.saveDraft(draft);
  this.session.trace("compose-closed", { subject: draft.subject, kept: !!draft.draft_id });
  this.remove(draft);
};

P.send = function () {
  var self = this;
  var draft = this.current;
  if (!draft || draft.sending) return;
  this.keep();
  clearTimeout(this.timer);
  draft.sending = true;
  var button = document.getElementById("compose-send");
  button.disabled = true;
  document.getElementById("compose-error").textContent = "";
  document.getElementById("compose-note").textContent = t("compose.sending");
  this.session.call("send", this.fieldsOf(draft), function (result) {
    draft.sending = false;
    button.disabled = false;
    if (result.queued) self.session.status(t("compose.queued"));
    else self.session.status(t("compose.sent"));
    self.session.trace("sent", result);
    self.remove(draft);
    if (self.onSent) self.onSent(result);
  }, function (error) {
    draft.sending = false;
    button.disabled = false;
    draft.error = t("compose.refused", { error: error });
    draft.note = "";
    if (draft === self.current) {
      document.getElementById("compose-error").textContent = draft.error;
      document.getElementById("compose-note").textContent = "";
    }
    self.session.trace("send-refused", { error: error });
  });
};
