// The mail window: the account form on first run, then folders, the message
// list and the reading pane over the reference Core's store, kept up to date
// by a sync at start and a watch of INBOX.
(function () {
  var config = window.ZennoClientConfig || {};
  var $ = function (id) { return document.getElementById(id); };
  var client;
  var account = null;        // the account's settings, as account_set took them
  var folder = "INBOX";
  var folderCounts = {};
  var searching = false;
  var openedId = null;
  var searchTimer = null;
  var desktop = null;

  // Lines a test or a benchmark reads; quiet unless the installation asks.
  function trace(event, detail) {
    if (config.trace) console.log("window: " + event + " " + JSON.stringify(detail || {}));
  }

  function status(text) { $("status").textContent = text; }

  function call(operation, args, done, fail) {
    client.call(operation, args, done, fail || function (error) {
      status(operation + " failed: " + error);
      trace("error", { operation: operation, error: error });
    });
  }

  function password() { return account ? zenno_cef.getPassword(account.user) : ""; }

  // -- the account ---------------------------------------------------------

  function showSetup(settings, error) {
    $("main").hidden = true;
    $("setup").hidden = false;
    var form = $("account-form");
    if (settings) {
      ["host", "port", "security", "user"].forEach(function (key) {
        if (settings[key] !== undefined) form.elements[key].value = settings[key];
      });
    }
    $("setup-error").textContent = error || "";
    var empty = Array.prototype.filter.call(form.elements, function (el) {
      return el.required && !el.value;
    })[0];
    (empty || form.elements.host).focus();
    trace("setup", { error: error || "", focused: document.activeElement.name || "" });
  }

  function connect(settings, secret) {
    $("setup-submit").disabled = true;
    $("setup-error").textContent = "";
    var wanted = Object.assign({ name: "default", timeout: 20 }, settings);
    function failed(error) {
      $("setup-submit").disabled = false;
      $("account-form").elements.password.value = "";
      showSetup(settings, error);
    }
    call("account_set", wanted, function () {
      call("account_test", { name: wanted.name, password: secret }, function () {
        zenno_cef.setCredentials(wanted.user, secret);
        account = wanted;
        startMain();
      }, failed);
    }, failed);
  }

  // The port follows the security while it is one of the two usual ones.
  $("account-form").elements.security.addEventListener("change", function (event) {
    var port = event.target.form.elements.port;
    if (port.value === "993" || port.value === "143" || !port.value)
      port.value = event.target.value === "tls" ? "993" : "143";
  });

  $("account-form").addEventListener("submit", function (event) {
    event.preventDefault();
    var form = event.target;
    var settings = Object.assign({}, config.account || {}, {
      host: form.elements.host.value.trim(), port: Number(form.elements.port.value),
      security: form.elements.security.value, user: form.elements.user.value.trim() });
    if (config.account && settings.host !== config.account.host) delete settings.ca_file;
    connect(settings, form.elements.password.value);
  });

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
    call("list_folders", { name: account.name }, function (folders) {
      call("unread_counts", { name: account.name }, function (counts) {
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
    call("list_messages", { account: account.name, folder: folder, order: "-date",
                            offset: offset, limit: limit }, function (rows) {
      done(rows);
      if (offset === 0) firstRows(rows);
    });
  }, function (message) { openMessage(message); });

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

  function reloadList(keepSelection) {
    var selectedId = keepSelection && list.current() ? list.current().id : null;
    call("count_messages", { account: account.name, folder: folder }, function (total) {
      list.reset(total, keepSelection ? selectedId : undefined);
      status(total + (total === 1 ? " message" : " messages"));
    });
  }

  // -- search -----------------------------------------------------------------

  function runSearch() {
    var query = $("search").value;
    if (!query.trim()) { leaveSearch(); return; }
    searching = true;
    call("search", { account: account.name, query: query, limit: 500 }, function (rows) {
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

  // -- reading ------------------------------------------------------------------

  function showHeaders(message, full) {
    $("reader-empty").hidden = true;
    $("compose").hidden = true;
    $("reader-message").hidden = false;
    $("r-subject").textContent = message.subject || "(no subject)";
    var from = message.from_name ? message.from_name + " <" + message.from_addr + ">"
                                 : (message.from_addr || "");
    $("r-from").textContent = from;
    $("r-to").textContent = full && full.to_addrs ? full.to_addrs : "";
    $("r-date").textContent = Format.full(message.date);
  }

  function showBody(body, remote) {
    var text = $("body-text");
    var frameHolder = $("body-frame");
    text.textContent = "";
    frameHolder.textContent = "";
    $("remote-bar").hidden = true;
    if (body.type === "text/html") {
      var shown = MailView.frameDocument(body.text, remote);
      var frame = MailView.makeFrame();
      frame.srcdoc = shown.html;
      frameHolder.appendChild(frame);
      $("remote-bar").hidden = remote || !shown.remote;
    } else {
      MailView.fillText(text, body.text || "");
    }
  }

  function showAttachments(message, attachments) {
    var holder = $("attachments");
    holder.textContent = "";
    (attachments || []).forEach(function (part) {
      var item = document.createElement("li");
      var name = document.createElement("span");
      name.className = "name";
      name.textContent = part.filename || "attachment " + part.part;
      var size = document.createElement("span");
      size.className = "size";
      size.textContent = Format.size(Format.decodedSize(part));
      var save = document.createElement("button");
      save.textContent = "Save";
      save.addEventListener("click", function () { saveAttachment(message, part); });
      var open = document.createElement("button");
      open.textContent = "Open";
      open.addEventListener("click", function () { openAttachment(message, part); });
      item.appendChild(name);
      item.appendChild(size);
      item.appendChild(save);
      item.appendChild(open);
      holder.appendChild(item);
    });
  }

  function openMessage(message) {
    openedId = message.id;
    showHeaders(message, null);
    $("body-text").textContent = "Loading\u2026";
    $("body-frame").textContent = "";
    showAttachments(message, message.attachments);
    var id = message.id;
    call("get_body", { id: id, password: password() }, function (body) {
      if (openedId !== id) return;
      call("get_message", { id: id }, function (full) {
        if (openedId !== id) return;
        showHeaders(message, full);
        showAttachments(message, body.attachments);
        var html = (full.structure || []).filter(function (p) {
          return p.type === "text/html" && !p.attachment;
        })[0];
        var done = function (shown) {
          showBody(shown, false);
          $("remote-load").onclick = function () {
            showBody(shown, true);
            trace("remote-loaded", { id: id });
          };
          trace("opened", opened(id, shown));
        };
        if (html && body.type !== "text/html") {
          call("get_body", { id: id, password: password(), part: html.part }, done);
        } else {
          done(body);
        }
      });
      if (!message.seen) setFlags(message, { seen: true });
    }, function (error) {
      $("body-text").textContent = "The message could not be read: " + error;
    });
  }

  // What the reading pane shows, as a test reads it.
  function opened(id, shown) {
    function rect(el) {
      var r = el ? el.getBoundingClientRect() : null;
      return r && r.width ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
    }
    return { id: id, type: shown.type, subject: $("r-subject").textContent,
             from: $("r-from").textContent, text: $("body-text").textContent.slice(0, 2000),
             frame: rect($("body-frame").firstChild),
             remoteButton: $("remote-bar").hidden ? null : rect($("remote-load")),
             attachments: Array.prototype.map.call($("attachments").children, function (item) {
               var buttons = item.querySelectorAll("button");
               return { name: item.querySelector(".name").textContent,
                        size: item.querySelector(".size").textContent,
                        save: rect(buttons[0]), open: rect(buttons[1]) };
             }) };
  }

  function setFlags(message, changes) {
    var args = Object.assign({ id: message.id, password: password() }, changes);
    call("set_flags", args, function (result) {
      list.update(result.id, { seen: result.seen, flagged: result.flagged });
      trace("flags", result);
      refreshFolders();
    });
  }

  function saveAttachment(message, part) {
    desktop = desktop || _zenno.createModule("desktop");
    desktop.saveDialog(function (path) {
      if (!path) return;
      call("save_attachment", { id: message.id, part: part.part, password: password(),
                                path: path }, function (saved) {
        status("Saved " + saved.path);
        trace("saved", saved);
      });
    }, true, part.filename || "attachment", "");
  }

  function openAttachment(message, part) {
    desktop = desktop || _zenno.createModule("desktop");
    call("open_attachment", { id: message.id, part: part.part, password: password() },
         function (written) {
           try {
             desktop.open(written.path);
             trace("attachment-opened", written);
           } catch (e) {
             status(String(e.message || e));
           }
         });
  }

  // -- new mail ---------------------------------------------------------------------

  function unsolicited(operation, reply) {
    if (!reply.ok) return;
    var news = reply.result;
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
                       newest.from_name || newest.from_addr || "", newest.subject || "",
                       newest.id, news.account, news.folder);
      trace("notified", { subject: newest.subject });
    }
  }

  function watchInbox() {
    call("watch", { name: account.name, password: password(), folder: "INBOX" }, function () {
      console.log("Zenno: watching INBOX for new mail");
      trace("watching", {});
    });
  }

  // -- mailto links from the desktop ----------------------------------------------

  function compose(url) {
    var form = $("compose");
    var address = url.replace(/^mailto:/i, "");
    var query = "";
    var at = address.indexOf("?");
    if (at >= 0) { query = address.slice(at + 1); address = address.slice(0, at); }
    var fields = { to: decodeURIComponent(address), subject: "", body: "" };
    query.split("&").forEach(function (pair) {
      var eq = pair.indexOf("=");
      var key = (eq >= 0 ? pair.slice(0, eq) : pair).toLowerCase();
      if (key === "subject" || key === "body") {
        try { fields[key] = decodeURIComponent(pair.slice(eq + 1).replace(/\+/g, " ")); }
        catch (e) { fields[key] = pair.slice(eq + 1); }
      }
    });
    form.elements.to.value = fields.to;
    form.elements.subject.value = fields.subject;
    form.elements.body.value = fields.body;
    $("reader-empty").hidden = true;
    $("reader-message").hidden = true;
    form.hidden = false;
    trace("compose", fields);
  }

  $("compose-close").addEventListener("click", function () {
    $("compose").hidden = true;
    $("reader-empty").hidden = false;
  });

  // A click into a mail's frame takes the focus into it, where the keys would
  // never reach the page: it comes back to the list once the click is over
  // (taken back at once, it would cancel the click on a link).
  window.addEventListener("blur", function () {
    setTimeout(function () {
      if (document.activeElement && document.activeElement.tagName === "IFRAME") $("list").focus();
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
      case "Enter": if (current) openMessage(current); break;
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
    trace("main", { account: account.name });
    refreshFolders();
    reloadList();
    if (config.bench) return;  // the store as it is, without the server
    status("Syncing\u2026");
    call("sync", { name: account.name, password: password() }, function (result) {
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

  client = new CoreClient(function () { status("The Core has stopped."); }, unsolicited);
  if (config.bench) {
    // The page's own work on the Core's answers counts into its frames.
    var deliver = client.deliver;
    client.deliver = function () {
      var started = performance.now();
      deliver.apply(this, arguments);
      list.work += performance.now() - started;
    };
  }
  zenno_cef.addSendEmailListener(compose);
  zenno_cef.composerReady(true);

  client.call("account_get", {}, function (stored) {
    // Set up before: the settings are in the store, the password in the keyring.
    account = stored;
    if (!password() && !config.bench) { showSetup(stored, "The password is not in the keyring."); return; }
    startMain();
  }, function () {
    // First run.
    if (config.account && config.password) {
      showSetup(config.account);
      connect(config.account, config.password);
      config.password = null;
    } else {
      showSetup(config.account);
    }
  });
})();
