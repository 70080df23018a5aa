// The demo: start the Core, import the sample mailbox, list it, parse a FETCH
// transcript, measure a few round trips, print the report and shut down.
(function () {
  var started = Date.now();
  var dataDir = _zenno.getWritableDirectory() + "/demo/data";
  var steps = [];
  var client;

  function next() {
    var step = steps.shift();
    if (step) step();
  }

  function finish(failure) {
    if (failure) console.error("demo failed: " + failure);
    if (client && !client.dropped) client.disconnect();
    Report.title(failure ? "Demo stopped" : "Done");
    Report.line("total time", Report.ms(started));
    if (typeof zenno_cef !== "undefined" && zenno_cef.shutdown) zenno_cef.shutdown();
  }

  function call(operation, args, done) {
    client.call(operation, args, done, function (error) { finish(operation + ": " + error); });
  }

  steps.push(function () {
    Report.title("Zenno demo");
    Report.line("helper version 1.0", _zenno.checkVersion(1, "1.0") ? "yes" : "no");
    Report.line("resident memory", _zenno.getMemoryInfo() + " KiB");
    Report.line("plug-in directory", _zenno.getWritableDirectory());
    var t = Date.now();
    client = new CoreClient(function () { console.log("  (the Core closed its connection)"); });
    call("version", {}, function (v) {
      Report.line("Core version", v.version + " (Python " + v.python + ", -O" + v.optimize + ")");
      Report.line("Core start", Report.ms(t));
      next();
    });
  });

  steps.push(function () {
    var t = Date.now();
    call("import_mbox", { path: dataDir + "/sample.mbox" }, function (r) {
      Report.title("Mailbox import");
      Report.line("messages", r.imported);
      Report.line("size", Math.round(r.bytes / 1024) + " KiB");
      Report.line("parse (in the Core)", Math.round(r.parse_seconds * 1000) + " ms");
      Report.line("store (SQLite)", Math.round(r.store_seconds * 1000) + " ms");
      Report.line("round trip", Report.ms(t));
      next();
    });
  });

  steps.push(function () {
    var t = Date.now();
    call("list_messages", { order: "-date", limit: 12 }, function (rows) {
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
      next();
    });
  });

  steps.push(function () {
    call("count_messages", {}, function (count) {
      Report.line("messages in the store", count);
      next();
    });
  });

  steps.push(function () {
    var t = Date.now();
    var transcript = dataDir + "/fetch.txt";
    call("parse_fetch_file", { path: transcript }, function (r) {
      Report.title("IMAP FETCH transcript");
      Report.line("replies", r.count);
      Report.line("unseen", r.unseen);
      Report.line("flagged", r.flagged);
      Report.line("total RFC822.SIZE", Math.round(r.total_size / 1024) + " KiB");
      Report.line("parse (in the Core)", Math.round(r.parse_seconds * 1000) + " ms");
      Report.line("round trip", Report.ms(t));
      next();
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
