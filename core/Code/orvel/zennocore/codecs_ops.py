"""Transfer-encoding operations on mailcodec."""

import mailcodec

from .headers import text, to_bytes


def decode_body(data, encoding):
    """Decodes a body by its Content-Transfer-Encoding name (bytes in, bytes out)."""
    name = encoding.strip().lower()
    if name == "base64":
        return mailcodec.b64decode(data.replace(b"\0", b""))
    if name == "quoted-printable":
        return mailcodec.qpdecode(data.replace(b"\0", b""))
    return data


def decode(args):
    decoded = decode_body(to_bytes(args["text"]), args.get("encoding", "base64"))
    return {"length": len(decoded), "text": text(decoded)}


def encode(args):
    data = to_bytes(args["text"])
    kind = args.get("encoding", "base64")
    if kind == "base64":
        out = mailcodec.b64encode(data, urlsafe=args.get("urlsafe") is True,
                                  line_length=args.get("line_length", 0))
    elif kind == "json32":
        out = mailcodec.json32encode(data, swizzle=args.get("swizzle") is True)
    else:
        raise ValueError("unknown encoding: %s" % kind)
    return {"text": text(out)}
