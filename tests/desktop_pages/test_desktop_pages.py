"""The desktop module and the mailto queue in zenno-shell with the real helper:
dialogs answered from the command line, files opened with a recording default
application, and links that wait for the composer."""

import json
import pathlib
import subprocess
import time

from zenno_shell import home_env, plugin_dir, shell_command

PAGES = pathlib.Path(__file__).resolve().parent / "pages"


def shell_env(home):
    # No display: a dialog the command line does not answer must not open a
    # window.
    return home_env(home, drop=("DISPLAY", "WAYLAND_DISPLAY"), XDG_CONFIG_HOME=home / "config")


def run_page(home, page, *options):
    """Runs `page` until it shuts the shell down; returns its lines and the
    messages the render process sent."""
    trace = home / "trace.jsonl"
    command = shell_command(PAGES / page, "--trace", trace, *options, timeout=20)
    result = subprocess.run(command, env=shell_env(home), capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, (result.returncode, result.stdout, result.stderr)
    sent = [json.loads(line) for line in trace.read_text().splitlines()]
    return result.stdout.splitlines(), [(m["name"], m["args"]) for m in sent]


def test_dialogs_one_at_a_time_with_each_reply_shape(tmp_path):
    lines, sent = run_page(
        tmp_path, "dialogs.html",
        "--reply", 'Zenno.Dialog.Open.Request=Zenno.Dialog.Open.Reply:'
                   '[true, "/x/one.eml", "/x/two words.eml"]',
        "--reply", "Zenno.Dialog.Open.Request=Zenno.Dialog.Open.Reply",
        "--reply", "Zenno.Dialog.Open.Request=Zenno.Dialog.Open.Reply:[false]",
        "--save-dialog", "/x/out.eml")
    assert lines == [
        "refused Attempt to call Desktop.openDialog while a previous open or save callback "
        "is pending.",
        'opened ["/x/one.eml","/x/two words.eml"]',
        'saved "/x/out.eml"',
        "empty reply null",
        "cancelled null",
    ]
    # The refused request sent nothing; each accepted one its options.
    assert sent == [
        ("Zenno.Dialog.Open.Request", ["Attach a file"]),
        ("Zenno.Dialog.Save.Request", [False, "note.eml", "/tmp"]),
        ("Zenno.Dialog.Open.Request", [""]),
        ("Zenno.Dialog.Open.Request", [""]),
        ("Zenno.Shutdown.Request", []),
    ]


def test_open_hands_plugin_files_to_their_default_application(tmp_path):
    # A default application of the test's own for text files: it records the
    # path it was given.
    record = tmp_path / "opened.txt"
    script = tmp_path / "record.sh"
    script.write_text('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % record)
    script.chmod(0o755)
    applications = tmp_path / "data" / "applications"
    applications.mkdir(parents=True)
    (applications / "zenno-test-recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
        "Exec=%s %%f\nMimeType=text/plain;\n" % script)
    (tmp_path / "config").mkdir()
    (tmp_path / "config" / "mimeapps.list").write_text(
        "[Default Applications]\ntext/plain=zenno-test-recorder.desktop\n")
    report = plugin_dir(tmp_path) / "docs" / "report.txt"
    report.parent.mkdir(parents=True)
    report.write_text("quarterly\n")

    lines, sent = run_page(tmp_path, "open.html")
    not_under = "File path given to Desktop.open is not under the plugin directory."
    assert lines == [
        "report true",
        "outside " + not_under,
        "climbing " + not_under,
        "missing Failed to launch document: %s" % (report.parent / "missing.txt"),
    ]
    assert sent == [("Zenno.Shutdown.Request", [])]
    # The application runs on its own: it may record a moment after the page ends.
    for _ in range(100):
        if record.exists() and record.read_text():
            break
        time.sleep(0.05)
    assert record.read_text() == "%s\n" % report


def test_mailto_links_wait_for_the_composer(tmp_path):
    lines, sent = run_page(
        tmp_path, "mailto.html",
        "--send", 'Zenno.OpenComposerWindow.Request:["mailto:ann@example.org"]',
        "--send", 'Zenno.OpenComposerWindow.Request:["mailto:bob@example.org?subject=Hi"]',
        "--send", 'Zenno.ShowMessage.Request:[1, "go", ""]')
    assert lines == [
        "waiting",
        "ready after go",
        "first mailto:ann@example.org",
        "second mailto:ann@example.org",
        "first mailto:bob@example.org?subject=Hi",
        "second mailto:bob@example.org?subject=Hi",
    ]
    assert sent == [("Zenno.Shutdown.Request", [])]
    log = (plugin_dir(tmp_path) / "zenno-browser.log").read_text()
    assert "composerReady called with parameter false" in log
    assert "openComposerToEmail called with URL = mailto:bob@example.org?subject=Hi" in log
