"""The sync's rows from fetchparse.message_row are the rows the item-by-item
reading gives, value for value and type for type; replies it does not take
(None) are read item by item."""

import email.header
import json
import random
import re

import gevent
import pytest

import fetchparse
import mailgen
import mimehdr
from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from dovecot import Dovecot
from zennocore import mailsync
from zennocore.imap import ImapClient
from zennocore.mailstore import MailStore
from zennocore.rowfields import ROW_FIELDS

MESSAGES = 600


def typed(row):
    return None if row is None else [(type(value), value) for value in row]


def assert_same(reply):
    """The native row equals the reference row; returns whether it was native."""
    try:
        expected = mailsync.python_row("acct", "INBOX", reply)
    except Exception:  # the reference fails: the native side must leave it alone
        assert fetchparse.message_row(reply, "acct", "INBOX") is None, reply
        return False
    native = fetchparse.message_row(reply, "acct", "INBOX")
    if native is not None:
        assert typed(native) == typed(expected), reply
    assert typed(mailsync.reply_row("acct", "INBOX", reply)) == typed(expected), reply
    return native is not None


def odd_messages():
    """Shapes mailgen does not make, as raw messages."""
    base = ("From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: %s\nDate: %s\n"
            "Message-ID: <%d@x>\n")
    plain = "Content-Type: text/plain\n\nhello\n"
    nested = ('Content-Type: multipart/mixed; boundary="o"\n\n--o\n'
              'Content-Type: multipart/alternative; boundary="i"\n\n--i\n' + plain +
              '--i\nContent-Type: text/html; charset="UTF-8"\n\n<p>x</p>\n--i--\n--o\n'
              'Content-Type: message/rfc822\n\n' + base % ("inner", "Mon, 1 Jan 2024 00:00:00 +0000", 9)
              + plain + '--o\nContent-Type: image/png; name="=?koi8-r?B?8NLJ18XU?=.png"\n'
              'Content-Disposition: inline\nContent-Transfer-Encoding: base64\n\naGk=\n'
              '--o\nContent-Type: application/x-y; name="a\\"b\\\\c\ttab.bin"\n'
              'Content-Disposition: ATTACHMENT\n\nxx\n--o--\n')
    # HTML that shows its logo by cid:, beside a file that has a Content-ID too
    related = ('Content-Type: multipart/mixed; boundary="o"\n\n--o\n'
               'Content-Type: multipart/related; type="text/html"; boundary="r"\n\n--r\n'
               'Content-Type: text/html\n\n<img src="cid:logo@x">\n--r\n'
               'Content-Type: image/png; name="logo.png"\nContent-ID: <logo@x>\n'
               'Content-Disposition: inline; filename="logo.png"\n\nxx\n--r\n'
               'Content-Type: image/gif; name="c.gif"\nContent-ID: <c@x>\n'
               'Content-Disposition: attachment\n\nxx\n--r--\n--o\n'
               'Content-Type: image/png; name="a.png"\nContent-ID: <a@x>\n\nxx\n--o--\n')
    cases = [
        (base % ("plain", "Mon, 01 Jan 2024 05:19:49 -0000", 1)) + plain,
        (base % ("no weekday", "1 Jan 2024 5:19 +0130", 2)) + plain,
        (base % ("epoch", "Thu, 01 Jan 1970 00:00:00 +0000", 3)) + plain,
        (base % ("odd date", "yesterday at noon", 4)) + plain,
        (base % ("comment", "Mon, 01 Jan 2024 05:19:49 +0000 (UTC)", 5)) + plain,
        "From: x@y\nSubject: no date\n\nbody\n",
        "Subject: nobody\n\nbody\n",
        (base % ("=?x-unknown?Q?caf=E9?= =?utf-8?B?w6k=?= =?iso-2022-jp?B?GyRCRnxLXDhsGyhC?=",
                 "Tue, 2 Jan 2024 10:00:00 +0900", 6)) + plain,
        (base % ("nested", "Wed, 3 Jan 2024 10:00:00 -0800", 7)) + nested,
        "From: \"Ünïcode\" <u@x>\nTo: a@x, (comment) b@y,\n\tc@z\nCc: d@w\nCc: \nTo: e@v\n"
        "Subject: =?utf-8?q?caf=C3=A9?=\nDate: Thu, 4 Jan 2024 1:2:3 +0000\n\n" + plain,
        (base % ("related", "Fri, 5 Jan 2024 10:00:00 +0000", 8)) + related,
    ]
    return [c.encode("utf-8") for c in cases]


@pytest.fixture(scope="module")
def replies():
    """Every reply a real server writes for the sync's FETCH over generated mail."""
    mail = mailgen.mailbox(MESSAGES, seed=11, folders=False)
    mail += [("INBOX", raw, flags, mailgen.START + n) for n, (raw, flags) in
             enumerate(zip(odd_messages(), ["", "S", "FS", "", "S", "", "", "S", "", "F", ""]))]
    with Dovecot() as server:
        server.fill(mail)
        server.start()
        imap = server.client()
        imap.select("INBOX")
        imap.store("1:*", "+FLAGS", "(\\Answered $Label1 Junk)")
        imap.logout()

        def fetch():
            client = ImapClient(server.host, server.imaps_port, "tls", server.ca_file).connect()
            client.login(server.user, server.password)
            client.select("INBOX")
            out = []
            client.command(b"UID FETCH 1:* " + mailsync.FETCH_ITEMS, out.append)
            client.logout()
            return [data for data in out if b"FETCH" in data[:40]]

        return gevent.spawn(fetch).get(timeout=60)


def test_every_generated_shape_gives_the_reference_row(replies):
    assert len(replies) == MESSAGES + len(odd_messages())
    native = sum(assert_same(reply) for reply in replies)
    # The usual shapes are built natively (8-bit names with commas are not).
    assert native >= 0.95 * len(replies)


def mangled(rng, reply):
    data = bytearray(reply)
    for _ in range(rng.randint(1, 4)):
        kind = rng.random()
        at = rng.randrange(len(data))
        if kind < 0.3:
            data[at] = rng.choice(b'()"\\{}[] \r\n\x00aZ09+-:,=?*\x80\xff')
        elif kind < 0.5:
            del data[at:at + rng.randint(1, 20)]
        elif kind < 0.7:
            data[at:at] = rng.choice([b"NIL", b"()", b'"x"', b" ", b"{3}abc", b"=?", b'"name"',
                                      b'"attachment"', b"\\Recent ", b"uid 1 "])
        elif kind < 0.85:
            data = data[:at]
        else:
            data[at:at + 8] = bytes(data[at:at + 8]).swapcase()
        if not data:
            data = bytearray(b"* 1 FETCH ()")
    return bytes(data)


def test_the_row_builders_name_the_same_fields():
    assert fetchparse.ROW_FIELDS == ROW_FIELDS


def test_the_attachment_mark_leaves_out_what_the_html_shows(replies, tmp_path):
    reply = next(r for r in replies if b"Subject: related" in r)
    row = fetchparse.message_row(reply, "test", "INBOX")
    assert row is not None
    # Decided as the store reads the row.
    store = MailStore(str(tmp_path / "mail.db"))
    with store.writing() as cursor:
        store.insert_rows(cursor, [row])
    [listed] = store.list_messages()
    message = store.get_message(listed["id"])
    store.close()
    assert listed["attachments"] == message["attachments"]
    attachments, structure = message["attachments"], message["structure"]
    assert [a["filename"] for a in attachments] == ["c.gif", "a.png"]
    assert [(p["filename"], p["embedded"]) for p in structure] == [
        ("", False), ("logo.png", True), ("c.gif", False), ("a.png", False)]


def test_mangled_replies_give_the_reference_row_or_none(replies):
    rng = random.Random(5)
    for _ in range(4000):
        assert_same(mangled(rng, rng.choice(replies)))


SECTION = b' BODY[HEADER.FIELDS (FROM TO CC SUBJECT DATE MESSAGE-ID)] {%d}%s)'
PART = b'("TEXT" "PLAIN" ("CHARSET" "utf-8") NIL NIL "7BIT" 5 1 NIL NIL NIL NIL)'


def reply(header=b"From: a@b\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\n",
          items=b'UID 7 FLAGS (\\Seen) INTERNALDATE "01-Jan-2024 00:00:00 +0000" '
                b'RFC822.SIZE 120', structure=PART):
    return (b"* 1 FETCH (" + items + b" BODYSTRUCTURE " + structure +
            SECTION % (len(header), header))


def part(kind, params=b"NIL", disposition=b"NIL", size=b"10", content_id=b"NIL"):
    type_, subtype = kind.split(b"/")
    extra = b" 1" if type_ == b"TEXT" else b""
    return (b'("%s" "%s" %s %s NIL "BASE64" %s%s NIL %s NIL NIL)'
            % (type_, subtype, params, content_id, size, extra, disposition))


@pytest.mark.parametrize("data, native", [
    (reply(), True),
    # dates: the Date field, then INTERNALDATE when it gives none or 0
    (reply(b"Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"), True),
    (reply(b"Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n", items=b"UID 7"), True),
    (reply(b"Subject: x\r\n", items=b'UID 7 INTERNALDATE " 2-Feb-2000 23:59:59 -1200"'), True),
    (reply(b"Date: 29 Feb 0000 24:61:99 +9999 extra\r\n"), True),
    (reply(b"Date: Mon, 1 Jan 2024 00:00 GMT\r\n"), False),
    (reply(b"Date: Mon, 1 Jan 2024 0:0:0:0 +0000\r\n"), False),
    # flags: \Recent left out, sorted, substrings of \Seen count as the Python test does
    (reply(items=b'UID 7 FLAGS (\\Recent \\Seenish zz \\Flagged \\Answered)'), True),
    (reply(items=b'UID 7 FLAGS ()'), True),
    (reply(items=b'UID 7 FLAGS NIL'), False),
    # item names: lower case, a section in the middle, no BODYSTRUCTURE, no UID
    (reply(items=b'uid 7'), False),
    (b'* 1 FETCH (BODY[HEADER.FIELDS (FROM)] {3}a\r\n UID 7 BODYSTRUCTURE ' + PART + b')', False),
    (b'* 1 FETCH (UID 7 FLAGS (\\Seen))', False),
    (reply(items=b'FLAGS ()'), False),
    (reply(items=b'UID 99999999999999999999'), False),
    # headers: folded, repeated, 8-bit, empty, with a zero byte
    (reply(b"To: a@x,\r\n b@y\r\nTo: c@z\r\nCC: d@w\r\nFROM: =?utf-8?q?Zo=C3=AB?= <z@x>\r\n"), True),
    # 8-bit senders: only "words <address>" is read natively
    (reply(b"From: Zo\xc3\xab  Ann.\tB <z.y@x.example>  \r\n"), True),
    (reply(b"From: <z@x>\r\nTo: Zo\xc3\xab <z@x>\r\n"), True),
    (reply(b"From: Zo\xc3\xab Doe, Jr. <z@x>\r\n"), False),
    (reply(b"From: Zo\xc3\xab (c) <z@x>\r\n"), False),
    (reply(b"From: \"Zo\xc3\xab\" <z@x>\r\n"), False),
    (reply(b"From: Zo\xc3\xab <z@x> b@y\r\n"), False),
    (reply(b"From: Zo\xc3\xab <z..y@x>\r\n"), False),
    (reply(b"From: Zo\xff <z@x>\r\n"), False),
    (reply(b"From: z@x (Zo\xc3\xab)\r\n"), False),
    (reply(b"Subject: caf\xe9 \xc3\xa9\r\nMessage-ID:  <\xff@x> \r\n"), True),
    (reply(b""), True),
    (reply(b"Subject: a\x00b\r\n"), False),
    # encoded words: a codec Python knows, one it does not, a malformed one
    (reply(b"Subject: =?koi8-r?B?8NLJ18XU?= =?x-none?Q?caf=E9?= =?utf-8?B?***?=\r\n"), True),
    # structures: nested multiparts, message/rfc822, names with escapes, RFC 2231
    (reply(structure=b"(" + part(b"TEXT/PLAIN") + b"(" + part(b"IMAGE/PNG", b'("NAME" "=?utf-8?q?caf=C3=A9?=")')
           + part(b"APPLICATION/PDF", disposition=b'("ATTACHMENT" NIL)') + b' "MIXED") "MIXED")'), True),
    (reply(structure=b'(("MESSAGE" "RFC822" NIL NIL NIL "7BIT" 30 NIL ' + PART +
           b' 3 NIL NIL NIL NIL) "MIXED")'), True),
    (reply(structure=part(b"APPLICATION/X", b'("name" "a\\"b\\\\c\x01")', size=b"x")), True),
    (reply(structure=part(b"APPLICATION/X", disposition=b'("attachment" ("FILENAME*" "utf-8\'\'a%C3%A9%zz%4"))')),
     True),
    (reply(structure=part(b"APPLICATION/X", b'("name*" "iso-8859-1\'fr\'caf%E9" "name" "x")')), True),
    (reply(structure=part(b"APPLICATION/X", b'("name*" "\'\'%C3" "filename*" "")')), True),
    (reply(structure=part(b"APPLICATION/X", b'("name*" "x-none\'\'caf%E9")')), False),
    (reply(structure=part(b"APPLICATION/\xc3\xa9", b'("name" "x")')), False),
    # Content-IDs and dispositions of inline parts
    # (a structure is kept only with a named part)
    (reply(structure=b"(" + part(b"TEXT/HTML") + part(b"IMAGE/PNG", b'("name" "logo.png")',
                                                      content_id=b'"<logo@x>"',
                                                      disposition=b'("INLINE" NIL)')
           + part(b"IMAGE/GIF", content_id=b'"bare@x"') + part(b"IMAGE/GIF", content_id=b'"<>"')
           + part(b"IMAGE/GIF", content_id=b'"<a\\"b>"', disposition=b'(NIL NIL)')
           + b' "RELATED")'), True),
    (reply(structure=part(b"IMAGE/PNG", b'("name" "x")', content_id=b'"<caf\xc3\xa9@x>"')), False),
    (reply(structure=part(b"IMAGE/PNG", b'("name" "x")', disposition=b'("inl\xc3\xafne" NIL)')),
     False),
    (reply(structure=b'NIL'), True),
    (reply(structure=b'(("TEXT" "PLAIN") "MIXED" ("name" "x"))'), True),
])
def test_reply_shapes(data, native):
    assert assert_same(data) is native


def test_deep_structures_are_left_to_the_reference():
    deep = b"(" * 80 + PART + b' "MIXED")' * 80
    assert fetchparse.message_row(reply(structure=deep), "a", "f") is None
    assert_same(reply(structure=b"(" * 20 + PART + b' "MIXED")' * 20))


def test_account_and_folder_are_passed_through():
    account, folder = object(), "Lists/Announce"
    row = fetchparse.message_row(reply(), account, folder)
    assert row[0] is account and row[1] is folder
    with pytest.raises(TypeError):
        fetchparse.message_row("text", account, folder)


# Display text: subjects and names as mail readers show them.

def shown(raw):
    """The standard library's reading of a header value (unfolded by mimehdr)."""
    return str(email.header.make_header(email.header.decode_header(raw.decode("ascii"))))


def test_subjects_and_names_read_as_the_standard_library_shows_them(replies):
    compared = mixed = 0
    for data in replies:
        row = dict(zip(ROW_FIELDS, mailsync.reply_row("acct", "INBOX", data)))
        block = data[data.index(b"}", data.index(b"BODY[HEADER.FIELDS")) + 1:]
        headers = mimehdr.parse_header(block, True)
        subject = headers.get(b"subject", [b""])[0].strip()
        sender = headers.get(b"from", [b""])[0]
        # mimehdr reads addresses of 7-bit values only; the others are read otherwise.
        found = mimehdr.parse_addresses(b"From: " + sender) if sender.isascii() else []
        for raw, text in ((subject, row["subject"]), (found[0][0] if found else b"",
                                                      row["from_name"])):
            if raw and raw.isascii() and b"x-unknown" not in raw and b"x-none" not in raw:
                assert text == shown(raw), data
                compared += 1
                mixed += bool(re.search(rb"\?=[ \t]+[^ \t=]", raw))
    # Names and subjects with a plain run after an encoded word among them.
    assert compared > len(replies) and mixed > 20


@pytest.mark.parametrize("raw, text, as_stdlib", [
    (b"=?utf-8?q?caf=C3=A9?= bar", "café bar", True),
    (b"=?utf-8?q?caf=C3=A9?=\tbar", "café\tbar", True),
    (b"=?utf-8?q?Zo=C3=AB?=  two spaces", "Zoë  two spaces", True),
    (b"plain =?utf-8?q?caf=C3=A9?= and =?utf-8?q?th=C3=A9?= too", "plain café and thé too", True),
    # white space between encoded words is no text
    (b"=?utf-8?q?a?= =?utf-8?q?b?=", "ab", True),
    (b"=?utf-8?q?a?=   =?utf-8?q?b?=", "ab", True),
    (b"=?utf-8?b?w6k=?= =?iso-8859-1?q?=E9?= x", "éé x", True),
    (b"Re: =?iso-8859-1?b?SGVsbG8=?= =?iso-8859-1?b?IFdvcmxk?= end", "Re: Hello World end", True),
    (b"=?utf-8?q??= tail", " tail", True),
    # no white space written, none shown (the standard library adds one)
    (b"=?utf-8?q?a?=b", "ab", False),
    (b"abc =?utf-8", "abc ", False),  # a word cut off before its text is dropped
    (b"=?utf-8?q?a?= =?utf-8", "a", False),  # with the space before it
    (b"=?utf-8?q?a?= =?utf-8?q??=  =?utf-8?q?b?=", "ab", False),
])
def test_display_text_of_encoded_words(raw, text, as_stdlib):
    from zennocore.headers import decode_words
    assert decode_words(raw) == text
    if as_stdlib:
        assert shown(raw) == text
    # The row builders, native and reference: subject and display name.
    for field, header in (("subject", b"Subject: " + raw), ("from_name", b"From: " + raw + b" <z@x>")):
        data = reply(header + b"\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\n")
        assert assert_same(data)
        assert dict(zip(ROW_FIELDS, mailsync.reply_row("acct", "INBOX", data)))[field] == text
