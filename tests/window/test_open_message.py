"""open_message: what the reading pane shows of a message, in one answer."""

import base64

import pytest

import mailgen
from dovecot import append
from zennocore import open_message

LOGO = mailgen.png(4, 3, (200, 20, 120))
BACKGROUND = mailgen.png(300, 200, (20, 200, 120))
CHART = mailgen.png(8, 8, (20, 20, 220))

HTML = ('<style>p { background: url("cid:bg%40x") }</style><p><img src="cid:logo@x">'
        '<img src=" CID:logo@x "><img src="cid:nowhere@x"><img src="cid:doc@x"></p>')


def ok(reply):
    assert reply["ok"], reply
    return reply["result"]


def arrived(connection, server, mail, subject):
    imap = server.client()
    append(imap, "INBOX", mail)
    imap.logout()
    ok(connection.call("sync", {"name": "test", "password": server.password}))
    rows = ok(connection.call("search", {"query": subject}))
    return next(r for r in rows if r["subject"] == subject)["id"]


@pytest.fixture
def html_mail(synced, server):
    """HTML whose images are parts of its own: a logo named twice, a
    background in its style sheet, a chart sent as an attachment and named
    nowhere, and a document named like an image."""
    return arrived(synced, server, mailgen.related_mail("Two images", HTML, [
        {"id": "logo@x", "data": LOGO},
        {"id": "bg@x", "data": BACKGROUND},
        {"id": "chart@x", "data": CHART, "filename": "chart.png", "disposition": "attachment"},
        {"id": "doc@x", "data": b"%PDF-1.4", "type": "application/pdf", "filename": "a.pdf"},
    ]), "Two images")


def data_url(data):
    return "data:image/png;base64," + base64.b64encode(data).decode()


def test_html_mail_comes_with_the_images_it_shows(synced, server, html_mail):
    opened = ok(synced.request("open_message", {"id": html_mail, "password": server.password}))
    assert opened["headers"] == {"subject": "Two images", "from_name": "Ann Lee",
                                 "from_addr": "ann@example.org", "to": "", "cc": "",
                                 "date": opened["headers"]["date"]}
    assert [p["part"] for p in opened["structure"]] == ["1", "2", "3", "4", "5"]
    assert opened["body"]["type"] == "text/html" and 'src="cid:logo@x"' in opened["body"]["text"]
    assert opened["images"] == {"logo@x": data_url(LOGO), "bg@x": data_url(BACKGROUND)}
    assert sorted(opened["inline"]) == ["2", "3"]
    assert [a["safe_name"] for a in opened["attachments"]] == ["chart.png", "a.pdf"]


@pytest.mark.parametrize("image_limit, images_limit, shown", [
    (len(LOGO) + 8, 10 ** 6, ["logo@x"]),                  # the background is too large
    (10 ** 6, len(BACKGROUND) + 8, ["bg@x"]),              # the first named fits the budget
    (10 ** 6, len(BACKGROUND) + len(LOGO) + 16, ["bg@x", "logo@x"]),
])
def test_images_past_the_limits_stay_out(synced, server, html_mail, monkeypatch,
                                         image_limit, images_limit, shown):
    monkeypatch.setattr(open_message, "IMAGE_LIMIT", image_limit)
    monkeypatch.setattr(open_message, "IMAGES_LIMIT", images_limit)
    opened = ok(synced.request("open_message", {"id": html_mail, "password": server.password}))
    assert sorted(opened["images"]) == sorted(shown)


def test_alternative_mail_shows_its_html_and_plain_mail_its_text(synced, server):
    alternative = arrived(synced, server, (
        "From: bo@example.org\nTo: Ann <ann@example.org>, cy@example.org\nSubject: Both kinds\n"
        "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=b\n\n"
        "--b\nContent-Type: text/plain\n\nplain words\n"
        "--b\nContent-Type: text/html\n\n<p>html words</p>\n--b--\n").encode(), "Both kinds")
    opened = ok(synced.request("open_message", {"id": alternative,
                                                "password": server.password}))
    assert (opened["body"]["part"], opened["body"]["text"].strip()) == ("2", "<p>html words</p>")
    assert opened["headers"]["to"] == "ann@example.org, cy@example.org"

    rows = ok(synced.call("search", {"query": "Quarterly numbers"}))
    opened = ok(synced.request("open_message", {"id": rows[0]["id"],
                                                "password": server.password}))
    assert (opened["body"]["type"], opened["body"]["text"]) == ("text/plain", "See attached.")
    assert (opened["images"], opened["inline"]) == ({}, [])
    assert [a["part"] for a in opened["attachments"]] == ["2"]
