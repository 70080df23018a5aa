"""A mail page in zenno-shell with the real helper and the included Core, in a
private desktop session: the password in the keyring, a sync, and new mail
arriving through IDLE as a notification and the launcher badge, recorded by
the session's D-Bus server."""

import json
import os
import pathlib
import signal
import subprocess

from dovecot import append
from zenno_shell import runs_pages, shell_command, shell_env

HERE = pathlib.Path(__file__).resolve().parent
SESSION = HERE.parents[1] / "localenv" / "session.sh"


def run_watch_page(session, server, page):
    env = shell_env({k: v for k, v in os.environ.items()
                     if k not in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZENNO_RESOURCES_DIR")})
    env["ZENNO_SESSION_KEEP"] = str(session)
    lines = []
    with subprocess.Popen([str(SESSION), *shell_command(page, timeout=40)], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          start_new_session=True) as process:
        try:
            for line in process.stdout:
                lines.append(line.rstrip("\n"))
                if line.startswith("watching"):
                    imap = server.client()
                    append(imap, "INBOX", b"From: Ann Example <ann@example.org>\r\n"
                           b"Subject: Lunch on Friday?\r\n\r\nNoon?\r\n")
                    imap.logout()
            process.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            raise
        return process.returncode, lines, process.stderr.read()


@runs_pages
def test_new_mail_through_idle_notifies_and_sets_the_badge(tmp_path, server):
    page = tmp_path / "watch.html"
    account = {"settings": server.account(), "password": server.password}
    page.write_text((HERE / "pages" / "watch.html").read_text().replace(
        "var ACCOUNT = null;", "var ACCOUNT = %s;" % json.dumps(account)))
    session = tmp_path / "session"
    session.mkdir()
    status, lines, errors = run_watch_page(session, server, page)
    assert status == 0, (lines, errors)
    synced = int(lines[0].split()[1])
    assert lines[:2] == ["synced %d" % synced, "watching"], lines
    new_line = next(line for line in lines if line.startswith("new "))
    unseen = int(new_line.split()[3])
    assert new_line == "new 1 unseen %d subject Lunch on Friday?" % unseen
    assert "seen true" in lines

    events = [json.loads(line) for line in (session / "recorder.jsonl").read_text().splitlines()]
    notes = [e for e in events if e.get("call") == "Notify"]
    assert [(n["summary"], n["body"], n["hints"]["folder"]) for n in notes] == [
        ("New mail", "Ann Example\nLunch on Friday?", "INBOX")]
    badges = [e["properties"] for e in events if e.get("signal") == "Update"]
    assert badges == [{"count": unseen, "count-visible": True}]

    # The server has the message seen, as the page asked.
    imap = server.client()
    imap.select("INBOX")
    _, data = imap.uid("SEARCH", None, "UNSEEN")
    assert len(data[0].split()) == unseen - 1
    imap.logout()
    # The password is in the keyring only: no log or output of the run has it.
    keyrings = session / "home" / ".local" / "share" / "keyrings"
    for path in session.rglob("*"):
        if path.is_file() and keyrings not in path.parents:
            assert server.password not in path.read_text(errors="replace"), path
    assert all(server.password not in text for text in lines + [errors])
