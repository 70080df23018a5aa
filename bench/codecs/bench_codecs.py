#!/usr/bin/python3
"""Speed of mailcodec, fastclone and rowshim beside their standard-library counterparts.

Each line times one function and its anchor in the same run and prints both, the
ratio (anchor time / our time) and the goal. Run with Debian's interpreter:

    /usr/bin/python3 bench/codecs/bench_codecs.py [--build-dir BUILD]

The modules are taken from BUILD/python (default: $ZENNO_BUILD_DIR, else ./build).
The exit status is 1 when a ratio falls below its goal.
"""

import argparse
import base64
import binascii
import copy
import os
import pickle
import quopri
import random
import struct
import sys
import timeit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import bench_report  # noqa: E402


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.environ.get("ZENNO_BUILD_DIR", "build"))
    parser.add_argument("--repeat", type=int, default=2 if bench_report.quick() else 7,
                        help="timing rounds (best is kept)")
    return parser.parse_args()


def best_time(func, repeat):
    """Seconds per call: the best of `repeat` rounds of about 0.2 s each."""
    timer = timeit.Timer(func)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repeat, number=number)) / number


COMMON_WORDS = ("the of and to in is you that it was for on are as with they at be this have from"
                " or one had by but not what all were we when your can said there each which she"
                " do how their if will up other about out many then them these so some her would"
                " make like into time has look two more write see number no way could people my"
                " than first been call who now find long down day did get come made may part"
                " meeting attached report please thanks tomorrow").split()
NON_ASCII_WORDS = ["café", "Zürich", "Grüße", "naïve", "–", "résumé", "€5", "Ångström"]


def message_text(rng, size, non_ascii):
    """Mail-like text: lines of words, the given share of them non-ASCII, some '='."""
    lines = []
    length = 0
    while length < size:
        words = []
        for _ in range(rng.randrange(6, 16)):
            if rng.random() < non_ascii:
                words.append(rng.choice(NON_ASCII_WORDS))
            else:
                words.append(rng.choice(COMMON_WORDS + ["a=b"]))
        line = " ".join(words)
        lines.append(line)
        length += len(line) + 1
    return ("\n".join(lines) + "\n").encode()


def message_structure(count):
    """What the Core copies: listings of message summaries."""
    def message(i):
        return {
            "id": i, "folder": "INBOX", "subject": "Quarterly report %d" % i,
            "from": ("Jo Example", "jo%d@example.com" % i),
            "to": [("Ann", "ann@example.org"), ("Bob", "bob%d@example.net" % i)],
            "flags": ["\\Seen", "\\Answered"], "size": 40213 + i, "date": 1767225600 + i,
            "headers": {"Message-ID": "<%d@example.com>" % i, "X-Priority": 3},
            "parts": [{"type": "text/plain", "size": 1234, "charset": "utf-8"},
                      {"type": "application/pdf", "size": 43210, "params": {"name": "r.pdf"}}],
        }
    return [message(i) for i in range(count)]


def apsw_cursor(columns):
    import apsw
    connection = apsw.Connection(":memory:")
    cursor = connection.cursor()
    cursor.execute("CREATE TABLE messages (id INTEGER, folder TEXT, subject TEXT, from_name TEXT,"
                   " from_addr TEXT, date TEXT, size INTEGER, preview TEXT, attachments TEXT)")
    cursor.execute("INSERT INTO messages VALUES (1, 'INBOX', 'Hello', 'Jo', 'jo@example.com',"
                   " '2026-01-01', 1234, 'Hi there', NULL)")
    rows = cursor.execute("SELECT %s FROM messages m" % columns)
    row = next(rows)
    return connection, cursor, row


def python_row(cursor, row):
    """The Python loop that apsw_row replaces."""
    result = {}
    for entry, value in zip(cursor.description, row):
        key = entry[0].lower()
        if "." in key:
            key = key.split(".", 1)[1]
        if value is None and result.get(key) is not None:
            continue
        result[key] = value
    return result


def python_json32(data):
    padded = data + b"\0" * (-len(data) % 4)
    words = struct.unpack(">%dI" % (len(padded) // 4), padded)
    return ("[" + ",".join(["0x%08x" % w for w in words]) + "]").encode()


def cases():
    import fastclone
    import mailcodec
    import rowshim

    rng = random.Random(5300)
    mib = rng.randbytes(1 << 20)
    text76 = base64.encodebytes(mib)
    flat = base64.b64encode(mib)
    qp = quopri.encodestring(message_text(rng, 1 << 20, 0.03))
    qp_dense = quopri.encodestring(message_text(rng, 1 << 20, 0.4))
    words = rng.randbytes(64 << 10)
    messages = message_structure(200)

    assert mailcodec.b64decode(text76) == mailcodec.b64decode(flat) == mib
    assert mailcodec.qpdecode(qp) == binascii.a2b_qp(qp)
    assert mailcodec.qpdecode(qp_dense) == binascii.a2b_qp(qp_dense)
    assert mailcodec.json32encode(words) == python_json32(words)
    assert fastclone.deepcopy(messages) == messages

    yield ("b64decode, 1 MiB without line breaks", lambda: mailcodec.b64decode(flat),
           "binascii.a2b_base64", lambda: binascii.a2b_base64(flat), 10.0)
    yield ("b64decode, 1 MiB of 76-column Base64", lambda: mailcodec.b64decode(text76),
           "binascii.a2b_base64", lambda: binascii.a2b_base64(text76), 6.0)
    yield ("b64encode, 1 MiB", lambda: mailcodec.b64encode(mib),
           "binascii.b2a_base64(newline=False)",
           lambda: binascii.b2a_base64(mib, newline=False), 6.0)
    yield ("b64encode line_length=76, 1 MiB", lambda: mailcodec.b64encode(mib, line_length=76),
           "base64.encodebytes", lambda: base64.encodebytes(mib), 20.0)
    yield ("qpdecode, 1 MiB of mail text", lambda: mailcodec.qpdecode(qp),
           "binascii.a2b_qp", lambda: binascii.a2b_qp(qp), 2.0)
    # Text in which two words in five are non-ASCII: escapes every few bytes.
    yield ("qpdecode, 1 MiB dense with escapes", lambda: mailcodec.qpdecode(qp_dense),
           "binascii.a2b_qp", lambda: binascii.a2b_qp(qp_dense), 2.0)
    yield ("json32encode, 64 KiB", lambda: mailcodec.json32encode(words),
           'Python ",".join of "0x%08x"', lambda: python_json32(words), 100.0)
    yield ("deepcopy, 200 message summaries", lambda: fastclone.deepcopy(messages),
           "copy.deepcopy", lambda: copy.deepcopy(messages), 10.0)
    yield ("deepcopy, 200 message summaries", lambda: fastclone.deepcopy(messages),
           "pickle round trip", lambda: pickle.loads(pickle.dumps(messages, -1)), 2.0)

    # The Core's listing query: declared lower-case column names under "m.".
    keep, cursor, row = apsw_cursor("m.id, m.folder, m.subject, m.from_name, m.from_addr,"
                                    " m.date, m.size, m.preview, m.attachments")
    yield ("apsw_row, 9 declared columns", lambda: rowshim.apsw_row(cursor, row),
           "Python loop", lambda: python_row(cursor, row), 4.0)
    keep2, cursor2, row2 = apsw_cursor('id AS "m.ID", folder AS Folder, subject AS "x.Subject",'
                                       ' from_name AS From_Name, from_addr, date AS "M.Date",'
                                       ' size AS Size, preview AS Preview, attachments')
    yield ("apsw_row, 9 mixed-case dotted aliases", lambda: rowshim.apsw_row(cursor2, row2),
           "Python loop", lambda: python_row(cursor2, row2), 4.0)


def main():
    args = parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(args.build_dir), "python"))
    print("%-40s %12s  %-36s %12s %8s %6s" % ("function", "ours", "anchor", "anchor time",
                                              "ratio", "goal"))
    import mailcodec
    print("mailcodec runs its %s path (codec_paths_bench measures each path)" % mailcodec._path)
    below = 0
    for name, ours, anchor_name, anchor, goal in cases():
        ours_time = best_time(ours, args.repeat)
        anchor_time = best_time(anchor, args.repeat)
        ratio = anchor_time / ours_time
        verdict = "ok" if ratio >= goal else "BELOW GOAL"
        below += ratio < goal
        print("%-40s %10.2fus  %-36s %10.2fus %7.2fx %5.1fx  %s" % (
            name, ours_time * 1e6, anchor_name, anchor_time * 1e6, ratio, goal, verdict))
        bench_report.report("bench_codecs", name, ours_time * 1e6, "us", anchor_name,
                            anchor_time * 1e6, "us", ratio, "ratio >= %.1fx" % goal, ratio >= goal)
    return 1 if below else 0


if __name__ == "__main__":
    sys.exit(main())
