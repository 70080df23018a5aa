// The mail window: the account form on first run, then folders, the message
// list and the reading pane over the reference Core's store, kept up to date
// by a sync at start and a watch of INBOX; the keys, search and new mail.
(function () {
  // The settings of this installation, which the Core reads for the window
  // (client_settings) before it starts; never a password.
  var config = {};
  var session = new Session(config);
  var $ = function (id) { return document.getElementById(id); };
  var trace = session.trace.bind(session);
  var status = session.status.bind(session);
  var call = session.call.bind(session);
  var folder = "INBOX";
  var folderCounts = {};
  var searching = false;
  var searchTimer = null;
  var form = new AccountForm(session, startMain);
  var reader = new Reader(session, function (message) { setFlags(message, { seen: true }); });

  // -- folders --------------------------------------------------------------

  function drawFolders(folders) {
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
  }

  function refreshFolders(done) {
    call("list_folders", { name: session.account.name }, function (folders) {
      call("unread_counts", { name: session.account.name }, function (counts) {
        folderCounts = counts.folders;
        drawFolders(folders.length ? folders : [{ name: "INBOX" }]);
        showUnread(counts.folders.INBOX || 0, counts.total);
        if (done) done(counts);
      });
    });
  }

  // The window title and the launcher badge carry the unread mail.
  function showUnread(inbox, total) {
    document.title = inbox ? "Inbox (" + inbox + ") \u2014 Zenno" : "Zenno";
    zenno_cef.updateUnreadCount(inbox);
    trace("unread", { inbox: inbox, total: total, title: document.title });
  }

  function chooseFolder(name) {
    folder = name;
    leaveSearch();
    document.querySelectorAll(".folder").forEach(function (el) {
      el.classList.toggle("current", el.dataset.name === name);
    });
    reloadList();
  }

  // -- the list ---------------------------------------------------------------

  var list = new MessageList($("list"), function (offset, limit, done) {
    if (searching) return;
    call("list_messages", { account: session.account.name, folder: folder,
                            order: "-date", offset: offset, limit: limit }, done);
  }, function (message) { reader.open(message); });

  var firstPainted = false;
  function firstRows(rows) {
    trace("rows", { folder: folder, count: rows.length, total: list.total,
                    subjects: rows.slice(0, 50).map(function (r) { return r.subject; }),
                    dates: rows.slice(0, 50).map(function (r) { return r.date; }) });
    if (firstPainted) return;
    firstPainted = true;
    // The second frame callback runs once the first frame with the rows is out.
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        trace("painted", { rows: list.loadedCount(), loaded: rows.length, at: Date.now() });
        list.warmScrolling();
        // A person starts scrolling a moment after the list shows, not in its first frame.
        if (config.bench === "scroll") setTimeout(benchScroll, 1000);
        if (config.bench === "paint") zenno_cef.shutdown();
      });
    });
  }

  // The count and the first page go out together, so the rows need not wait
  // for the count to come back before they are asked for.
  function reloadList(keepSelection) {
    var selectedId = keepSelection && list.current() ? list.current().id : null;
    var total = null;
    var first = null;
    function both() {
      if (total === null || first === null || searching) return;
      list.reset(total, keepSelection ? selectedId : undefined, first);
      status(total + (total === 1 ? " message" : " messages"));
      if (total) firstRows(first);
    }
    call("count_messages", { account: session.account.name, folder: folder }, function (count) {
      total = count;
      both();
    });
    call("list_messages", { account: session.account.name, folder: folder, order: "-date",
                            offset: 0, limit: list.pageSize }, function (rows) {
      first = rows;
      both();
    });
  }

  // -- search -----------------------------------------------------------------

  function runSearch() {
    var query = $("search").value;
    if (!query.trim()) { leaveSearch(); return; }
    searching = true;
    call("search", { account: session.account.name, query: query, limit: 500 }, function (rows) {
      if (!searching || $("search").value !== query) return;
      list.show(rows);
      status(rows.length + (rows.length === 500 ? "+" : "") + " found");
      trace("search", { query: query, subjects: rows.map(function (r) { return r.subject; }) });
    });
  }

  function leaveSearch() {
    var was = searching;
    searching = false;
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
      if (session.account && news.account === session.account.name)
        form.show(session.account, news.error);
      return;
    }
    if (operation === "watch_ended") {
      status("Watch ended: " + news.error + "; retrying");
      setTimeout(watchInbox, 5000);
      return;
    }
    if (operation !== "new_mail") return;
    trace("new_mail", { folder: news.folder, new: news.new, unseen: news.unseen });
    if (news.folder === folder && !searching) reloadList(true);
    refreshFolders();
    if (news.new && news.messages.length) {
      var newest = news.messages[0];
      zenno_cef.notify(news.new === 1 ? "New mail" : news.new + " new messages",
                       Format.text(newest.from_name) || Format.text(newest.from_addr),
                       Format.text(newest.subject),
                       newest.id, news.account, news.folder);
      trace("notified", { subject: newest.subject });
    }
  }

  function watchInbox() {
    call("watch", { name: session.account.name, folder: "INBOX" },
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
      if (event.target === $("search") || searching) {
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
      case "Enter": if (current) reader.open(current, event.timeStamp); break;
      case "s": if (current) setFlags(current, { flagged: !current.flagged }); break;
      case "u": if (current) setFlags(current, { seen: !current.seen }); break;
      case "/": $("search").focus(); break;
      default: return;
    }
    event.preventDefault();
    trace("key", { key: event.key, selected: list.selected });
  });

  // -- start ----------------------------------------------------------------------------

  function startMain() {
    $("setup").hidden = true;
    $("main").hidden = false;
    $("list").focus();
    trace("main", { account: session.account.name });
    // The list first: the folders' counts are slower and can come after it.
    reloadList();
    refreshFolders();
    if (config.bench) return;  // the store as it is, without the server
    // The stored mail shows without the password; the server needs it, and
    // the Core holds it from here on.
    if (!session.unlock()) {
      form.show(session.account, "The password is not in the keyring.");
      return;
    }
    status("Syncing\u2026");
    call("sync", { name: session.account.name }, function (result) {
      trace("synced", { messages: result.messages, new: result.new });
      reloadList(true);
      refreshFolders(function () { watchInbox(); });
    });
  }

  // The benchmark of scrolling: the list from top to bottom, a step a frame.
  function benchScroll() {
    var view = $("list");
    var gaps = [];
    var work = [];
    var last = null;
    var step = config.scrollStep || 600;
    function frame(now) {
      if (last !== null) {
        gaps.push(now - last);
        work.push(list.work);
      }
      list.work = 0;
      last = now;
      if (view.scrollTop + view.clientHeight >= view.scrollHeight - 1) {
        trace("scrolled", { gaps: gaps, work: work, rows: list.total });
        zenno_cef.shutdown();
        return;
      }
      view.scrollTop += step;
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  }

  var client = session.client = new CoreClient(function () {
    status("The Core has stopped.");
  }, unsolicited);

  function start(stored) {
    // mailto links wait for the window (and its settings) to be ready.
    zenno_cef.addSendEmailListener(function (url) { trace("compose", Compose.show(url)); });
    zenno_cef.composerReady(true);
    if (config.bench) {
      // The page's own work on the Core's answers counts into its frames.
      var deliver = client.deliver;
      client.deliver = function () {
        var started = performance.now();
        deliver.apply(this, arguments);
        list.work += performance.now() - started;
      };
    }
    if (stored) {
      // Set up before: the settings are in the store, the password in the keyring.
      session.account = stored;
      startMain();
      return;
    }
    // First run. An installation may name the account and have its password
    // put into the keyring beforehand; then the window connects at once.
    form.show(config.account);
    var secret = config.account && config.connect &&
                 session.readKeyring(Session.credentialKey(config.account));
    if (secret) form.connect(config.account, secret);
  }

  // Both questions go out together; the window starts once both are answered.
  var answers = 0, stored = null;
  function answered() {
    if (++answers === 2) start(stored);
  }
  client.call("client_settings", {}, function (settings) {
    Object.assign(config, settings);
    answered();
  }, function (error) {
    console.error("Zenno: the settings of this installation were not read: " + error);
    answered();
  });
  client.call("account_get", {}, function (account) {
    stored = account;
    answered();
  }, answered);
})();
