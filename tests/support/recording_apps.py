"""A default application of a test's own: a script that appends each path or
URL it is given to a file, installed in a home made by zenno_shell.home_env
(its data/ and config/ folders) as the application for some content types or
URL schemes ("x-scheme-handler/https")."""

import time


def install_recorder(home, types, record_name="opened.txt", field="%f"):
    """Makes the recorder the default application for `types` and returns the
    file it records into. `field` is its desktop entry's argument: %f for a
    file, %u for a URL."""
    record = home / record_name
    script = home / "record.sh"
    script.write_text('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % record)
    script.chmod(0o755)
    applications = home / "data" / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / "zenno-test-recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
        "Exec=%s %s\nMimeType=%s;\n" % (script, field, ";".join(types)))
    (home / "config").mkdir(exist_ok=True)
    (home / "config" / "mimeapps.list").write_text(
        "[Default Applications]\n" +
        "".join("%s=zenno-test-recorder.desktop\n" % t for t in types))
    return record


def recorded(record, count, wait=5.0, settle=0.0):
    """What the recorder was given, in order, once it has `count` lines (it runs
    on its own, a moment after the page may have ended) or `wait` seconds have
    passed, and after `settle` seconds more for any that should not come."""
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        if record.exists() and len(record.read_text().splitlines()) >= count:
            break
        time.sleep(0.05)
    time.sleep(settle)
    return record.read_text().splitlines() if record.exists() else []
