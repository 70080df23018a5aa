"""A body part's bytes on their way from the server: decoded from their
transfer encoding as they arrive and written to where they go, a file or a
buffer with a limit, in memory bounded by the reads rather than the part.

Each decoder gives, over any cutting of its input, the bytes that
codecs_ops.decode_body gives for the whole input at once."""

import os
import re
import tempfile

import mailcodec

# Base64's two alphabets; the controls between characters are skipped, and any
# other byte (padding included) ends the data, as mailcodec reads it.
_B64_SKIPPED = b"\t\n\v\f\r"
_B64_END = re.compile(rb"[^A-Za-z0-9+/_\-]")
# A quoted-printable line without an end is decoded this far at most before
# more of it is kept back.
_QP_LINE_HOLD = 1 << 16


class PartTooLarge(Exception):
    """More of a part arrived than the buffer it goes to may hold."""


class _Base64:
    def __init__(self, out):
        self.out = out
        self.carry = b""
        self.ended = False

    def write(self, data):
        if self.ended:
            return
        data = self.carry + data.replace(b"\0", b"").translate(None, _B64_SKIPPED)
        end = _B64_END.search(data)
        if end is not None:
            data = data[:end.start()]
            self.ended = True
        whole = len(data) - len(data) % 4
        self.carry = data[whole:]
        if whole:
            self.out(mailcodec.b64decode(data[:whole]))

    def finish(self):
        if self.carry:
            self.out(mailcodec.b64decode(self.carry))
            self.carry = b""


class _QuotedPrintable:
    """Decodes whole lines; a line's end, its trailing white space (which a
    decoder drops at a line end) and a "=" escape are never cut apart."""

    def __init__(self, out):
        self.out = out
        self.carry = b""

    def write(self, data):
        data = self.carry + data.replace(b"\0", b"")
        cut = data.rfind(b"\n") + 1
        if not cut and len(data) > _QP_LINE_HOLD:
            cut = len(data.rstrip(b" \t\r"))
            equals = data.rfind(b"=", max(0, cut - 2), cut)
            if equals >= 0:
                cut = equals
        self.carry = data[cut:]
        if cut:
            self.out(mailcodec.qpdecode(data[:cut]))

    def finish(self):
        if self.carry:
            self.out(mailcodec.qpdecode(self.carry))
            self.carry = b""


class _Plain:
    def __init__(self, out):
        self.write = out

    def finish(self):
        pass


def decoder(encoding, out):
    """A writer of a part's encoded bytes that hands its decoded bytes to
    out(bytes); its finish() hands on the last of them."""
    name = encoding.strip().lower()
    if name == "base64":
        return _Base64(out)
    if name == "quoted-printable":
        return _QuotedPrintable(out)
    return _Plain(out)


class Buffer:
    """Decoded bytes kept in memory, up to `limit` encoded bytes read."""

    def __init__(self, encoding, limit):
        self.limit = limit
        self.received = 0
        self.pieces = []
        self._decoder = decoder(encoding, self.pieces.append)

    def write(self, data):
        self.received += len(data)
        if self.received > self.limit:
            raise PartTooLarge()
        self._decoder.write(data)

    def finish(self):
        self._decoder.finish()
        return b"".join(self.pieces)


class File:
    """Decoded bytes written to `path` all or nothing: into a temporary file
    beside it, renamed over it by commit(), removed by discard()."""

    def __init__(self, path, encoding, mode):
        self.path = path
        self.mode = mode
        self.size = 0
        handle, self.temporary = tempfile.mkstemp(prefix=".zenno-", dir=os.path.dirname(path))
        self._file = os.fdopen(handle, "wb")
        self._decoder = decoder(encoding, self._out)

    def _out(self, data):
        self.size += len(data)
        self._file.write(data)

    def write(self, data):
        self._decoder.write(data)

    def commit(self):
        self._decoder.finish()
        self._file.close()
        os.chmod(self.temporary, self.mode)
        os.replace(self.temporary, self.path)

    def discard(self):
        self._file.close()
        try:
            os.unlink(self.temporary)
        except OSError:
            pass
