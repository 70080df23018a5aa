import json
import os
import stat
import email.generator
import email.message
import email.policy
import io

import pytest

import mailgen
from conftest import CORE_DIR


def make_mbox(path, count):
    """An mbox with encoded subjects, quoted names, Base64, QP and attachments."""
    out = io.BytesIO()
    for i in range(count):
        msg = email.message.EmailMessage(policy=email.policy.SMTP)
        msg["From"] = '"Doe, Jane %d" <jane%d@example.org>' % (i, i)
        msg["To"] = "bob@example.org, Amy <amy@example.org>"
        msg["Subject"] = "Café report %d ✓" % i
        msg["Date"] = "Mon, %d Jan 2024 10:00:00 +0000" % (i % 28 + 1)
        msg["Message-ID"] = "<m%d@example.org>" % i
        msg.set_content("Hello número %d\nFrom the team\n" % i,
                        cte="quoted-printable" if i % 2 else "base64")
        if i % 3 == 0:
            msg.add_attachment(bytes(range(256)) * 4, maintype="application",
                               subtype="octet-stream", filename="data%d.bin" % i)
        out.write(b"From jane@example.org Mon Jan  1 10:00:00 2024\n")
        out.write(msg.as_bytes(policy=email.policy.SMTP.clone(linesep="\n")))
        out.write(b"\n")
    path.write_bytes(out.getvalue())


def test_requests_are_answered_in_order(connection):
    for rid in (1, 2, 3):
        connection.send("ping", "payload-%d" % rid, rid)
    answers = [connection.receive() for _ in range(3)]
    assert answers == [(b"ping", b"payload-%d" % r, r) for r in (1, 2, 3)]


def test_benchmark_operations(connection):
    for rid in range(3):
        connection.send("sink", "", rid)
    assert connection.call("sink_count") == {"ok": True, "result": {"sunk": 3}}
    for rid in range(4):
        connection.send("timed_ping", "t", rid)
        assert connection.receive() == (b"timed_ping", b"t", rid)
    timing = connection.call("timing")["result"]
    assert timing["count"] == 3
    assert 0 < timing["median_us"] <= timing["p99_us"]
    assert connection.call("timing")["result"] == {"count": 0}


def test_version_and_errors(connection):
    version = connection.call("version")
    with open(os.path.join(CORE_DIR, "version.txt")) as handle:
        assert version["result"]["version"] == handle.read().strip()
    assert connection.call("nonsense") == {"ok": False, "error": "unknown operation: nonsense"}
    connection.send("echo", "{not json", 9)
    name, reply, rid = connection.receive()
    assert rid == 9 and json.loads(reply)["ok"] is False
    # The connection keeps serving after failed requests.
    assert connection.call("echo", {"x": [1, 2]})["result"] == {"x": [1, 2]}


def test_disconnect_ends_the_loop(connection):
    connection.call("ping")
    connection.disconnect()
    assert not connection.thread.is_alive()


def test_quit_closes_the_outgoing_queue(connection):
    assert connection.call("quit")["result"] == {"closing": True}
    connection.thread.join(10)
    assert not connection.thread.is_alive()
    assert not connection.from_core.is_open()


@pytest.mark.parametrize("operation,arguments,expected", [
    ("parse_header", {"text": "Subject: hi\r\nX-A: 1\r\nX-A:  2\r\n\r\nbody", "lowercase": True},
     {"subject": ["hi"], "x-a": ["1", "2"]}),
    ("parse_addresses", {"text": 'To: "Doe, John" <jd>, amy (Amy)'}, [["Doe, John", "jd"], ["", "amy"]]),
    ("decode", {"encoding": "quoted-printable", "text": "a=3Db"}, {"length": 3, "text": "a=b"}),
    ("decode", {"encoding": "base64", "text": "aGVsbG8="}, {"length": 5, "text": "hello"}),
    ("encode", {"encoding": "json32", "text": "\u0001\u0002\u0003"}, {"text": "[0x01020300]"}),
    ("parse_fetch", {"text": '* 1 FETCH (UID 7 FLAGS (\\Seen) RFC822.SIZE 12)', "lines": True},
     {"count": 1, "messages": [{"seq": 1, "uid": 7, "flags": ["\\Seen"], "size": 12}]}),
])
def test_accelerated_operations(connection, operation, arguments, expected):
    assert connection.call(operation, arguments) == {"ok": True, "result": expected}


def test_decode_header_joins_encoded_words(connection):
    result = connection.call("decode_header", {"text": "=?UTF-8?Q?caf=C3=A9_au_lait?="})["result"]
    assert result["text"] == "café au lait"
    assert result["words"] == [["café au lait", "utf-8"]]


def test_import_and_list_mailbox(connection, tmp_path):
    mbox = tmp_path / "sample.mbox"
    make_mbox(mbox, 30)
    imported = connection.call("import_mbox", {"path": str(mbox)})["result"]
    assert imported["imported"] == 30
    assert connection.call("count_messages")["result"] == 30
    rows = connection.call("list_messages", {"limit": 5, "order": "date"})["result"]
    assert len(rows) == 5
    first = rows[0]
    assert set(first) >= {"id", "subject", "from_name", "from_addr", "date", "preview"}
    assert first["subject"].startswith("Café report") and first["subject"].endswith("✓")
    assert first["from_name"].startswith("Doe, Jane") and first["from_addr"].startswith("jane")
    assert "Hello número" in first["preview"]
    by_id = {row["id"]: row for row in connection.call("list_messages", {"limit": 100})["result"]}
    with_attachment = [r for r in by_id.values() if r["attachments"]]
    assert len(with_attachment) == 10
    assert with_attachment[0]["attachments"][0]["size"] == 1024
    # The user's mail, readable by the user alone.
    assert stat.S_IMODE(os.stat(tmp_path / "mail.db").st_mode) == 0o600


def test_a_store_of_a_newer_core_is_refused_with_an_answer_that_says_so(connection, tmp_path):
    import apsw
    from zennocore import migrations
    store = apsw.Connection(str(tmp_path / "mail.db"))
    store.execute("CREATE TABLE messages (id INTEGER PRIMARY KEY); PRAGMA user_version = %d"
                  % (migrations.latest() + 1))
    store.close()
    answer = connection.call("list_messages")
    assert not answer["ok"] and "newer" in answer["error"]


def test_import_keeps_raw_utf8_display_names(connection, tmp_path):
    # mimehdr keeps seven bits of every byte; such names are read another way.
    mbox = tmp_path / "raw.mbox"
    mbox.write_bytes("From x\nFrom: Björn Müller <bm@example.org>\nSubject: hi\n\nbody\n"
                     .encode("utf-8"))
    assert connection.call("import_mbox", {"path": str(mbox)})["result"]["imported"] == 1
    row = connection.call("list_messages")["result"][0]
    assert (row["from_name"], row["from_addr"]) == ("Björn Müller", "bm@example.org")


def test_import_stores_encoded_control_characters_as_replacement_characters(connection,
                                                                           tmp_path):
    mbox = tmp_path / "controls.mbox"
    mbox.write_bytes(b"From x\nFrom: =?utf-8?q?Eve=1B[2J?= <eve@example.org>\n"
                     b"Subject: =?utf-8?q?a=01b=09c?= =?utf-8?b?ZMKFZQ==?=\n\nbody\n")
    assert connection.call("import_mbox", {"path": str(mbox)})["result"]["imported"] == 1
    row = connection.call("list_messages")["result"][0]
    assert (row["subject"], row["from_name"]) == ("a\ufffdb cd\ufffde", "Eve\ufffd[2J")


def test_import_of_missing_file_is_an_error(connection, tmp_path):
    reply = connection.call("import_mbox", {"path": str(tmp_path / "absent.mbox")})
    assert reply["ok"] is False and "absent.mbox" in reply["error"]


def test_fetch_transcript_file(connection, tmp_path):
    transcript = tmp_path / "fetch.txt"
    transcript.write_bytes(
        b'* 1 FETCH (UID 7 FLAGS (\\Seen \\Flagged) RFC822.SIZE 100 BODY[] {4}\r\nab)\r\n'
        b'* 2 FETCH (UID 8 FLAGS () RFC822.SIZE 50)\r\n')
    result = connection.call("parse_fetch_file", {"path": str(transcript)})["result"]
    assert {k: result[k] for k in ("count", "unseen", "flagged", "total_size")} == {
        "count": 2, "unseen": 1, "flagged": 1, "total_size": 150}


def test_import_keeps_the_content_id_of_named_parts(connection, tmp_path):
    mbox = tmp_path / "inline.mbox"
    mbox.write_bytes(b"From ann@example.org Fri Mar  6 09:00:00 2026\n" + mailgen.related_mail(
        "Logo", '<img src="cid:logo@x">',
        [{"id": "logo@x", "data": mailgen.png(1, 1, (0, 0, 0)), "filename": "logo.png"}]))
    assert connection.call("import_mbox", {"path": str(mbox)})["result"]["imported"] == 1
    [row] = connection.call("list_messages")["result"]
    assert [(a["filename"], a["id"]) for a in row["attachments"]] == [("logo.png", "logo@x")]
