"""Generated mail of every shape the Core's parsers handle, the same for the
same seed: plain and multipart messages, attachments (with encoded and RFC 2231
file names), encoded words in several charsets, raw 8-bit headers, long folded
headers, quoted-printable and Base64 bodies, HTML alternatives and large bodies.
related_mail makes HTML mail that shows its own images through cid: URLs.

mailbox(count) spreads the messages over several folders and gives them flags;
each is a (folder, raw bytes, Maildir flags, unix time) tuple, as
Dovecot.fill takes them.
"""

import base64
import email.header
import email.utils
import quopri
import random
import re
import struct
import zlib

FIRST = ["Ann", "Björn", "Chloé", "Dmitri", "Eva", "François", "Grace", "Hiro", "Ines", "José",
         "Kai", "Lena", "Mårten", "Noor", "Olga", "Priya", "Quentin", "Rosa", "Søren", "Tomás"]
LAST = ["Smith", "Müller", "O'Brien", "Nakamura", "García", "Dubois", "Kowalski", "Ivanova",
        "Andersson", "Rossi", "Doe, Jr.", "Ngô"]
DOMAINS = ["example.org", "example.net", "mail.example.com", "lists.example.org"]
TOPICS = ["Quarterly report", "Lunch on Friday?", "Re: build failure on main", "Café meeting notes",
          "Überprüfung der Rechnung", "Résumé attached", "Встреча в понедельник", "今週の予定",
          "Invoice #%d", "Fwd: photos from the trip", "[announce] release %d.%d", "Déjà vu ✓"]
CHARSETS = ["utf-8", "iso-8859-1", "koi8-r", "iso-2022-jp", "windows-1252"]
WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at "
         "which but have an they you were her she there one all we their can has more will if "
         "café naïve façade über jalapeño smörgåsbord").split()
FOLDERS = [("INBOX", 0.7), ("Archive", 0.15), ("Sent", 0.1), ("Lists/Announce", 0.05)]
START = 1704067200  # 1 January 2024


def person(rng):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    address = "%s.%s@%s" % (first.lower(), last.split(",")[0].lower().replace("'", ""),
                            rng.choice(DOMAINS))
    return "%s %s" % (first, last), address.encode("ascii", "ignore").decode()


def encode_name(rng, name):
    """A display name as mailers write it: plain, quoted, encoded words or raw 8-bit."""
    if name.isascii():
        return '"%s"' % name if ("," in name or "." in name) else name
    if rng.random() < 0.15:
        return name  # raw UTF-8, as some mailers still send
    charset = "utf-8" if rng.random() < 0.7 else "iso-8859-1"
    try:
        email.header.Header(name, charset)
    except UnicodeEncodeError:
        charset = "utf-8"
    return encoded_words(name, charset, plain_words=re.compile(r"[A-Za-z0-9'-]+$"))


def encoded_words(text, charset, maxlinelen=76, plain_words=re.compile(r"[ -~]*$")):
    """The text as encoded words; for some texts, as many mailers write them,
    only up to the last word that needs it, the plain rest after a space
    ("=?utf-8?q?Zo=C3=AB?= Kowalski"): words that plain_words matches. Which
    texts is fixed by the text, so the generator's random numbers stay as
    they were."""
    words = text.split(" ")
    plain = len(words)
    while plain and plain_words.match(words[plain - 1]):
        plain -= 1
    if 0 < plain < len(words) and zlib.crc32(text.encode()) % 2:
        head = email.header.Header(" ".join(words[:plain]), charset).encode(maxlinelen=maxlinelen)
        return head + " " + " ".join(words[plain:])
    return email.header.Header(text, charset).encode(maxlinelen=maxlinelen)


def address_header(rng, count):
    parts = []
    for _ in range(count):
        name, address = person(rng)
        style = rng.random()
        if style < 0.15:
            parts.append("%s (%s)" % (address, name.encode("ascii", "ignore").decode()))
        elif style < 0.25:
            parts.append(address)
        else:
            parts.append("%s <%s>" % (encode_name(rng, name), address))
    return ",\n\t".join(parts) if len(parts) > 2 else ", ".join(parts)


def subject_text(rng):
    topic = rng.choice(TOPICS)
    if "%d" in topic:
        topic = topic % tuple(rng.randint(1, 99) for _ in range(topic.count("%d")))
    if rng.random() < 0.05:
        topic += " — " + " ".join(rng.choice(WORDS) for _ in range(30))  # folds over lines
    return topic


def subject_header(rng, topic):
    if topic.isascii():
        return topic if len(topic) < 70 else email.header.Header(topic).encode(maxlinelen=70)
    if rng.random() < 0.1:
        return topic  # raw 8-bit
    for name in rng.sample(CHARSETS, len(CHARSETS)):
        try:
            topic.encode(name)
        except UnicodeEncodeError:
            continue
        return encoded_words(topic, name, maxlinelen=60)
    return encoded_words(topic, "utf-8", maxlinelen=60)


def body_text(rng, large=False):
    paragraphs = rng.randint(40, 120) if large else rng.randint(1, 5)
    return "\n\n".join(" ".join(rng.choice(WORDS) for _ in range(rng.randint(12, 60))).capitalize()
                       + "." for _ in range(paragraphs)) + "\n"


def encode_text(rng, text, charset="utf-8"):
    """(Content-Transfer-Encoding, encoded body) of a text part."""
    data = text.encode(charset, "replace")
    if rng.random() < 0.5:
        return "base64", base64.encodebytes(data).decode("ascii")
    return "quoted-printable", quopri.encodestring(data).decode("ascii")


def text_part(rng, text, subtype="plain"):
    charset = "utf-8" if rng.random() < 0.85 else "iso-8859-1"
    encoding, body = encode_text(rng, text, charset)
    return ("Content-Type: text/%s; charset=%s\nContent-Transfer-Encoding: %s\n\n%s"
            % (subtype, charset, encoding, body))


def attachment_part(rng, n):
    blob = rng.randbytes(rng.randint(200, 4000))
    name = rng.choice(["report-%d.pdf", "photo-%d.jpg", "données-%d.csv"]) % n
    if name.isascii():
        disposition = 'attachment; filename="%s"' % name
        type_name = name
    elif rng.random() < 0.5:
        type_name = email.header.Header(name, "utf-8").encode()
        disposition = 'attachment; filename="%s"' % type_name
    else:
        type_name = name.encode("ascii", "ignore").decode()
        disposition = "attachment; filename*=utf-8''%s" % "".join(
            c if c.isascii() and c.isalnum() or c in ".-" else
            "".join("%%%02X" % b for b in c.encode()) for c in name)
    return ('Content-Type: application/octet-stream; name="%s"\nContent-Disposition: %s\n'
            "Content-Transfer-Encoding: base64\n\n%s"
            % (type_name, disposition, base64.encodebytes(blob).decode("ascii")))


def multipart(rng, subtype, parts):
    boundary = "=_b_%08x" % rng.getrandbits(32)
    body = "".join("--%s\n%s\n" % (boundary, part) for part in parts) + "--%s--\n" % boundary
    return 'Content-Type: multipart/%s; boundary="%s"\n\n%s' % (subtype, boundary, body)


def message(rng, index, when, subject=None):
    """One message as bytes with LF line ends, as a Maildir holds it."""
    date = email.utils.formatdate(when)
    sender_name, sender = person(rng)
    topic = subject or subject_text(rng)
    headers = []
    for hop in range(rng.randint(1, 3)):
        headers.append("Received: from relay%d.%s (relay%d.%s [192.0.2.%d])\n\tby mx.example.org "
                       "with ESMTPS id %08x\n\tfor <inbox@example.org>; %s"
                       % (hop, rng.choice(DOMAINS), hop, rng.choice(DOMAINS), rng.randint(1, 254),
                          rng.getrandbits(32), date))
    headers += ["From: %s <%s>" % (encode_name(rng, sender_name), sender),
                "To: %s" % address_header(rng, rng.randint(1, 4))]
    if rng.random() < 0.3:
        headers.append("Cc: %s" % address_header(rng, rng.randint(1, 3)))
    headers += ["Subject: %s" % subject_header(rng, topic), "Date: %s" % date,
                "Message-ID: <%d.%08x@%s>" % (index, rng.getrandbits(32), rng.choice(DOMAINS)),
                "MIME-Version: 1.0"]
    shape = rng.random()
    large = rng.random() < 0.02
    text = body_text(rng, large)
    if shape < 0.55:
        content = text_part(rng, text)
    elif shape < 0.75:
        html = "<html><body><p>%s</p></body></html>\n" % text.replace("\n\n", "</p><p>")
        content = multipart(rng, "alternative", [text_part(rng, text), text_part(rng, html, "html")])
    else:
        parts = [text_part(rng, text)]
        parts += [attachment_part(rng, n) for n in range(rng.randint(1, 2))]
        content = multipart(rng, "mixed", parts)
    return ("\n".join(headers) + "\n" + content).encode("utf-8")


def languages_mail(when):
    """Japanese with emoji (and a little Chinese and Korean), for the demo to
    show every script it has a font for."""
    text = ("来週の月曜日に打ち合わせをしましょう。🍣 お昼は寿司にしませんか？\n\n"
            "会议室已经订好了。회의실은 3층입니다. 🎉👍\n")
    return ("From: %s <hiro@example.jp>\nTo: ann@example.org\nSubject: %s\nDate: %s\n"
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: base64\n\n%s"
            % (encoded_words("中村 博", "utf-8"), encoded_words("今週の予定 🎉 お昼ごはん 🍣", "utf-8"),
               email.utils.formatdate(when), base64.encodebytes(text.encode()).decode("ascii"))
            ).encode()


def pick_folder(rng):
    roll = rng.random()
    for name, share in FOLDERS:
        if roll < share:
            return name
        roll -= share
    return FOLDERS[0][0]


def mailbox(count, seed=1, folders=True):
    """count messages over the folders (all in INBOX when folders is False),
    oldest first, about a third unseen and a tenth flagged."""
    rng = random.Random(seed)
    out = []
    for index in range(count):
        when = START + index * 3600 + rng.randint(0, 3000)
        flags = ("S" if rng.random() < 0.65 else "") + ("F" if rng.random() < 0.1 else "")
        out.append((pick_folder(rng) if folders else "INBOX", message(rng, index, when), flags,
                    when))
    return out


def png(width, height, rgb):
    """A PNG image of one colour."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def related_mail(subject, html, images, date="Fri, 06 Mar 2026 09:00:00 +0000"):
    """HTML mail in multipart/related with its images as parts: each image a
    dictionary of `id` (the Content-ID without brackets), `data`, and perhaps
    `type` (image/png), `filename` and `disposition` ("inline")."""
    boundary = "=_related"
    parts = ["Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable"
             "\n\n" + quopri.encodestring(html.encode()).decode("ascii")]
    for image in images:
        filename = image.get("filename")
        disposition = image.get("disposition", "inline")
        parts.append("Content-Type: %s%s\nContent-ID: <%s>\nContent-Disposition: %s%s\n"
                     "Content-Transfer-Encoding: base64\n\n%s"
                     % (image.get("type", "image/png"),
                        '; name="%s"' % filename if filename else "", image["id"], disposition,
                        '; filename="%s"' % filename if filename else "",
                        base64.encodebytes(image["data"]).decode("ascii")))
    body = "".join("--%s\n%s\n" % (boundary, part) for part in parts) + "--%s--\n" % boundary
    return ("From: Ann Lee <ann@example.org>\nSubject: %s\nDate: %s\nMIME-Version: 1.0\n"
            'Content-Type: multipart/related; type="text/html"; boundary="%s"\n\n%s'
            % (subject, date, boundary, body)).encode()


def rfc2231(value):
    """A parameter value in RFC 2231's extended form, UTF-8 and percent-encoded."""
    return "utf-8''" + "".join(chr(b) if b < 0x80 and (chr(b).isalnum() or chr(b) in "-._~")
                               else "%%%02X" % b for b in value.encode("utf-8"))


def mixed_mail(subject, text, files, sender="Ann Lee <ann@example.org>",
               date="Sat, 07 Mar 2026 09:00:00 +0000"):
    """Mail with a text part and files as attachments. `subject` and `sender`
    are written as given (encoded words and all); each file is a (file name,
    bytes) pair, its name sent in RFC 2231's form, so any character can be in
    it."""
    boundary = "=_mixed"
    parts = ["Content-Type: text/plain; charset=utf-8\n\n" + text]
    for filename, data in files:
        parts.append("Content-Type: application/octet-stream\n"
                     "Content-Disposition: attachment; filename*=%s\n"
                     "Content-Transfer-Encoding: base64\n\n%s"
                     % (rfc2231(filename), base64.encodebytes(data).decode("ascii")))
    body = "".join("--%s\n%s\n" % (boundary, part) for part in parts) + "--%s--\n" % boundary
    return ("From: %s\nSubject: %s\nDate: %s\nMIME-Version: 1.0\n"
            'Content-Type: multipart/mixed; boundary="%s"\n\n%s'
            % (sender, subject, date, boundary, body)).encode()
