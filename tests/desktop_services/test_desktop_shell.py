"""Pages in zenno-shell with the real helper, each run in a private desktop
session (localenv/session.sh): the keyring from the page, the desktop requests that the
shell performs, listeners fed from the shell's command line, a dialog answered
from it, and no password in any log or on standard output."""

import json
import os
import pathlib
import signal
import subprocess

import pytest
from zenno_shell import shell_command, shell_env

HERE = pathlib.Path(__file__).resolve().parent
PAGES = HERE / "pages"
SESSION = HERE.parents[1] / "localenv" / "session.sh"
DESKTOP_FILE = os.environ.get("ZENNO_DESKTOP_FILE", "com.zenno.Client.desktop")
PASSWORDS = ("Pw-first-93fz", "Pw-second-71qk")


def in_session(session, command):
    env = shell_env({k: v for k, v in os.environ.items()
                     if k not in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZENNO_RESOURCES_DIR")})
    env["ZENNO_SESSION_KEEP"] = str(session)
    # Its own process group, so that a session that hangs goes away whole.
    with subprocess.Popen([str(SESSION), *command], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, start_new_session=True) as process:
        try:
            out, err = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)


def run_page(session, page, *options):
    trace = session / "trace.jsonl"
    result = in_session(session, shell_command(PAGES / page, "--trace", trace, *options,
                                               timeout=20))
    assert result.returncode == 0, (result.returncode, result.stdout, result.stderr)
    sent = [json.loads(line) for line in trace.read_text().splitlines()]
    return result, sent


def recorded(session):
    log = session / "recorder.jsonl"
    return [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []


def plugin_dir(session):
    return session / "home" / ".local" / "share" / "Orvel" / "Plugin"


@pytest.fixture
def session(tmp_path):
    return tmp_path


def test_page_keyring_round_trip_leaves_no_password_in_logs(session):
    result, sent = run_page(session, "keyring.html")
    assert result.stdout.splitlines() == [
        'before ""', "stored true", "replaced true", 'deleted ""', "kept true"]
    # The keyring works in the render process itself: nothing went to the shell
    # but the shutdown.
    assert [m["name"] for m in sent] == ["Zenno.Shutdown.Request"]

    # The item outlives the run, under service "Zenno" and the account.
    lookup = in_session(session, ["secret-tool", "lookup", "service", "Zenno",
                                  "account", "keep@example.org"])
    assert lookup.stdout == PASSWORDS[0]
    gone = in_session(session, ["secret-tool", "lookup", "service", "Zenno",
                                "account", "ann@example.org"])
    assert gone.stdout == ""

    # The helper logged each call, never a password.
    browser_log = (plugin_dir(session) / "zenno-browser.log").read_text()
    assert browser_log.count("Set credentials.") == 4
    assert browser_log.count("New password specified.") == 3
    texts = [result.stdout, result.stderr]
    keyrings = session / "home" / ".local" / "share" / "keyrings"
    for path in session.rglob("*"):
        if path.is_file() and keyrings not in path.parents:
            texts.append(path.read_text(errors="replace"))
    for password in PASSWORDS:
        assert all(password not in text for text in texts), password


def test_shell_performs_the_desktop_requests(session):
    (session / "home" / ".local" / "share" / "applications").mkdir(parents=True)
    result, sent = run_page(session, "desktop.html")
    assert [(m["name"], m["args"]) for m in sent] == [
        ("Zenno.CreateNotification.Request",
         ["New mail", "Ann Example", "Lunch on Friday?", 42, "uid-7", "INBOX"]),
        ("Zenno.SetBadge.Request", [3]),
        ("Zenno.SetBadge.Request", [0]),
        ("Zenno.FlashIcon.Request", [True]),
        ("Zenno.SetAsDefaultMailClient.Request", []),
        ("Zenno.Shutdown.Request", []),
    ]
    # The shell made the application the mailto handler and printed the status.
    assert "emailResult = 0" in result.stdout.splitlines()
    mimeapps = (session / "home" / ".config" / "mimeapps.list").read_text()
    assert "x-scheme-handler/mailto=" + DESKTOP_FILE in mimeapps
    # The render process printed its line into its own output log.
    render_out = (plugin_dir(session) / "zenno-render-out.log").read_text()
    assert "setAsDefaultEmailClient has been called." in render_out

    events = recorded(session)
    notes = [e for e in events if e.get("call") == "Notify"]
    assert len(notes) == 1
    assert notes[0]["summary"] == "New mail"
    assert notes[0]["body"] == "Ann Example\nLunch on Friday?"
    assert {k: notes[0]["hints"][k] for k in ("guid", "account_uid", "folder")} == {
        "guid": 42, "account_uid": "uid-7", "folder": "INBOX"}
    updates = [(e["app_uri"], e["properties"]) for e in events if e.get("signal") == "Update"]
    uri = "application://" + DESKTOP_FILE
    assert updates == [
        (uri, {"count": 3, "count-visible": True}),
        (uri, {"count": 0, "count-visible": False}),
        (uri, {"urgent": True}),
    ]


def test_listeners_receive_the_browser_messages_and_a_dialog_answer(session):
    result, sent = run_page(
        session, "listeners.html",
        "--send", 'Zenno.ShowMessage.Request:[2, "Title", "Body"]',
        "--send", 'Zenno.OpenComposerWindow.Request:["mailto:bob@example.org"]',
        "--send", "Zenno.NetworkTest.Request:[7]",
        "--send", 'Zenno.OAuthToken.Request:["a", "b", "c", "d"]',
        "--open-dialog", "/tmp/one.eml", "--open-dialog", "/tmp/two words.eml")
    assert result.stdout.splitlines() == [
        "listening",
        "first show 2 Title Body",
        "second show 2 Title Body",
        "first mail mailto:bob@example.org",
        "second mail mailto:bob@example.org",
        "network 7",
        "oauth a,b,c,d",
        'opened ["/tmp/one.eml","/tmp/two words.eml"]',
    ]
    assert [(m["name"], m["args"]) for m in sent] == [
        ("Zenno.OAuthToken.Request", ["Sign in", "https://accounts.example/o"]),
        ("Zenno.Dialog.Open.Request", ["Attach"]),
        ("Zenno.Shutdown.Request", []),
    ]
