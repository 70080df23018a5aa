"""A Core installed after the render process's first Core run: the process's
interpreter cannot be set up again, so startup refuses and the shell runs the
page again in a new render process, where the new Core runs entirely."""

import os

# Tells what it is and where its interpreter's home is, then serves.
FACTS_CORE = r'''
import json, os, sys
import testcore

def launch_main(*args):
    core = os.path.dirname(os.path.dirname(os.path.dirname(args[0])))
    with open(os.path.join(core, "version.txt")) as f:
        facts = {"version": f.read().strip(), "home": sys.prefix, "pid": os.getpid()}
    testcore.serve(args, lambda op, text, n: (b"facts", json.dumps(facts), n))
'''

PAGE = r"""
var core = _zenno.createModule("core");
function onFacts(op, text, n) {
  var facts = JSON.parse(text);
  report("facts", facts);
  core.disconnect();
  if (facts.version != "9.9.1") return done();
  log("INSTALL");
  poll(function () { return _zenno.checkVersion(2, "9.9.2"); }, 250, function (installed) {
    report("installed", installed);
    // Refused here; the page is loaded again in a new render process.
    report("started", core.startup(onFacts, function () {}, "", "", false, false));
  });
}
var started = core.startup(onFacts, function () {}, "", "", false, false);
report("started", started);
if (started) core.sendMessage("facts?", "", 1);
"""


def test_a_newly_installed_core_runs_in_a_new_render_process(home):
    new = home.make_core(FACTS_CORE, name="CoreNew", version="9.9.2")
    old = home.make_core(FACTS_CORE, name="CoreOld")

    def install_when_asked(line):
        if line == "INSTALL":
            home.install(new)

    run = home.run(PAGE, timeout=10, on_line=install_when_asked)
    assert run.reported("installed") == [True]
    assert run.reported("started") == [True, True]
    first, second = run.reported("facts")
    assert (first["version"], first["home"]) == ("9.9.1", os.path.join(old, "Python"))
    assert (second["version"], second["home"]) == ("9.9.2", os.path.join(new, "Python"))
    assert first["pid"] != second["pid"]
    assert run.returncode == 0
    log = home.browser_log()
    line = next(entry for entry in log.splitlines() if "asking for a new render process" in entry)
    assert new in line and os.path.join(old, "Python") in line
