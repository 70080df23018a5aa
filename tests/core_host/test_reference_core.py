"""A page and the included reference Core: messages both ways, the end of a
connection and a second connection in the same render process."""

import json


def test_messages_in_order_then_disconnect_then_dropped(home):
    run = home.run(r"""
var core = _zenno.createModule("core");
var events = [];
function onMessage(a, b, n) {
  events.push([a, b, n, typeof a + "/" + typeof b + "/" + typeof n]);
  if (events.length == 3) {
    core.disconnect();
    events.push("disconnect returned");
  }
}
function onDropped() {
  events.push("dropped");
  report("events", events);
  later(200, done);  // a second dropped call would land in this time
}
report("started", core.startup(onMessage, onDropped, "t1", "t2", false, false));
report("sent", [core.sendMessage("ping", "first", 1),
                core.sendMessage("echo", '{"k":[1,"\u00e9"]}', 4294967295),
                core.sendMessage("ping", "", 0)]);
""")
    assert run.one("started") is True
    assert run.one("sent") == [True, True, True]
    events = run.one("events")
    kinds = "string/string/number"
    assert events == [
        ["ping", "first", 1, kinds],
        ["echo", json.dumps({"ok": True, "result": {"k": [1, "\u00e9"]}}, separators=(",", ":")),
         4294967295, kinds],
        ["ping", "", 0, kinds],
        "disconnect returned",
        "dropped",
    ]
    log = home.browser_log()
    # The renderer thread's shutdown steps run in their fixed order; the two
    # threads end in between.
    steps = ["Disconnecting.", "Shutting down connection.", "Write a byte to the signal socket.",
             "Waiting for receive thread to stop.", "Waiting for core thread to stop.",
             "Both threads have stopped, deallocating thread objects and message queues.",
             "Connection shutdown complete."]
    positions = [log.index(step) for step in steps]
    assert positions == sorted(positions)
    for line in ["Python -> UI message queue has closed.", "Closing writesig socket."]:
        assert positions[1] < log.index(line) < positions[5]
    assert log.count("Calling dropped connection callback.") == 1


def test_second_startup_refused_while_connected_then_fresh_connection_after_disconnect(home):
    # The reference Core waits with gevent: the second connection runs it on a
    # new core thread in the interpreter the first one started.
    run = home.run(r"""
var core = _zenno.createModule("core");
var dropped = [];
function start(connection) {
  core.startup(function (op, result, id) {
    report("answer", [connection, op, id, op == "ping" ? result : JSON.parse(result).result.texts]);
    if (connection == 1 && op == "version") {
      report("again", attempt(function () {
        return core.startup(function () {}, function () {}, "x", "y", false, false);
      }));
      core.sendMessage("ping", "still there", 2);
    } else {
      core.disconnect();
    }
  }, function () {
    dropped.push(connection);
    if (connection == 1) start(2); else { report("dropped", dropped); done(); }
  }, "conn" + connection, "", false, false);
  core.sendMessage("version", "{}", 10 + connection);
}
start(1);
""")
    assert run.one("again") == {"error": "Core thread already created, must disconnect before "
                                         "starting a new one with startup() call."}
    assert run.reported("answer") == [
        [1, "version", 11, ["conn1", ""]],
        [1, "ping", 2, "still there"],
        [2, "version", 12, ["conn2", ""]],
    ]
    assert run.one("dropped") == [1, 2]
    log = home.browser_log()
    assert log.count("Core thread starting up.") == 2
    assert log.count("launch_main returned NULL.") == 0
    assert "Traceback" not in (home.debug_log() or "")


def test_core_that_closes_its_queue_drops_once_after_its_last_message(home):
    run = home.run(r"""
var core = _zenno.createModule("core");
var events = [];
core.startup(function (op, result, id) { events.push([op, id]); },
             function () { events.push("dropped"); }, "", "", false, false);
core.sendMessage("ping", "a", 1);
core.sendMessage("ping", "b", 2);
core.sendMessage("quit", "{}", 3);
poll(function () { return events.indexOf("dropped") >= 0; }, 250, function () {
  report("before disconnect", events.slice());
  // Still connected: the object does not notice the Core's end by itself.
  report("startup refused", attempt(function () {
    return core.startup(function () {}, function () {}, "", "", false, false); }).error != null);
  core.disconnect();
  later(200, function () { report("after disconnect", events); done(); });
});
""")
    expected = [["ping", 1], ["ping", 2], ["quit", 3], "dropped"]
    assert run.one("before disconnect") == expected
    assert run.one("startup refused") is True
    assert run.one("after disconnect") == expected


ARGUMENT_ERRORS = [
    ("core.startup()", "Method does not take 0 parameters."),
    ("core.startup(f, f, 'a', 'b', true)", "Method does not take 5 parameters."),
    ("core.startup('f', f, 'a', 'b', true, true)",
     "Type of argument 0 is incorrect - excpected a function reference."),
    ("core.startup(f, 2, 'a', 'b', true, true)",
     "Type of argument 1 is incorrect - excpected a function reference."),
    ("core.startup(f, f, {}, 'b', true, true)",
     "Type of argument 2 is incorrect - expected a string."),
    ("core.startup(f, f, 'a', undefined, true, true)",
     "Type of argument 3 is incorrect - expected a string."),
    ("core.startup(f, f, 'a', 'b', 0, true)", "Type of argument 4 is incorrect - expected an bool."),
    ("core.startup(f, f, 'a', 'b', true, null)",
     "Type of argument 5 is incorrect - expected an bool."),
    ("core.startup(f, f, 'a', 'b', true, true, 'extra')", "Method does not take 7 parameters."),
    ("core.sendMessage('a', 'b', -1)", "Argument 2 is out of range - should be an unsigned integer."),
    ("core.sendMessage('a', 'b', 2.5)", "Type of argument 2 is incorrect - expected an integer."),
    ("core.sendMessage('a', 'b', 1, 2)", "Method does not take 4 parameters."),
    ("core.sendMessage('a', 2, 1)", "Type of argument 1 is incorrect - expected a string."),
]


def test_argument_errors_start_nothing(home):
    calls = ",\n".join("function () { return %s; }" % call for call, _ in ARGUMENT_ERRORS)
    run = home.run(r"""
var core = _zenno.createModule("core");
function f() {}
report("results", [%s].map(function (call) { return attempt(call); }));
// Not connected: sending is refused without an exception, disconnect does nothing.
report("unconnected", [core.sendMessage("a", "b", 1), String(core.disconnect(1, 2))]);
done();
""" % calls)
    assert run.one("results") == [{"error": message} for _, message in ARGUMENT_ERRORS]
    assert run.one("unconnected") == [False, "undefined"]
    log = home.browser_log()
    assert "Core thread starting up." not in log
    assert "Disconnecting." in log and "Shutting down connection." not in log
