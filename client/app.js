// The mail window: the account form on first run, then folders, the message
// list and the reading pane over the reference Core's store, kept up to date
// by a sync at start and a watch of INBOX; the keys, search and new mail.
// What it shows is the store's (store.js): the views below draw from it.
import { AccountForm } from "./account.js";
import { Compose } from "./compose.js";
import { composeActions } from "./compose_actions.js";
import { OutboxView } from "./outbox_view.js";
import { CoreClient } from "./core_client.js";
import { Format } from "./format.js";
import { MessageList } from "./list.js";
import { Reader } from "./reader.js";
import { credentialKey, Session } from "./session.js";
import { createStore, windowState } from "./store.js";

const zenno = globalThis.zenno_cef;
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
// Writing mail: the compose view in the reading pane, the outbox in the folder pane.
const compose = new Compose(session);
const writing = composeActions(session, compose);
const outbox = new OutboxView(session, compose);
compose.onSent = function () { outbox.refresh(); };

// -- views ------------------------------------------------------------------

store.subscribe(["status"], function () {
  $("status").textContent = state.status;
});

// The folders with their unread counts, the selected one marked; Inbox is
// drawn by the page itself until the Core names the folders.
store.subscribe(["folders", "counts", "folder"], function (now, changes) {
  if (!("folders" in changes || "counts" in changes)) {
    document.querySelectorAll(".folder").forEach(function (el) {
      el.classList.toggle("current", el.dataset.name === now.folder);
    });
    return;
  }
  drawFolders(now.folders, now.counts, now.folder);
});

// The window title and the launcher badge carry the unread mail.
store.subscribe(["unread"], function () {
  var inbox = state.unread.inbox;
  document.title = inbox ? "Inbox (" + inbox + ") \u2014 Zenno" : "Zenno";
  zenno.updateUnreadCount(inbox);
  trace("unread", { inbox: inbox, total: state.unread.total, title: document.title });
});

// -- folders --------------------------------------------------------------

function drawFolders(folders, folderCounts, folder) {
  var nav = $("folders");
  nav.textContent = "";
  folders.forEach(function (f) {
    var item = document.createElement("div");
    item.className = "folder" + (f.name === folder ? " current" : "");
    item.dataset.name = f.name;
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = f.name === "INBOX" ? "Inbox" : f.name;
    var count = document.createElement("span");
    count.className = "count";
    count.textContent = folderCounts[f.name] ? folderCounts[f.name] : "";
    item.appendChild(name);
    item.appendChild(count);
    item.addEventListener("click", function () { chooseFolder(f.name); });
    nav.appendChild(item);
  });
  outbox.draw();  // the Outbox entry, while messages wait in it
}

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
  outbox.hide();
  store.update({ folder: name });
  leaveSearch();
  reloadList();
}

// -- the list ---------------------------------------------------------------

var list = new MessageList($("list"), store, function (offset, limit, done) {
  if (state.searching) return;
  call("list_messages", { account: state.account.name, folder: state.folder,
                          order: "-date", offset: offset, limit: limit }, done);
}, function (message) { openMessage(message); });

// A message opened by a click or Enter; one in Drafts opens in the compose
// view, to be written on, and messages being written step aside for others.
function openMessage(message, since) {
  outbox.hide();
  if (writing.isDrafts(state.folder)) { writing.resume(message); return; }
  compose.park();
  reader.open(message, since);
}


var firstPainted = false;
function firstRows(rows) {
  trace("rows", { folder: state.folder, count: rows.length, total: state.list.total,
                  subjects: rows.slice(0, 50).map(function (r) { return r.subject; }),
                  dates: rows.slice(0, 50).map(function (r) { return r.date; }) });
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
    status(total + (total === 1 ? " message" : " messages"));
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
    status(rows.length + (rows.length === 500 ? "+" : "") + " found");
    trace("search", { query: query, subjects: rows.map(function (r) { return r.subject; }) });
  });
}

function leaveSearch() {
  var was = state.searching;
  store.update({ searching: false });
  $("search").value = "";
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
  if (operation === "outbox_refused") { outbox.refused(news); return; }
  if (operation === "watch_ended") {
    status("Watch ended: " + news.error + "; retrying");
    setTimeout(watchInbox, 5000);
    return;
  }
  if (operation !== "new_mail") return;
  trace("new_mail", { folder: news.folder, new: news.new, unseen: news.unseen });
  if (news.folder === state.folder && !state.searching) reloadList(true);
  refreshFolders();
  if (news.new && news.messages.length) {
    var newest = news.messages[0];
    zenno.notify(news.new === 1 ? "New mail" : news.new + " new messages",
                     Format.text(newest.from_name) || Format.text(newest.from_addr),
                     Format.text(newest.subject),
                     newest.id, news.account, news.folder);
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

// A click into a mail's frame takes the focus into it, where the keys would
// never reach the page: it comes back to the list once the click is over
// (taken back at once, it would cancel the click on a link).
window.addEventListener("blur", function () {
  setTimeout(function () {
    var focused = document.activeElement;
    if (focused && focused.tagName === "IFRAME") $("list").focus();
  }, 400);
});

// -- keys ---------------------------------------------------------------------------

document.addEventListener("keydown", function (event) {
  var typing = /^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName);
  if (event.key === "Escape") {
    if (event.target === $("search") || state.searching) {
      leaveSearch();
      $("search").blur();
      $("list").focus();
    }
    return;
  }
  if (typing || $("main").hidden || event.ctrlKey || event.altKey || event.metaKey) return;
  var current = list.current();
  switch (event.key) {
    case "ArrowDown": case "j": list.move(1); break;
    case "ArrowUp": case "k": list.move(-1); break;
    case "Enter": if (current) openMessage(current, event.timeStamp); break;
    case "s": if (current) setFlags(current, { flagged: !current.flagged }); break;
    case "u": if (current) setFlags(current, { seen: !current.seen }); break;
    case "/": $("search").focus(); break;
    case "c": case "r": case "a": case "f": writing.start(event.key, current, event.timeStamp); break;
    default: return;
  }
  event.preventDefault();
  trace("key", { key: event.key, selected: state.list.selected });
});

// -- start ----------------------------------------------------------------------------

function startMain() {
  $("setup").hidden = true;
  $("main").hidden = false;
  $("list").focus();
  trace("main", { account: state.account.name });
  // The list first: the folders' counts are slower and can come after it.
  reloadList();
  refreshFolders();
  if (bench) return;  // the store as it is, without the server
  // The stored mail shows without the password; the server needs it, and
  // the Core holds it from here on.
  if (!session.unlock(state.account)) {
    form.show(state.account, "The password is not in the keyring.");
    return;
  }
  status("Syncing\u2026");
  outbox.refresh();
  call("sync", { name: state.account.name }, function (result) {
    trace("synced", { messages: result.messages, new: result.new });
    reloadList(true);
    refreshFolders(function () { watchInbox(); });
  });
}

var client = session.client = new CoreClient(function () {
  status("The Core has stopped.");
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
