// The demo: start the Core, sync the account of the private IMAP server, list
// the newest messages, read one, watch INBOX until new mail arrives through
// IDLE (a notification and the launcher badge), measure a few round trips,
// print the report and shut down.
//
// The account comes from the settings of this run (client_settings, which
// the Core reads from a file no page is served from); its password from the
// keyring, where run_demo.sh put it, for every call that may log in. Neither
// the Core nor any file keeps the password.
import { CoreClient } from "./client/core_client.js";
import { credentialKey } from "./client/session.js";
import { Report } from "./report.js";

const zenno_cef = globalThis.zenno_cef;
const _zenno = globalThis._zenno;

(function () {
  var started = Date.now();
  var account, keyringEntry;
  var steps = [];
  var client, watchStarted, newMail;

  function next() {
    var step = steps.shift();
    if (step) step();
  }

  function finish(failure) {
    if (failure) console.error("demo failed: " + failure);
    if (client && !client.dropped) client.disconnect();
    Report.title(failure ? "Demo stopped" : "Done");
    Report.line("total time", Report.ms(started));
    if (zenno_cef && zenno_cef.shutdown) zenno_cef.shutdown();
  }

  function call(operation, args, done) {
    client.call(operation, args, done, function (error) { finish(operation + ": " + error); });
  }

  function password() { return zenno_cef.getPassword(keyringEntry); }

  function unsolicited(operation, reply) {
    if (operation !== "new_mail" || !reply.ok || !reply.result.new) return;
    var news = reply.result;
    var newest = news.messages[0];
    zenno_cef.notify("New mail", newest.from_name || newest.from_addr, newest.subject,
                     newest.id, news.account, news.folder);
    zenno_cef.updateUnreadCount(news.unseen);
    if (newMail) {
      var done = newMail;
      newMail = null;
      done(news);
    }
  }

  steps.push(function () {
    Report.title("Zenno demo");
    Report.line("helper version 1.0", _zenno.checkVersion(1, "1.0") ? "yes" : "no");
    Report.line("resident memory", _zenno.getMemoryInfo() + " KiB");
    Report.line("plug-in directory", _zenno.getWritableDirectory());
    var t = Date.now();
    client = new CoreClient(function () { console.log("  (the Core closed its connection)"); },
                            unsolicited);
    call("version", {}, function (v) {
      Report.line("Core version", v.version + " (Python " + v.python + ", -O" + v.optimize + ")");
      Report.line("Core start", Report.ms(t));
      next();
    });
  });

  steps.push(function () {
    call("client_settings", {}, function (settings) {
      if (!settings.account) {
        finish("the settings of this run name no account");
        return;
      }
      account = settings.account;
      keyringEntry = credentialKey(account);
      Report.line("password", password() ? "in the keyring" : "missing from the keyring");
      next();
    });
  });

  steps.push(function () {
    call("account_set", account, function () {
      call("account_test", { name: account.name, password: password() }, function () {
        Report.title("Mail server");
        Report.line("server", account.host + ":" + account.port + " (" + account.security + ")");
        Report.line("account", account.user);
        Report.line("login", "ok");
        next();
      });
    });
  });

  steps.push(function () {
    var t = Date.now();
    call("sync", { name: account.name, password: password() }, function (r) {
      Report.title("Sync");
      Report.line("folders", r.folders.length);
      Report.line("messages", r.messages);
      Report.line("new", r.new);
      Report.line("sync (in the Core)", Math.round(r.seconds * 1000) + " ms");
      Report.line("round trip", Report.ms(t));
      next();
    });
  });

  steps.push(function () {
    call("list_folders", { name: account.name }, function (folders) {
      Report.title("Folders");
      Report.table([
        { key: "name", title: "folder", width: 20 },
        { key: "messages", title: "messages", width: 9 },
        { key: "unseen", title: "unseen", width: 7 },
      ], folders);
      next();
    });
  });

  steps.push(function () {
    var t = Date.now();
    call("list_messages", { folder: "INBOX", order: "-date", limit: 12 }, function (rows) {
      Report.title("Newest messages (listed in " + Report.ms(t) + ")");
      Report.table([
        { key: "id", title: "#", width: 4 },
        { key: "date", title: "date", width: 17 },
        { key: "from", title: "from", width: 22 },
        { key: "subject", title: "subject", width: 26 },
      ], rows.map(function (r) {
        return { id: r.id, date: r.date.slice(5, 22), subject: r.subject,
                 from: r.from_name || r.from_addr };
      }));
      var attachments = rows.reduce(function (n, r) { return n + r.attachments.length; }, 0);
      Report.line("attachments on this page", attachments);
      // The newest message with an attachment is the one read below.
      var chosen = rows.filter(function (r) { return r.attachments.length; })[0] || rows[0];
      next.message = chosen;
      next();
    });
  });

  steps.push(function () {
    var message = next.message;
    var t = Date.now();
    call("get_body", { id: message.id, password: password() }, function (body) {
      Report.title("One message, read and decoded");
      Report.line("subject", Report.cut(message.subject, 44));
      Report.line("from", Report.cut(message.from_name + " <" + message.from_addr + ">", 44));
      Report.line("text part", body.part + " (" + body.type + ", " + body.size + " bytes)");
      body.text.split("\n").slice(0, 3).forEach(function (line) {
        console.log("    | " + Report.cut(line, 64));
      });
      body.attachments.forEach(function (a) {
        Report.line("attachment", Report.cut(a.filename, 30) + " (" + a.type + ", " + a.size +
                    " bytes)");
      });
      Report.line("fetched in", Report.ms(t));
      next();
    });
  });

  steps.push(function () {
    var t = Date.now();
    call("sync", { name: account.name, password: password() }, function (r) {
      Report.title("Second sync");
      Report.line("new, changed, removed", r.new + ", " + r.changed + ", " + r.removed);
      Report.line("sync (in the Core)", Math.round(r.seconds * 1000) + " ms");
      Report.line("round trip", Report.ms(t));
      next();
    });
  });

  steps.push(function () {
    newMail = function (news) {
      var newest = news.messages[0];
      Report.title("New mail through IDLE");
      Report.line("arrived after", Report.ms(watchStarted));
      Report.line("from", Report.cut(newest.from_name || newest.from_addr, 44));
      Report.line("subject", Report.cut(newest.subject, 44));
      Report.line("notification", "shown");
      Report.line("launcher badge", news.unseen + " unread");
      call("unwatch", { name: account.name, folder: "INBOX" }, next);
    };
    call("watch", { name: account.name, folder: "INBOX", password: password() }, function () {
      watchStarted = Date.now();
      // run_demo.sh's mail server delivers a message when it reads this line.
      console.log("  watching INBOX");
    });
  });

  steps.push(function () {
    var rounds = 2000, left = rounds, t = Date.now();
    function ping() {
      if (left-- === 0) {
        var total = Date.now() - t;
        Report.title("Page to Core round trips");
        Report.line("pings", rounds);
        Report.line("mean round trip", (total * 1000 / rounds).toFixed(1) + " µs");
        next();
        return;
      }
      client.call("ping", "x", ping);
    }
    ping();
  });

  steps.push(function () { finish(null); });

  try {
    next();
  } catch (e) {
    finish(e.message);
  }
})();
