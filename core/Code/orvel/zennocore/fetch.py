"""FETCH reply parsing on fetchparse, with results made JSON-ready."""

import time

import fetchparse

from .headers import text, to_bytes

_parser = None


def _to_json(node):
    """The nested lists with their strings as text; walked with a stack of its
    own, so a reply nested any depth costs no recursion."""
    if not isinstance(node, list):
        return text(node)
    out = []
    pending = [(node, out)]
    while pending:
        source, target = pending.pop()
        for item in source:
            if isinstance(item, list):
                target.append([])
                pending.append((item, target[-1]))
            else:
                target.append(text(item))
    return out


def _parser_instance():
    global _parser
    if _parser is None:
        _parser = fetchparse.ParenReplyParser()
    return _parser


def parse_lines(data):
    """Parses a transcript of untagged FETCH replies.

    The whole transcript is one parse: its top-level list holds the replies one
    after another, each starting with the atom "*", so literals that contain
    line ends need no special care.
    """
    replies = []
    for item in _parser_instance().parse(data, None):
        if item == b"*":
            replies.append([item])
        elif replies:
            replies[-1].append(item)
    return replies


def summarize(reply):
    """The message number, UID, flags and size of one FETCH reply."""
    summary = {"seq": None, "uid": None, "flags": [], "size": None}
    if len(reply) >= 4 and reply[2].upper() == b"FETCH" and isinstance(reply[3], list):
        summary["seq"] = int(reply[1]) if reply[1].isdigit() else None
        items = reply[3]
        for key, value in zip(items[0::2], items[1::2]):
            if not isinstance(key, bytes):
                continue
            name = key.upper()
            if name == b"UID" and isinstance(value, bytes) and value.isdigit():
                summary["uid"] = int(value)
            elif name == b"FLAGS" and isinstance(value, list):
                summary["flags"] = [text(flag) for flag in value]
            elif name == b"RFC822.SIZE" and isinstance(value, bytes) and value.isdigit():
                summary["size"] = int(value)
    return summary


def parse_fetch(args):
    data = to_bytes(args["text"])
    if args.get("lines"):
        replies = parse_lines(data)
        return {"count": len(replies), "messages": [summarize(r) for r in replies]}
    return _to_json(_parser_instance().parse(data, None))


def parse_fetch_file(args):
    """Summarises a transcript file of FETCH replies, one reply a line."""
    path = args.get("path")
    if not isinstance(path, str) or not path:
        raise ValueError("parse_fetch_file needs a path")
    with open(path, "rb") as handle:
        data = handle.read()
    started = time.perf_counter()
    replies = parse_lines(data)
    seconds = time.perf_counter() - started
    summaries = [summarize(reply) for reply in replies]
    return {
        "count": len(summaries),
        "unseen": sum(1 for s in summaries if "\\Seen" not in s["flags"]),
        "flagged": sum(1 for s in summaries if "\\Flagged" in s["flags"]),
        "total_size": sum(s["size"] or 0 for s in summaries),
        "parse_seconds": seconds,
    }
