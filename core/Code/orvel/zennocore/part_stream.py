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


def least_decoded_size(part):
    """The fewest bytes a part of the structure's (encoded) size can decode
    to, so that a part plainly past a limit is refused before it is fetched.
    Base64 gives 3 bytes for 4 less its line ends; quoted-printable at worst
    3 for 1 ("=XX")."""
    size = part.get("size") or 0
    encoding = str(part.get("encoding") or "").lower()
    if encoding == "base64":
        return size * 7 // 10
    if encoding == "quoted-printable":
        return size // 3
    return size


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
    """Decoded bytes kept in memory, `limit` of them at most: the limit is
    what the part comes to, as the window shows it, whatever its encoding."""

    def __init__(self, encoding, limit):
        self.limit = limit
        self.kept = 0
        self.pieces = []
        self._decoder = decoder(encoding, self._keep)

    def _keep(self, data):
        self.kept += len(data)
        if self.kept > self.limit:
            raise PartTooLarge()
        self.pieces.append(data)

    def write(self, data):
        self._decoder.write(data)

    def write_decoded(self, data):
        """Bytes already decoded (a part kept in the store)."""
        self._keep(data)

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
        self.also = None  # a second reader of the decoded bytes
        self.on_commit = None  # called once the file is in place

    def _out(self, data):
        self.size += len(data)
        self._file.write(data)
        if self.also is not None:
            self.also(data)

    def write(self, data):
        self._decoder.write(data)

    write_decoded = _out

    def commit(self):
        self._decoder.finish()
        self._file.close()
        os.chmod(self.temporary, self.mode)
        os.replace(self.temporary, self.path)
        if self.on_commit is not None:
            self.on_commit()

    def discard(self):
        self._file.close()
        try:
            os.unlink(self.temporary)
        except OSError:
            pass
