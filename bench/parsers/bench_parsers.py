#!/usr/bin/python3
"""Times mimehdr and fetchparse against their pure-Python counterparts in one run.

Usage: /usr/bin/python3 bench/parsers/bench_parsers.py [--build DIR] [--seconds S]

Each line shows the native figure, the anchor measured in the same run, their
ratio and the goal. DIR is the build tree (default: $ZENNO_BUILD_DIR, else
build/ beside this checkout); its python/ folder holds the modules.
"""
import argparse
import email.header
import email.utils
import os
import pathlib
import sys
import time
import timeit
from email.parser import BytesHeaderParser
from email.policy import compat32

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "common"))
import bench_report  # noqa: E402

HEADER_BLOCK = (
    b"Return-Path: <ann.lee@example.org>\r\n"
    b"Received: from mail-out.example.org (mail-out.example.org [192.0.2.17])\r\n"
    b"\tby mx.example.net (Postfix) with ESMTPS id 4F2B83A0C1\r\n"
    b"\tfor <bob@example.net>; Mon, 15 Jan 2024 09:12:44 +0000 (UTC)\r\n"
    b"Received: from [10.1.2.3] (unknown [198.51.100.4])\r\n"
    b"\tby mail-out.example.org (Postfix) with ESMTPSA id 9C1D2E\r\n"
    b"\tfor <bob@example.net>; Mon, 15 Jan 2024 10:12:40 +0100 (CET)\r\n"
    b"DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.org; s=m1;\r\n"
    b"\th=from:to:subject:date:message-id; bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\r\n"
    b"\tb=dGhpcyBpcyBub3QgYSByZWFsIHNpZ25hdHVyZSBidXQgaXQgbG9va3MgbGlrZSBvbmU=\r\n"
    b"From: =?UTF-8?Q?Ann_L=C3=A9e?= <ann.lee@example.org>\r\n"
    b"To: Bob Smith <bob@example.net>, \"Doe, Jane\" <jane@example.net>\r\n"
    b"Cc: team@example.net\r\n"
    b"Subject: =?UTF-8?B?UmU6IFF1YXJ0ZXJseSByZXBvcnQg4oCTIGRyYWZ0?=\r\n"
    b" =?UTF-8?Q?_v2_=E2=9C=93?=\r\n"
    b"Date: Mon, 15 Jan 2024 10:12:40 +0100\r\n"
    b"Message-ID: <20240115091240.9C1D2E@mail-out.example.org>\r\n"
    b"In-Reply-To: <20240112160502.1A2B3C@mx.example.net>\r\n"
    b"MIME-Version: 1.0\r\n"
    b"Content-Type: multipart/alternative; boundary=\"b1_5f3c2a1e\"\r\n"
    b"X-Mailer: Example Mail 4.2\r\n"
    b"\r\n"
)

ADDRESS_VALUE = (
    '"Doe, Jane" <jane.doe@example.net>, Bob Smith <bob@example.net>, carol@example.org, '
    '<dave+lists@example.com>, Erin O\'Neil <erin@mail.example.co.uk>'
)

SUBJECT_VALUE = (
    "Re: =?UTF-8?B?UXVhcnRlcmx5IHJlcG9ydCDigJMgZHJhZnQ=?= =?UTF-8?Q?_v2_=E2=9C=93?= "
    "for =?ISO-8859-1?Q?J=F6rg?= and team"
)


def fetch_reply(count=100):
    """A FETCH reply for `count` messages: flags, size, envelope and a literal."""
    parts = []
    for i in range(1, count + 1):
        header = (b"From: Ann <ann@example.org>\r\nSubject: Report %d\r\n"
                  b"Message-ID: <m%d@example.org>\r\n\r\n" % (i, i))
        parts.append(
            b"* %d FETCH (UID %d FLAGS (\\Seen $Forwarded) INTERNALDATE \"15-Jan-2024 10:12:40 +0100\" "
            b"RFC822.SIZE %d ENVELOPE (\"Mon, 15 Jan 2024 10:12:40 +0100\" \"Report %d\" "
            b"((\"Ann Lee\" NIL \"ann\" \"example.org\")) ((\"Ann Lee\" NIL \"ann\" \"example.org\")) "
            b"((\"Ann Lee\" NIL \"ann\" \"example.org\")) ((\"Bob\" NIL \"bob\" \"example.net\") "
            b"(NIL NIL \"team\" \"example.net\")) NIL NIL \"<p%d@example.net>\" \"<m%d@example.org>\") "
            b"BODY[HEADER.FIELDS (FROM SUBJECT MESSAGE-ID)] {%d}\r\n%s)\r\n"
            % (i, 1000 + i, 4000 + i, i, i, i, len(header), header))
    return b"".join(parts)


class PyParenParser:
    """The same grammar as fetchparse, parsed by straightforward recursive descent."""

    WHITE = frozenset(b" \t\n\v\f\r")
    ATOM_END = WHITE | frozenset(b'()"{')

    def parse(self, data, context):
        self.data = data
        self.pos = 0
        self.stop = False
        items, _ = self.parse_list()
        return items

    def parse_list(self):
        """Returns (items, ended): ended is False when malformed input ended the list."""
        data, items = self.data, []
        while self.pos < len(data) and not self.stop:
            c = data[self.pos]
            if c in self.WHITE:
                self.pos += 1
            elif c == 0x28:  # (
                self.pos += 1
                nested, _ = self.parse_list()
                items.append(nested)
            elif c == 0x29:  # )
                self.pos += 1
                return items, True
            elif c == 0x22:  # "
                text = self.quoted()
                if text is None:
                    self.stop = True
                else:
                    items.append(text)
            elif c == 0x7B or (c == 0x7E and data[self.pos + 1:self.pos + 2] == b"{"):
                if c == 0x7E:
                    self.pos += 1
                literal = self.literal()
                if literal is None:
                    return items, False
                items.append(literal)
            elif c == 0x7E:
                self.pos += 1
                return items, False
            elif c == 0:
                self.stop = True
            else:
                start = self.pos
                while self.pos < len(data) and data[self.pos] not in self.ATOM_END:
                    self.pos += 1
                items.append(data[start:self.pos])
        return items, True

    def quoted(self):
        data, out, p = self.data, bytearray(), self.pos + 1
        while p < len(data) and data[p] != 0:
            c = data[p]
            if c == 0x22:
                self.pos = p + 1
                return bytes(out)
            if c == 0x5C:
                p += 1
                if p >= len(data) or data[p] == 0:
                    return None
            out.append(data[p])
            p += 1
        return None

    def literal(self):
        data, p = self.data, self.pos + 1
        start = p
        while p < len(data) and 0x30 <= data[p] <= 0x39:
            p += 1
        count = int(data[start:p]) if p > start else 0
        if p >= len(data) or data[p] != 0x7D:
            self.pos = p + 1
            return None
        p += 1
        if count > len(data) - p:
            self.pos = p
            return None
        self.pos = p + count
        return data[p:self.pos]


def round_size(func):
    """Calls per timing round: enough for about 5 ms."""
    number = 1
    while timeit.timeit(func, number=number) < 0.005:
        number *= 2
    return number


def best_times(native, anchor, seconds):
    """Best time of one call of each, in microseconds. Rounds of the two
    alternate, so both meet the same load on a shared machine, and the fastest
    round of each counts: neighbours only ever slow a round down."""
    timers = [(timeit.Timer(f), round_size(f)) for f in (native, anchor)]
    best = [float("inf"), float("inf")]
    deadline = time.perf_counter() + seconds
    rounds = 0
    while rounds < 10 or time.perf_counter() < deadline:
        for i, (timer, number) in enumerate(timers):
            best[i] = min(best[i], timer.timeit(number) / number * 1e6)
        rounds += 1
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    default_build = os.environ.get("ZENNO_BUILD_DIR") or str(pathlib.Path(__file__).resolve().parents[2] / "build")
    parser.add_argument("--build", default=default_build)
    parser.add_argument("--seconds", type=float, default=0.3 if bench_report.quick() else 2.0,
                        help="timing budget per function")
    args = parser.parse_args()
    sys.path.insert(0, str(pathlib.Path(args.build) / "python"))
    import fetchparse
    import mimehdr

    header_parser = BytesHeaderParser(policy=compat32)
    address_line = ("To: " + ADDRESS_VALUE).encode()
    subject = SUBJECT_VALUE.encode()
    reply = fetch_reply()
    native_paren = fetchparse.ParenReplyParser()
    python_paren = PyParenParser()
    assert native_paren.parse(reply, None) == python_paren.parse(reply, None)
    headers = mimehdr.parse_header(HEADER_BLOCK)
    assert sum(map(len, headers.values())) == len(header_parser.parsebytes(HEADER_BLOCK).items()) == 14
    assert len(mimehdr.parse_addresses(address_line)) == len(email.utils.getaddresses([ADDRESS_VALUE])) == 5

    cases = [
        ("parse_header, %d-byte block" % len(HEADER_BLOCK),
         lambda: mimehdr.parse_header(HEADER_BLOCK),
         "BytesHeaderParser(compat32)", lambda: header_parser.parsebytes(HEADER_BLOCK), 25),
        ("parse_addresses, 5 addresses",
         lambda: mimehdr.parse_addresses(address_line),
         "email.utils.getaddresses", lambda: email.utils.getaddresses([ADDRESS_VALUE]), 25),
        ("decode_header, 3 encoded words",
         lambda: mimehdr.decode_header(subject),
         "email.header.decode_header", lambda: email.header.decode_header(SUBJECT_VALUE), 10),
        ("fetchparse, 100-message FETCH reply (%d KB)" % (len(reply) // 1024),
         lambda: native_paren.parse(reply, None),
         "recursive descent in Python", lambda: python_paren.parse(reply, None), 30),
    ]
    missed = 0
    for name, native, anchor_name, anchor, goal in cases:
        ours, theirs = best_times(native, anchor, args.seconds)
        ratio = theirs / ours
        verdict = "met" if ratio >= goal else "MISSED"
        missed += ratio < goal
        print("%-44s %9.2f us | %-28s %9.2f us | ratio %6.1fx | goal >= %dx %s"
              % (name, ours, anchor_name, theirs, ratio, goal, verdict))
        bench_report.report("bench_parsers", name, ours, "us", anchor_name, theirs, "us", ratio,
                            "ratio >= %dx" % goal, ratio >= goal)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
