#!/usr/bin/python3
"""Writes the demo's sample mail: an mbox of varied messages and an IMAP FETCH
transcript describing the same mailbox.

    generate_sample.py OUT_DIR [--count N] [--seed S]

The messages carry what real mail carries: folded headers, encoded words in
several charsets, address lists with quoted names and comments, Base64 and
quoted-printable bodies, and attachments. The output is the same for the same
seed.
"""

import argparse
import base64
import email.header
import email.utils
import os
import quopri
import random

FIRST = ["Ann", "Björn", "Chloé", "Dmitri", "Eva", "François", "Grace", "Hiro", "Ines", "José",
         "Kai", "Lena", "Mårten", "Noor", "Olga", "Priya", "Quentin", "Rosa", "Søren", "Tomás"]
LAST = ["Smith", "Müller", "O'Brien", "Nakamura", "García", "Dubois", "Kowalski", "Ivanova",
        "Andersson", "Rossi", "Doe, Jr.", "Ngô"]
DOMAINS = ["example.org", "example.net", "mail.example.com", "lists.example.org"]
TOPICS = ["Quarterly report", "Lunch on Friday?", "Re: build failure on main", "Café meeting notes",
          "Überprüfung der Rechnung", "Résumé attached", "Встреча в понедельник", "今週の予定",
          "Invoice #%d", "Fwd: photos from the trip", "[announce] release %d.%d", "Déjà vu ✓"]
CHARSETS = {"utf-8": "utf-8", "iso-8859-1": "iso-8859-1", "koi8-r": "koi8-r",
            "iso-2022-jp": "iso-2022-jp", "windows-1252": "windows-1252"}
WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at "
         "which but have an they you were her she there one all we their can has more will if "
         "café naïve façade über jalapeño smörgåsbord").split()


def person(rng):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    address = "%s.%s@%s" % (first.lower(), last.split(",")[0].lower().replace("'", ""),
                            rng.choice(DOMAINS))
    address = address.encode("ascii", "ignore").decode()
    return "%s %s" % (first, last), address


def encode_name(rng, name):
    """A display name as a header writes it: plain, quoted, or encoded words."""
    try:
        name.encode("ascii")
        return '"%s"' % name.replace('"', '\\"') if ("," in name or "." in name) else name
    except UnicodeEncodeError:
        charset = "utf-8" if rng.random() < 0.7 else "iso-8859-1"
        try:
            return email.header.Header(name, charset).encode()
        except UnicodeEncodeError:
            return email.header.Header(name, "utf-8").encode()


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
    return ",\r\n\t".join(parts) if len(parts) > 2 else ", ".join(parts)


def subject_header(rng, index):
    topic = rng.choice(TOPICS)
    if "%d" in topic:
        topic = topic % tuple(rng.randint(1, 99) for _ in range(topic.count("%d")))
    try:
        topic.encode("ascii")
        return topic
    except UnicodeEncodeError:
        for name in rng.sample(sorted(CHARSETS), len(CHARSETS)):
            try:
                topic.encode(name)
            except UnicodeEncodeError:
                continue
            return email.header.Header(topic, name).encode(maxlinelen=60)
        return email.header.Header(topic, "utf-8").encode(maxlinelen=60)


def paragraph(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."


def body_text(rng):
    return "\n\n".join(paragraph(rng, rng.randint(12, 60)) for _ in range(rng.randint(1, 5))) + "\n"


def encode_body(rng, text):
    """(Content-Transfer-Encoding, encoded body) of a UTF-8 text part."""
    data = text.encode("utf-8")
    if rng.random() < 0.5:
        return "base64", base64.encodebytes(data).decode("ascii")
    return "quoted-printable", quopri.encodestring(data).decode("ascii")


def received_headers(rng, date):
    lines = []
    for hop in range(rng.randint(1, 3)):
        lines.append("Received: from relay%d.%s (relay%d.%s [192.0.2.%d])\r\n\tby mx.example.org "
                     "with ESMTPS id %08x\r\n\tfor <inbox@example.org>; %s"
                     % (hop, rng.choice(DOMAINS), hop, rng.choice(DOMAINS), rng.randint(1, 254),
                        rng.getrandbits(32), date))
    return lines


def message(rng, index, when):
    date = email.utils.formatdate(when, localtime=False)
    sender_name, sender = person(rng)
    headers = received_headers(rng, date)
    headers += [
        "From: %s <%s>" % (encode_name(rng, sender_name), sender),
        "To: %s" % address_header(rng, rng.randint(1, 4)),
    ]
    if rng.random() < 0.3:
        headers.append("Cc: %s" % address_header(rng, rng.randint(1, 3)))
    headers += [
        "Subject: %s" % subject_header(rng, index),
        "Date: %s" % date,
        "Message-ID: <%d.%08x@%s>" % (index, rng.getrandbits(32), rng.choice(DOMAINS)),
        "MIME-Version: 1.0",
    ]
    encoding, body = encode_body(rng, body_text(rng))
    if rng.random() < 0.3:
        boundary = "=_boundary_%08x" % rng.getrandbits(32)
        headers.append('Content-Type: multipart/mixed; boundary="%s"' % boundary)
        parts = ["--%s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: %s"
                 "\r\n\r\n%s" % (boundary, encoding, body)]
        for n in range(rng.randint(1, 2)):
            blob = bytes(rng.getrandbits(8) for _ in range(rng.randint(200, 4000)))
            name = rng.choice(["report-%d.pdf", "photo-%d.jpg", "données-%d.csv"]) % n
            filename = name if name.isascii() else email.header.Header(name, "utf-8").encode()
            parts.append('--%s\r\nContent-Type: application/octet-stream; name="%s"\r\n'
                         'Content-Disposition: attachment; filename="%s"\r\n'
                         "Content-Transfer-Encoding: base64\r\n\r\n%s"
                         % (boundary, filename, filename, base64.encodebytes(blob).decode("ascii")))
        text = "\r\n".join(headers) + "\r\n\r\n" + "\r\n".join(parts) + "--%s--\r\n" % boundary
    else:
        headers += ["Content-Type: text/plain; charset=utf-8",
                    "Content-Transfer-Encoding: %s" % encoding]
        text = "\r\n".join(headers) + "\r\n\r\n" + body
    raw = text.replace("\r\n", "\n").encode("utf-8")
    # mboxrd quoting: a body line starting with "From " gets one more ">".
    lines = raw.split(b"\n")
    raw = b"\n".join(b">" + line if line.lstrip(b">").startswith(b"From ") else line
                     for line in lines)
    return sender, when, raw


def fetch_line(rng, seq, uid, raw, when):
    flags = " ".join(rng.sample(["\\Seen", "\\Answered", "\\Flagged", "$Forwarded", "Junk"],
                                rng.randint(0, 3)))
    date = email.utils.formatdate(when)
    subject = raw.split(b"\nSubject: ", 1)[1].split(b"\n", 1)[0].decode("ascii", "replace")
    subject = subject.replace("\\", "\\\\").replace('"', '\\"')
    literal = raw.split(b"\n\n", 1)[0][:120]
    return ('* %d FETCH (UID %d FLAGS (%s) RFC822.SIZE %d INTERNALDATE "%s" '
            'ENVELOPE ("%s" "%s" NIL NIL NIL NIL NIL NIL NIL "<%d@example.org>") '
            "BODY[HEADER.FIELDS (FROM SUBJECT)] {%d}"
            % (seq, uid, flags, len(raw), date, date, subject, uid, len(literal))
            ).encode("ascii") + literal + b")\r\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.out_dir, exist_ok=True)
    start = 1704067200  # 1 January 2024
    with open(os.path.join(args.out_dir, "sample.mbox"), "wb") as mbox, \
            open(os.path.join(args.out_dir, "fetch.txt"), "wb") as fetch:
        for index in range(args.count):
            when = start + index * 3600 * 7 + rng.randint(0, 3000)
            sender, when, raw = message(rng, index, when)
            mbox.write(b"From %s %s\n" % (sender.encode(), email.utils.formatdate(when).encode()))
            mbox.write(raw.rstrip(b"\n") + b"\n\n")
            fetch.write(fetch_line(rng, index + 1, 1000 + index, raw, when))


if __name__ == "__main__":
    main()
