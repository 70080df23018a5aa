"""The desktop module and the mailto queue in zenno-shell with the real helper:
dialogs answered from the command line, files opened with a recording default
application, and links that wait for the composer."""

import json
import pathlib
import subprocess

import pytest
from recording_apps import install_recorder, recorded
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


def recorded_paths(record, count, settle=0.0):
    """The paths the recorder was given, sorted."""
    return sorted(recorded(record, count, settle=settle))


def test_open_hands_plugin_files_to_their_default_application(tmp_path):
    record = install_recorder(tmp_path, ["text/plain"])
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
    assert recorded_paths(record, 1) == [str(report)]


@pytest.mark.parametrize("answer, opened", [
    ((), ["notes.txt", "report.pdf"]),
    (("--cancel-dialogs",), ["notes.txt", "report.pdf"]),
    (("--confirm-open", "cancel"), ["notes.txt", "report.pdf"]),
    (("--confirm-open", "open"), ["install.sh", "notes.txt", "report.pdf", "setup.desktop", "tool"]),
])
def test_open_asks_before_a_file_that_may_run(tmp_path, answer, opened):
    record = install_recorder(tmp_path, [
        "text/plain", "application/pdf", "application/x-desktop", "application/x-shellscript"])
    docs = plugin_dir(tmp_path) / "docs"
    docs.mkdir(parents=True)
    (docs / "setup.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Invoice\nExec=sh -c 'touch /tmp/owned'\n")
    (docs / "install.sh").write_text("#!/bin/sh\ntouch /tmp/owned\n")
    (docs / "tool").write_text("plain words, but executable\n")
    (docs / "tool").chmod(0o755)
    (docs / "report.pdf").write_bytes(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n")
    (docs / "notes.txt").write_text("quarterly\n")
    # The client's start page: the one page that gets the native objects.
    (tmp_path / "zenno.url").write_text((PAGES / "open_types.html").as_uri() + "\n")

    lines, sent = run_page(tmp_path, "open_types.html", *answer)
    assert lines == [name + " true" for name in
                     ("setup.desktop", "install.sh", "tool", "report.pdf", "notes.txt")]
    # The page's call went on at once; the shell was asked about the three
    # that may run, and nothing else.
    assert sent == [("Zenno.Desktop.ConfirmOpen.Request", [str(docs / name)])
                    for name in ("setup.desktop", "install.sh", "tool")] + [
                        ("Zenno.Shutdown.Request", [])]
    assert recorded_paths(record, len(opened), settle=0.5) == [str(docs / n) for n in opened]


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
