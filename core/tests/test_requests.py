"""Requests the registry turns away before any handler runs, each answered
with an error that names the operation or the argument; none of them reaches
a server or the store."""

import json

import pytest

NEEDS = [
    ("get_message", {}, "get_message needs id"),
    ("get_body", {"password": "x"}, "get_body needs id"),
    ("open_message", {"password": "x"}, "open_message needs id"),
    ("set_flags", {"seen": True}, "set_flags needs id or ids"),
    ("save_attachment", {"part": "2", "path": "/tmp/x"}, "save_attachment needs id"),
    ("save_attachment", {"id": 1, "path": "/tmp/x"}, "save_attachment needs part"),
    ("save_attachment", {"id": 1, "part": "2"}, "save_attachment needs path"),
    ("open_attachment", {"id": 1}, "open_attachment needs part"),
    ("watch", {"name": "a"}, "watch needs folder"),
    ("unwatch", {"name": "a"}, "unwatch needs folder"),
    ("search", {"limit": 5}, "search needs query"),
    ("account_set", {"host": "h", "user": "u"}, "account_set needs name"),
    ("account_set", {"name": "a", "user": "u"}, "account_set needs host"),
    ("account_set", {"name": "a", "host": "h"}, "account_set needs user"),
    ("account_unlock", {"password": "x"}, "account_unlock needs name"),
    ("account_unlock", {"name": "a"}, "account_unlock needs password"),
    ("account_unlock", {"name": "a", "password": None}, "account_unlock needs password"),
    ("import_mbox", {}, "import_mbox needs path"),
    ("decode", {"encoding": "base64"}, "decode needs text"),
]

WRONG_TYPES = [
    ("list_messages", {"limit": "20"}, "limit of list_messages must be an integer, not a string"),
    ("list_messages", {"offset": 1.5}, "offset of list_messages must be an integer, not a number"),
    ("list_messages", {"folder": ["INBOX"]}, "folder of list_messages must be a string, not a list"),
    ("get_message", {"id": "3"}, "id of get_message must be an integer, not a string"),
    ("get_message", {"id": True}, "id of get_message must be an integer, not a boolean"),
    ("get_body", {"id": 1, "part": 2}, "part of get_body must be a string, not a number"),
    ("sync", {"folders": "INBOX"}, "folders of sync must be a list of strings, not a string"),
    ("sync", {"folders": ["INBOX", 2]}, "folders of sync must be a list of strings, not a list"),
    ("sync", {"password": 1234}, "password of sync must be a string, not a number"),
    ("set_flags", {"id": 1, "seen": "yes"}, "seen of set_flags must be a boolean, not a string"),
    ("account_set", {"name": "a", "host": "h", "user": "u", "port": "993"},
     "port of account_set must be an integer, not a string"),
    ("account_set", {"name": "a", "host": "h", "user": "u", "timeout": {}},
     "timeout of account_set must be a number, not an object"),
    ("search", {"query": 5}, "query of search must be a string, not a number"),
    ("encode", {"text": "x", "line_length": "76"},
     "line_length of encode must be an integer, not a string"),
]

NOT_OBJECTS = [
    ("echo", "[1, 2]", "the arguments of echo must be a JSON object"),
    ("sync", '"INBOX"', "the arguments of sync must be a JSON object"),
    ("get_message", "null", "the arguments of get_message must be a JSON object"),
    ("get_message", "{id: 1}", "the arguments of get_message are not JSON: "),
    ("nonsense", "{}", "unknown operation: nonsense"),
]


@pytest.mark.parametrize("operation, arguments, error", NEEDS + WRONG_TYPES)
def test_missing_and_mistyped_arguments_are_named(connection, operation, arguments, error):
    assert connection.call(operation, arguments) == {"ok": False, "error": error}


@pytest.mark.parametrize("operation, text, error", NOT_OBJECTS)
def test_arguments_that_are_no_object_and_unknown_operations(connection, operation, text, error):
    connection.send(operation, text, 4)
    name, reply, rid = connection.receive()
    reply = json.loads(reply)
    assert (name, rid, reply["ok"]) == (operation.encode(), 4, False)
    assert reply["error"].startswith(error)


def test_refused_server_requests_answer_at_once_and_in_order(connection):
    # A server operation turned away never starts: its answer comes before
    # the next request's.
    connection.send("sync", json.dumps({"folders": 1}), 1)
    connection.send("echo", "{}", 2)
    assert [connection.receive()[2] for _ in range(2)] == [1, 2]


def test_defaults_come_from_the_registry(connection, tmp_path):
    mbox = tmp_path / "one.mbox"
    mbox.write_bytes(b"From a@b Mon Jan  1 10:00:00 2024\nSubject: one\n\nbody\n")
    # folder left out and null alike: the registry's "INBOX".
    assert connection.call("import_mbox", {"path": str(mbox), "folder": None})["ok"]
    rows = connection.call("list_messages", {"folder": "INBOX", "limit": None})["result"]
    assert [row["subject"] for row in rows] == ["one"]
    assert connection.call("encode", {"text": "hi"})["result"] == {"text": "aGk="}
