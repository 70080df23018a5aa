"""FETCH reply parsing on fetchparse, with results made JSON-ready."""

import fetchparse

from .headers import text, to_bytes

_parser = None


def _to_json(node):
    if isinstance(node, list):
        return [_to_json(item) for item in node]
    return text(node)


def _parser_instance():
    global _parser
    if _parser is None:
        _parser = fetchparse.ParenReplyParser()
    return _parser


def parse_lines(data):
    """Parses a transcript of untagged FETCH replies, one reply a line."""
    parser = _parser_instance()
    replies = []
    for line in data.split(b"\r\n") if b"\r\n" in data else data.split(b"\n"):
        if line.strip():
            replies.append(parser.parse(line, None))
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
