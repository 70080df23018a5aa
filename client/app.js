// The mail window: the account form on first run, then folders, the message
// list and the reading pane over the reference Core's store, kept up to date
// by a sync at start and a watch of INBOX; the keys, search and new mail.
// What it shows is the store's (store.js): the views below draw from it.
import { AccountForm } from "./account.js";
import { Actions } from "./actions.js";
import { Compose } from "./compose.js";
import { composeActions } from "./compose_actions.js";
import { ConnectionState } from "./connection.js";
import { CoreClient } from "./core_client.js";
import { FolderTree } from "./folders.js";
import { Format } from "./format.js";
import { bare, t, tn, translatePage } from "./i18n.js";
import { Layout } from "./layout.js";
import { MessageList } from "./list.js";
import { OutboxView } from "./outbox_view.js";
import { Reader } from "./reader.js";
import { credentialKey, Session } from "./session.js";
import { Shortcuts } from "./shortcuts.js";
import { createStore, windowState } from "./store.js";

const zenno = globalThis.zenno_cef;
// The page's own text in the user's language before its first frame.
translatePage(document);
const store = createStore(windowState());
const state = store.state;
const session = new Session(store);
const $ = function (id) { return document.getElementById(id); };
const trace = session.trace.bind(session);
const status = session.status.bind(session);
const call = session.call.bind(session);
let searchTimer = null;
// A benchmark's hooks (bench_hooks.js), which the `bench` setting loads.
let bench = null;
const form = new AccountForm(session, startMain);
const reader = new Reader(session, function (message) { setFlags(message, { seen: true }); });
const layout = new Layout($("main"));
const shortcuts = new Shortcuts($("keys-help"));
const folders = new FolderTree($("folders"), store, function (name) { chooseFolder(name); });
folders.draw(state.folders, state.counts, state.folder);
// How long a status line stays before it fades.
const STATUS_SHOWN_MS = 6000;
let statusTimer = null;
// The server's reachability under the toolbar; the Core retries, not the page.
const connection = new ConnectionState(session, document.querySelector(".middle .toolbar"), function () {
  watchInbox();
});
// Writing mail: the compose view in the reading pane, the outbox in the folder pane.
const compose = new Compose(session);
const writing = composeActions(session, compose);
const outbox = new OutboxView(session, compose);
compose.onSent = function () { outbox.refresh(); };

// -- views ------------------------------------------------------------------

// The status line is a live region: each new line is read out, shown for a
// while, then fades and clears.
store.subscribe(["status"], function () {
  var line = $("status");
  clearTimeout(statusTimer);
  line.textContent = state.status;
  line.classList.toggle("shown", !!state.status);
  if (!state.status) return;
  statusTimer = setTimeout(function () {
    line.classList.remove("shown");
    statusTimer = setTimeout(function () { line.textContent = ""; }, 600);
  }, STATUS_SHOWN_MS);
});

// The folders with their unread counts, the selected one marked; Inbox is
// drawn by the page itself until the Core names the folders.
store.subscribe(["folders", "counts", "folder"], function (now) {
  folders.draw(now.folders, now.counts, now.folder);
  outbox.draw();  // the Outbox entry, while messages wait in it
});

// The window title and the launcher badge carry the unread mail.
store.subscribe(["unread"], function () {
  var inbox = state.unread.inbox;
  document.title = inbox ? t("window.title.unread", { count: inbox }) : "Zenno";
  zenno.updateUnreadCount(inbox);
  trace("unread", { inbox: inbox, total: state.unread.total, title: document.title,
                    folders: shownTexts("#folders .name") });
});

// The words the window shows in the elements `selector` names, for a trace.
function shownTexts(selector) {
  return Array.prototype.map.call(document.querySelectorAll(selector),
                                  function (el) { return el.textContent; });
}

// -- folders --------------------------------------------------------------

function refreshFolders(done) {
  var name = state.account.name;
  call("list_folders", { name: name }, function (folders) {
    call("unread_counts", { name: name }, function (counts) {
      store.update({ folders: folders.length ? folders : [{ name: "INBOX" }],
                     counts: counts.folders,
                     unread: { inbox: counts.folders.INBOX || 0, total: counts.total } });
      if (done) done(counts);
    });
  });
}

function chooseFolder(name) {
  if (name !== state.folder) reader.clear();
  outbox.hide();
  store.update({ folder: name });
  layout.show("list");
  leaveSearch();
  reloadList();
}

// -- the list ---------------------------------------------------------------

var list = new MessageList($("list"), store, function (offset, limit, done) {
  if (state.searching) return;
  call("list_messages", { account: state.account.name, folder: state.folder,
                          order: "-date", offset: offset, limit: limit }, done);
}, function (message) { openMessage(message); });
// Selections, the actions on them, their undo and the folder editing.
var actions = new Actions({ session: session, store: store, list: list, reload: reloadList,
                            refreshFolders: refreshFolders });

// A message opened by a click or Enter; one in Drafts opens in the compose
// view, to be written on, and messages being written step aside for others.
function openMessage(message, since) {
  outbox.hide();
  layout.show("message");
  if (writing.isDrafts(state.folder)) { writing.resume(message); return; }
  compose.park();
  reader.open(message, since);
}


var firstPainted = false;
function firstRows(rows) {
  trace("rows", { folder: state.folder, count: rows.length, total: state.list.total,
                  subjects: rows.slice(0, 50).map(function (r) { return r.subject; }),
                  dates: rows.slice(0, 50).map(function (r) { return r.date; }),
                  shownDates: shownTexts("#list .row .date"), status: state.status });
  if (firstPainted) return;
  firstPainted = true;
  // The second frame callback runs once the first frame with the rows is out.
  requestAnimationFrame(function () {
    requestAnimationFrame(function () { list.warmScrolling(); });
  });
}

// The count and the first page go out together, so the rows need not wait
// for the count to come back before they are asked for.
function reloadList(keepSelection) {
  var selectedId = keepSelection && list.current() ? list.current().id : null;
  var total = null;
  var first = null;
  function both() {
    if (total === null || first === null || state.searching) return;
    list.reset(total, keepSelection ? selectedId : undefined, first);
    status(tn("list.count", total));
    if (total) firstRows(first);
  }
  var where = { account: state.account.name, folder: state.folder };
  call("count_messages", where, function (count) {
    total = count;
    both();
  });
  call("list_messages", Object.assign({ order: "-date", offset: 0, limit: list.pageSize }, where),
       function (rows) {
    first = rows;
    both();
  });
}

// -- search -----------------------------------------------------------------

function runSearch() {
  var query = $("search").value;
  if (!query.trim()) { leaveSearch(); return; }
  store.update({ searching: true });
  call("search", { account: state.account.name, query: query, limit: 500 }, function (rows) {
    if (!state.searching || $("search").value !== query) return;
    list.show(rows);
    reader.highlight(query);
    status(rows.length === 500 ? t("search.found.more", { count: rows.length })
                                : tn("search.found", rows.length));
    trace("search", { query: query, subjects: rows.map(function (r) { return r.subject; }) });
  });
}

function leaveSearch() {
  var was = state.searching;
  store.update({ searching: false });
  $("search").value = "";
  if (was) reader.highlight("");
  if (was) reloadList();
}

$("search").addEventListener("input", function () {
  clearTimeout(searchTimer);
  searchTimer = setTimeout(runSearch, 120);
});

// -- flags ------------------------------------------------------------------

function setFlags(message, changes) {
  var args = Object.assign({ id: message.id }, changes);
  call("set_flags", args, function (result) {
    list.update(result.id, { seen: result.seen, flagged: result.flagged });
    trace("flags", result);
    refreshFolders();
  });
}

// -- new mail ---------------------------------------------------------------------

function unsolicited(operation, reply) {
  if (!reply.ok) return;
  var news = reply.result;
  if (operation === "auth_needed") {
    // The password the Core holds did not log in (or it holds none): the
    // user gives another in the account form.
    trace("auth-needed", news);
    if (state.account && news.account === state.account.name)
      form.show(state.account, news.error);
    return;
  }
  if (operation === "connection") {
    connection.update(news);
    return;
  }
  if (operation === "action_dropped") {
    actions.dropped(news);
    return;
  }
  if (operation === "outbox_refused") { outbox.refused(news); return; }
  if (operation === "watch_ended") {
    // The Core tries again by itself; an end is for good ("Try now" restarts it).
    connection.ended(news);
    return;
  }
  if (operation !== "new_mail") return;
  trace("new_mail", { folder: news.folder, new: news.new, unseen: news.unseen });
  if (news.folder === state.folder && !state.searching) reloadList(true);
  refreshFolders();
  // Notifications for INBOX, and the folders the settings add (the Core says).
  if (news.new && news.messages.length && news.notify !== false) {
    var newest = news.messages[0];
    zenno.notify(tn("notify.newMail", news.new),
                     Format.text(newest.from_name) || Format.text(newest.from_addr),
                     Format.text(newest.subject),
                     newest.id, news.account, news.folder);
    status(news.new === 1 ? t("status.newMail", { from: Format.text(newest.from_name) ||
                                                    Format.text(newest.from_addr) })
                           : t("status.newMails", { count: news.new }));
    trace("notified", { subject: newest.subject });
  }
}

function watchInbox() {
  call("watch", { name: state.account.name, folder: "INBOX" },
       function () {
         console.log("Zenno: watching INBOX for new mail");
         trace("watching", {});
       });
}

// -- keys ---------------------------------------------------------------------------

// Space and Page Down read on: the open message by a screen, and from its end
// the next unread message (Shift+Space and Page Up go back).
function readOn(direction) {
  reader.scrollPage(direction, function (atEnd) {
    trace("read-on", { direction: direction, atEnd: atEnd });
    if (!atEnd || direction < 0) return;
    var next = list.nextUnread();
    if (next >= 0) list.select(next, true);
    else status(t("status.noMoreUnread"));
  });
}

function zoom(factor) {
  factor = layout.setZoom(factor);
  reader.setZoom(factor);
  trace("zoom", { factor: factor });
}

// Ctrl with a key: print and zoom.
function controlKey(key) {
  switch (key) {
    case "p": case "P": if (state.message) reader.print(); return true;
    case "+": case "=": zoom(layout.zoom() + 0.1); return true;
    case "-": case "_": zoom(layout.zoom() - 0.1); return true;
    case "0": zoom(1); return true;
  }
  return false;
}

// One handler for the whole window; the folder tree, the separators and the
// keys dialog handle their own keys first (and mark them handled).
document.addEventListener("keydown", function (event) {
  if (event.defaultPrevented || shortcuts.isOpen()) return;
  var target = event.target;
  var typing = /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName);
  // Keys from the mail's own view come dispatched on the document.
  var inMessage = target === document || $("reader").contains(target);
  var inList = target === $("list");
  if (!typing && !$("main").hidden && actions.handleKey(event)) {
    event.preventDefault();
    trace("key", { key: event.key, selected: state.list.selected });
    return;
  }
  if (event.ctrlKey && !event.altKey && !event.metaKey) {
    if (controlKey(event.key)) event.preventDefault();
    return;
  }
  if (event.key === "Escape") {
    if (target === $("search") || state.searching) {
      leaveSearch();
      $("search").blur();
      $("list").focus();
    } else if (inMessage && !$("main").hidden) {
      layout.show("list");
      $("list").focus();
    }
    return;
  }
  if (typing || $("main").hidden || event.ctrlKey || event.altKey || event.metaKey) return;
  // A button's own Enter and Space; the list's keys take the focus from a
  // button (an attachment's, clicked) back to the list they move in.
  var control = target.tagName === "BUTTON" || target.tagName === "A";
  if (control && /^(ArrowDown|ArrowUp|j|k|Home|End)$/.test(event.key)) {
    $("list").focus();
    inMessage = false;
  }
  var current = list.current();
  switch (event.key) {
    case "ArrowDown": if (inMessage && target !== document) return; list.move(1); break;
    case "ArrowUp": if (inMessage && target !== document) return; list.move(-1); break;
    case "j": list.move(1); break;
    case "k": list.move(-1); break;
    case "Home": if (inMessage) return; list.selectEdge(false); break;
    case "End": if (inMessage) return; list.selectEdge(true); break;
    case "PageDown": if (inList) list.movePage(1); else readOn(1); break;
    case "PageUp": if (inList) list.movePage(-1); else readOn(-1); break;
    case " ": if (control) return; readOn(event.shiftKey ? -1 : 1); break;
    case "Enter":
      if (control) return;
      if (current) openMessage(current, event.timeStamp);
      break;
    case "s": if (current) setFlags(current, { flagged: !current.flagged }); break;
    case "u": if (current) setFlags(current, { seen: !current.seen }); break;
    case "/": $("search").focus(); break;
    case "?": shortcuts.show(); break;
    case "c": case "r": case "a": case "f": writing.start(event.key, current, event.timeStamp); break;
    default: return;
  }
  event.preventDefault();
  trace("key", { key: event.key, selected: state.list.selected });
});

$("back-folders").textContent = t("layout.backToFolders");
$("back-folders").addEventListener("click", function () { layout.show("folders"); });
$("back-list").textContent = t("layout.backToList");
$("back-list").addEventListener("click", function () {
  layout.show("list");
  $("list").focus();
});

// -- start ----------------------------------------------------------------------------

function startMain() {
  $("setup").hidden = true;
  $("main").hidden = false;
  $("list").focus();
  trace("main", { account: state.account.name, lang: document.documentElement.lang });
  if (layout.zoom() !== 1) zoom(layout.zoom());
  trace("layout", { zoom: layout.zoom(), folders: layout.saved.folders || null,
                    list: layout.saved.list || null });
  // The list first: the folders' counts are slower and can come after it.
  reloadList();
  refreshFolders();
  if (bench) return;  // the store as it is, without the server
  // The stored mail shows without the password; the server needs it, and
  // the Core holds it from here on.
  if (!session.unlock(state.account)) {
    form.show(state.account, t("setup.noPassword"));
    return;
  }
  status(t("status.syncing"));
  outbox.refresh();
  call("sync", { name: state.account.name }, function (result) {
    trace("synced", { messages: result.messages, new: result.new });
    reloadList(true);
    refreshFolders(function () { watchInbox(); });
  }, function (error) {
    // The watch syncs once the server answers, and keeps trying until it does.
    status(t("connection.sync_failed", { error: error }));
    watchInbox();
  });
}

var client = session.client = new CoreClient(function () {
  status(t("status.coreStopped"));
}, unsolicited);

function start(stored) {
  // mailto links wait for the window (and its settings) to be ready.
  zenno.addSendEmailListener(function (url) {
    var draft = compose.openMailto(url);
    trace("compose", { to: draft.to, cc: draft.cc, bcc: draft.bcc, subject: draft.subject,
                       text: draft.text });
  });
  zenno.composerReady(true);
  if (stored) {
    // Set up before: the settings are in the Core's store, the password in the keyring.
    store.update({ account: stored });
    startMain();
    return;
  }
  // First run. An installation may name the account and have its password
  // put into the keyring beforehand; then the window connects at once.
  var config = state.settings;
  form.show(config.account);
  var secret = config.account && config.connect &&
               session.readKeyring(credentialKey(config.account));
  if (secret) form.connect(config.account, secret);
}

// A benchmark's run loads its hooks before the window starts.
function ready(stored) {
  if (state.settings.bench_bare) bare();
  if (!state.settings.bench) {
    start(stored);
    return;
  }
  import("./bench_hooks.js").then(function (hooks) {
    bench = hooks;
    hooks.install({ store: store, session: session, list: list, client: client });
    start(stored);
  });
}

// Both questions go out together; the window starts once both are answered.
var answers = 0, stored = null;
function answered() {
  if (++answers === 2) ready(stored);
}
client.call("client_settings", {}, function (settings) {
  store.update({ settings: settings });
  answered();
}, function (error) {
  console.error("Zenno: the settings of this installation were not read: " + error);
  answered();
});
client.call("account_get", {}, function (account) {
  stored = account;
  answered();
}, answered);
