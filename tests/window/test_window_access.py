"""The window from the keyboard alone and through a screen reader's eyes: the
accessibility tree read over AT-SPI while keys go in through the X server."""

import collections
import time

import pytest

import atspi_tree
import mailgen
from atspi_tree import document, focused, until
from dovecot import Dovecot
from window_session import Window, write_config

LONG_SUBJECT = "Site survey, the full report"


def long_mail():
    body = "".join("Line %d of the survey: the north wall needs work.\n" % n
                   for n in range(1, 301))
    return ("From: Ann Lee <ann@example.org>\nSubject: %s\n"
            "Date: Fri, 06 Mar 2026 09:00:00 +0000\n\n%s" % (LONG_SUBJECT, body)).encode()


def messages():
    """Generated mail over INBOX, Archive, Sent and Lists/Announce, a third
    of it moved to Projects, whose newest message is a long unread one."""
    out = []
    for index, (folder, raw, flags, when) in enumerate(mailgen.mailbox(90, seed=11)):
        out.append(("Projects" if index % 3 == 0 else folder, raw, flags, when))
    return out + [("Projects", long_mail(), "", 1772787600)]


def unread_by_folder():
    counts = collections.Counter(folder for folder, _, flags, _ in messages() if "S" not in flags)
    return counts


@pytest.fixture(scope="module")
def server():
    with Dovecot() as dovecot:
        dovecot.fill(messages())
        dovecot.start()
        yield dovecot


@pytest.fixture(scope="module")
def window(tmp_path_factory, server, display):
    run = Window(tmp_path_factory.mktemp("access"), display, extra_env=atspi_tree.WINDOW_ENV)
    write_config(run.plugin, server.account(name="test"), server.password)
    run.start()
    atspi_tree.connect(display)
    run.wait("synced", timeout=90)
    run.wait("rows", lambda d: d["folder"] == "INBOX")
    yield run
    run.close()


def tree_items(page):
    tree = page.find("tree")
    return tree, (tree.find_all("tree item") if tree else [])


def test_folders_are_a_tree_with_names_and_unread_counts(window):
    unread = unread_by_folder()

    def ready(page):
        tree, items = tree_items(page)
        return (tree, items) if len(items) >= 6 else None
    tree, items = until(ready, timeout=30)
    assert tree.name == "Folders"
    names = [item.name for item in items]
    assert names[0] == "Inbox, %d unread" % unread["INBOX"]
    assert "Projects, %d unread" % unread["Projects"] in names
    # Lists holds Announce: a parent, expanded, one level above it.
    lists = next(item for item in items if item.name.startswith("Lists"))
    assert {"expandable", "expanded"} <= lists.states()
    announce = lists.find("tree item")
    assert announce is not None and announce.name.startswith("Announce")
    assert announce.attributes().get("level") == "2"
    assert lists.attributes().get("level") == "1"
    assert "selected" in items[0].states()
    window.screenshot("folder-tree-light")


def test_rows_say_their_state_and_place_in_the_whole_list(window, server):
    page = until(lambda page: page if page.find("list box", "Messages") and len(
        page.find("list box", "Messages").find_all("list item")) > 5 else None)
    rows = page.find("list box", "Messages").find_all("list item")
    total = sum(1 for folder, _, _, _ in messages() if folder == "INBOX")
    first = rows[0].attributes()
    assert (first.get("setsize"), first.get("posinset")) == (str(total), "1")
    assert rows[3].attributes().get("posinset") == "4"
    descriptions = [row.description for row in rows]
    assert all(d.split(", ")[0] in ("read", "unread") for d in descriptions), descriptions
    assert any("unread" in d for d in descriptions) and any("read" == d[:4] for d in descriptions)
    assert any("with attachment" in d for d in descriptions)
    # Each row is named by its sender and subject: never an empty option.
    assert all(row.name.count(", ") >= 2 for row in rows)

    # The selection is the list's active descendant: the reader's focus is on it.
    window.key("j", "j")
    window.wait("key", lambda d: d["selected"] == 1)
    selected = until(lambda page: [row for row in page.find("list box", "Messages")
                                   .find_all("list item") if "selected" in row.states()])
    assert [row.attributes()["posinset"] for row in selected] == ["2"]
    assert focused(document()).attributes().get("posinset") == "2"


def test_status_line_is_a_live_region(window):
    window.key("slash")
    window.type("zzzz-nothing")
    window.wait("search", lambda d: d["query"] == "zzzz-nothing")

    def status(page):
        node = next((n for n in page.walk() if n.attributes().get("live") == "polite"), None)
        return node if node and "0 found" in node.text() else None
    assert until(status).role in ("status bar", "section", "notification")
    # It clears after a few seconds.
    until(lambda page: not status(page) or None, timeout=20)
    window.key("Escape")
    window.wait("rows", lambda d: d["folder"] == "INBOX")


def press_until(window, key, reached, limit=12):
    for _ in range(limit):
        window.key(key)
        time.sleep(0.3)
        node = focused(document())
        if node is not None and reached(node):
            return node
    raise AssertionError("%s never reached it; focus on %r" % (key, focused(document()).name))


def test_keyboard_walk_through_folders_list_and_a_long_message(window):
    window.key("Escape")
    press_until(window, "shift+Tab", lambda node: node.role == "tree item")
    node = press_until(window, "Down", lambda node: node.name.startswith("Projects"))
    assert "focused" in node.states()
    window.key("Return")
    rows = window.wait("rows", lambda d: d["folder"] == "Projects")
    assert rows["subjects"][0] == LONG_SUBJECT
    # The focus stayed in the tree; Tab goes on to the list.
    assert focused(document()).name.startswith("Projects")
    press_until(window, "Tab", lambda node: node.role in ("list box", "list item"))

    window.key("Next")
    paged = window.wait("key", lambda d: d["key"] == "PageDown")
    assert paged["selected"] >= 8
    window.key("Home")
    assert window.wait("key", lambda d: d["key"] == "Home")["selected"] == 0
    window.key("End")
    assert window.wait("key", lambda d: d["key"] == "End")["selected"] == rows["total"] - 1
    window.key("Home", "Return")
    window.wait("opened", lambda d: d["subject"] == LONG_SUBJECT)

    # Space reads on a screen at a time; at the end, the next unread message.
    window.key("space")
    assert window.wait("read-on")["atEnd"] is False
    window.screenshot("long-message-scrolled")
    window.key("shift+space")
    assert window.wait("read-on", lambda d: d["direction"] == -1)["atEnd"] is False
    window.drop_events()
    for _ in range(40):
        window.key("space")
        if window.wait("read-on")["atEnd"]:
            break
    else:
        raise AssertionError("the long message never came to its end")
    following = window.wait("opened")
    assert following["subject"] != LONG_SUBJECT

    # Back to Inbox from the tree: the message open in Projects goes.
    press_until(window, "shift+Tab", lambda node: node.role == "tree item")
    window.key("Home", "Return")
    window.wait("rows", lambda d: d["folder"] == "INBOX")
    page = until(lambda page: page if page.find("heading", following["subject"]) is None
                 else None)
    assert focused(page).name.startswith("Inbox")


def test_tree_arrow_keys_collapse_expand_and_climb(window):
    window.key("Escape")
    press_until(window, "shift+Tab", lambda node: node.role == "tree item")
    window.key("Home")
    press_until(window, "Down", lambda node: node.name.startswith("Lists"))

    def lists(page):
        return next(item for item in tree_items(page)[1] if item.name.startswith("Lists"))
    window.key("Left")
    until(lambda page: "expanded" not in lists(page).states() and not any(
        item.name.startswith("Announce") and "showing" in item.states()
        for item in tree_items(page)[1]))
    window.key("Right")
    until(lambda page: "expanded" in lists(page).states())
    window.key("Right")
    assert until(lambda page: focused(page).name.startswith("Announce") or None)
    window.key("Left")
    assert until(lambda page: focused(page).name.startswith("Lists") or None)
    window.key("End")
    assert until(lambda page: focused(page).name.startswith("Sent") or None)


def test_question_mark_lists_the_keys_and_escape_returns_the_focus(window):
    window.key("Escape")
    window.focus()
    before = focused(document())
    window.key("question")
    dialog = until(lambda page: page.find("dialog", "Keyboard shortcuts"))
    window.screenshot("keys-help-light")
    assert any("Print the message" in node.name + node.text() for node in dialog.walk())
    window.key("Escape")
    until(lambda page: page.find("dialog", "Keyboard shortcuts") is None or None)
    after = focused(document())
    assert (after.role, after.name) == (before.role, before.name)


def test_pane_width_and_zoom_survive_a_restart(window, server, display):
    """The separator moves with its arrow keys and says its width; the width
    and the zoom are there again in the next run. (Last: it ends the run.)"""
    window.key("Escape")
    separator = press_until(window, "shift+Tab",
                            lambda node: node.name == "Width of the folder pane")
    assert separator.role == "separator" and separator.value() == 200
    window.key("Right", "Right", "Right")
    assert until(lambda page: page.find("separator", "Width of the folder pane")
                 .value() == 248 or None)
    # The list's separator drags: the list is wider by what it moved.
    page = document()
    before = page.find("separator", "Width of the message list").value()
    x, y, width, height = page.find("separator", "Width of the message list").extents()
    window.focus()
    window._xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2),
                    "mousedown", "1", "mousemove", "--sync", str(x + width // 2 + 30),
                    str(y + height // 2), "mousemove", "--sync", str(x + width // 2 + 60),
                    str(y + height // 2), "mouseup", "1")
    dragged = until(lambda page: page.find("separator", "Width of the message list").value()
                    != before and page.find("separator", "Width of the message list").value())
    assert abs(dragged - before - 60) <= 2
    window.key("ctrl+plus", "ctrl+plus")
    assert window.wait("zoom", lambda d: d["factor"] == 1.2)
    window.screenshot("zoomed-light")
    # The run ends by a signal, which leaves WebKit no time to write the
    # page's storage out: it is given the time a person would take to quit.
    time.sleep(2)
    window.close()

    again = Window(window.root, display, extra_env=atspi_tree.WINDOW_ENV)
    again.start()
    try:
        assert again.wait("layout", timeout=60) == {"zoom": 1.2, "folders": 248,
                                                    "list": dragged}
        again.wait("zoom", lambda d: d["factor"] == 1.2)
    finally:
        again.close()
