"""Actions taken while the server is down: applied to the store at once, kept
across a restart of the Core, sent once and in order when the server is back,
and dropped with a note when their message is gone from the server."""

from core_connection import Connection
from test_message_actions import call, ids_of, on_server, start, synced


def offline_actions(core, server):
    rows = synced(core, server)
    server.stop()
    first = call(core, "move_messages", ids=ids_of(rows, [10]), folder="Work",
                 password=server.password)
    assert first["pending"] is True
    # The store has it at once: the message shows in its new folder.
    work = core.call("list_messages", {"folder": "Work"})["result"]
    assert "message 10" in {r["subject"] for r in work}
    # Then on to the Trash, which has to be made on the server: order matters.
    second = call(core, "trash_messages", ids=ids_of(rows, [10]), password=server.password)
    assert second["pending"] is True
    call(core, "set_flags", ids=ids_of(rows, [11]), flagged=True, password=server.password)
    call(core, "archive_messages", ids=ids_of(rows, [12]), password=server.password)
    assert [p["action"] for p in core.call("pending_actions", {})["result"]["pending"]] == \
        ["move", "move", "flags", "move"]


def test_offline_actions_survive_a_restart_and_arrive_once_in_order(tmp_path):
    plugin = tmp_path / "plugin"
    plugin.mkdir()
    with start(size=30) as server:
        core = Connection(plugin)
        try:
            offline_actions(core, server)
        finally:
            core.disconnect()
        server.start()
        imap = server.client()
        imap.select("INBOX")
        _, found = imap.uid("SEARCH", None, "HEADER", "Message-ID", "<m12@test>")
        imap.uid("STORE", found[0].decode(), "+FLAGS", "(\\Deleted)")
        imap.expunge()
        imap.logout()

        core = Connection(plugin)
        try:
            call(core, "sync", name="test", password=server.password)
            state = core.call("pending_actions", {})["result"]
            assert state["pending"] == []
            assert [(d["action"], d["messages"]) for d in state["dropped"]] == [("move", 1)]
            note = (b"action_dropped", {"ok": True, "result": state["dropped"][0]})
            assert note in core.unsolicited
            call(core, "sync", name="test", password=server.password)  # nothing sent again
            everywhere = {}
            for folder in ("INBOX", "Work", "Trash", "Archive"):
                for message_id, flags in (on_server(server, folder) or {}).items():
                    everywhere.setdefault(message_id, []).append((folder, flags))
            assert everywhere["<m10@test>"] == [("Trash", set())]
            assert everywhere["<m11@test>"] == [("INBOX", {"\\Flagged"})]
            assert "<m12@test>" not in everywhere
            trash = core.call("list_messages", {"folder": "Trash"})["result"]
            assert [(r["subject"], r["uid"] > 0) for r in trash] == [("message 10", True)]
        finally:
            core.disconnect()


def test_undo_of_a_pending_action_takes_it_back_before_it_is_sent(core):
    with start(size=10) as server:
        rows = synced(core, server)
        server.stop()
        answer = call(core, "archive_messages", ids=ids_of(rows, [3]), password=server.password)
        call(core, "undo", token=answer["undo"])
        assert core.call("pending_actions", {})["result"]["pending"] == []
        inbox = core.call("list_messages", {"folder": "INBOX", "limit": 100})["result"]
        assert "message 3" in {r["subject"] for r in inbox}
        server.start()
        call(core, "sync", name="test", password=server.password)
        assert on_server(server, "Archive") is None
        assert "<m3@test>" in on_server(server, "INBOX")
