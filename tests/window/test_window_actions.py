"""Managing mail in the window: a selection made with Shift+Down, archived
with `e` and put back with `z`, moved with the folder picker, and trashed
while the server is down (kept pending, then sent). Screenshots of each go to
build/test-artifacts/window/."""

import pytest

import mailgen
from dovecot import Dovecot
from waiting import wait_for
from window_session import Window, write_config
from xvfb import private_display


def subjects_in(server, folder):
    imap = server.client()
    try:
        status, count = imap.select('"%s"' % folder, readonly=True)
        if status != "OK" or count[0] == b"0":
            return []
        _, data = imap.fetch("1:*", "(BODY.PEEK[HEADER.FIELDS (SUBJECT)])")
        return sorted(" ".join(item[1].decode().split(":", 1)[1].split())
                      for item in data if isinstance(item, tuple))
    finally:
        imap.logout()


@pytest.fixture(scope="module")
def server():
    work = (b"From: w@example.org\r\nSubject: Work plan\r\nDate: Mon, 02 Mar 2026 10:00:00 "
            b"+0000\r\n\r\nplan\r\n")
    with Dovecot() as dovecot:
        dovecot.fill(mailgen.mailbox(20, seed=11, folders=False) +
                     [("Work", work, "", 1772445600)])
        dovecot.start()
        yield dovecot


@pytest.fixture(scope="module")
def window(tmp_path_factory, server):
    with private_display() as display:
        run = Window(tmp_path_factory.mktemp("actions"), display)
        write_config(run.plugin, server.account(name="test"), server.password)
        run.start()
        run.wait("synced", timeout=60)
        run.wait("rows", lambda d: d["total"] == 20)
        yield run
        run.close()


def test_a_selection_is_archived_and_the_undo_bar_puts_it_back(window, server):
    inbox = subjects_in(server, "INBOX")
    window.key("j", "shift+Down", "shift+Down")
    window.wait("key", lambda d: d["key"] == "ArrowDown" and d["selected"] == 2)
    window.screenshot("multi-selection-light")
    window.key("e")
    acted = window.wait("acted", lambda d: d["operation"] == "archive_messages")
    # The rows left the list at once and stay out while the Core moves them.
    assert acted["undo"] and (acted["total"], acted["listed"]) == (17, 0)
    archived = subjects_in(server, "Archive")
    assert len(archived) == 3 and sorted(subjects_in(server, "INBOX") + archived) == inbox
    window.screenshot("undo-bar-light")
    window.key("z")
    window.wait("undone")
    assert subjects_in(server, "INBOX") == inbox and subjects_in(server, "Archive") == []


def test_the_move_picker_filters_as_one_types(window, server):
    window.key("m")
    window.type("wor")
    window.screenshot("move-picker-light")
    window.key("Return")
    window.wait("acted", lambda d: d["operation"] == "move_messages")
    assert len(subjects_in(server, "Work")) == 2


def test_an_action_while_the_server_is_down_waits_and_is_sent_when_it_is_back(window, server):
    before = len(subjects_in(server, "INBOX"))
    server.stop()
    try:
        window.key("Delete")
        assert window.wait("acted", lambda d: d["operation"] == "trash_messages")["pending"]
        window.screenshot("pending-offline-light")
    finally:
        server.start()
    # The Core tries again by itself, with growing pauses.
    assert wait_for(lambda: len(subjects_in(server, "Trash")) == 1 and
                    len(subjects_in(server, "INBOX")) == before - 1, timeout=40)


def test_the_flag_key_takes_every_marked_row(window, server):
    def flagged():
        imap = server.client()
        try:
            imap.select("INBOX", readonly=True)
            return len(imap.search(None, "FLAGGED")[1][0].split())
        finally:
            imap.logout()

    before = flagged()
    window.key("k", "shift+Down", "shift+Down")
    window.key("s")
    assert window.wait("acted", lambda d: d["operation"] == "set_flags")["undo"]
    assert flagged() == before + 3
