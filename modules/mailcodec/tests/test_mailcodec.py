"""Behaviour of mailcodec's functions, case by case."""

import pytest

import mailcodec


def test_module_and_function_docs():
    assert mailcodec.__doc__ == "Base64 and related decoders."
    assert mailcodec.b64encode.__doc__ == (
        "b64encode(string, urlsafe=False, line_length=0) -> \n"
        "Encode a byte string into base64. If urlsafe is True, use _ and - characters in "
        "place of / and + characters. If line_length is nonzero, insert a newline after "
        "every line_length output characters.\n")
    assert mailcodec.b64decode.__doc__ == (
        "b64decode(string) -> \n"
        "Decode a base64-encoded string. More resilient to badly encoded data than the "
        "standard Python version.\n")
    assert mailcodec.qpdecode.__doc__ == (
        "qpdecode(string) -> \n"
        "Decode a quopri-encoded string. More resilient to badly encoded data than the "
        "standard Python version.\n")
    assert mailcodec.json32encode.__doc__ == (
        "json32encode(string, swizzle=False) -> \n"
        "Encode a binary string into JSON notation.\n")


@pytest.mark.parametrize("data, kwargs, expected", [
    (b"", {}, b""),
    (b"", {"line_length": 4}, b""),
    (b"f", {}, b"Zg=="),
    (b"fo", {}, b"Zm8="),
    (b"foo", {}, b"Zm9v"),
    (b"foobar", {"line_length": 4}, b"Zm9v\nYmFy"),
    # Padding counts towards the line.
    (b"foob", {"line_length": 4}, b"Zm9v\nYg=="),
    (b"foob", {"line_length": 3}, b"Zm9\nvYg\n=="),
    (b"foob", {"line_length": 1}, b"Z\nm\n9\nv\nY\ng\n=\n="),
    (b"foob", {"line_length": 8}, b"Zm9vYg=="),
    (b"foob", {"line_length": 100}, b"Zm9vYg=="),
    (b"\xfb\xff\xfe", {}, b"+//+"),
    (b"\xfb\xff\xfe", {"urlsafe": True}, b"-__-"),
    # Only the object True switches to the URL-safe alphabet.
    (b"\xfb\xff\xfe", {"urlsafe": 1}, b"+//+"),
    (b"\xfb\xff\xfe", {"urlsafe": "yes"}, b"+//+"),
    (b"\xfb\xff\xfe", {"urlsafe": False}, b"+//+"),
    (b"\xfb\xff\xfe\xfb", {"urlsafe": True, "line_length": 3}, b"-__\n--w\n=="),
    # Bytes-like objects and str (as UTF-8) are accepted; keywords match positions.
    (bytearray(b"foo"), {}, b"Zm9v"),
    (memoryview(b"xfoo")[1:], {}, b"Zm9v"),
    ("\u00e9", {}, b"w6k="),
])
def test_b64encode(data, kwargs, expected):
    result = mailcodec.b64encode(data, **kwargs)
    assert type(result) is bytes
    assert result == expected


def test_b64encode_keywords_and_positions_agree():
    data = b"\xfb\xff\xfe\xfb"
    assert mailcodec.b64encode(data, True, 3) == mailcodec.b64encode(
        s=data, urlsafe=True, line_length=3) == b"-__\n--w\n=="


@pytest.mark.parametrize("data, expected", [
    (b"", b""),
    (b"Zm9vYmFy", b"foobar"),
    (b"Zm9vYg==", b"foob"),
    (b"Zm9vYg", b"foob"),           # padding missing
    (b"Zm9vYg==garbage", b"foob"),  # everything after the padding is ignored
    (b"Zm9vY", b"foo"),             # a single character left produces nothing
    (b"Zm9 vYmFy", b"fo"),          # space is not skipped; bytes before it survive
    (b"Zm9v\r\nYmFy", b"foobar"),
    (b"Z\tm\x0b9\x0cv\rY\nmFy", b"foobar"),
    (b"\nZm9v\n", b"foo"),
    (b"+//+", b"\xfb\xff\xfe"),
    (b"-__-", b"\xfb\xff\xfe"),
    (b"+_/-", b"\xfb\xff\xfe"),     # both alphabets mixed
    (b"Zm9v!YmFy", b"foo"),
    (b"Zm9v\xc3\xa9YmFy", b"foo"),  # bytes of 128 and above stop decoding
    (b"=Zm9v", b""),
    ("Zm9v", b"foo"),
    (bytearray(b"Zm9v"), b"foo"),
])
def test_b64decode(data, expected):
    result = mailcodec.b64decode(data)
    assert type(result) is bytes
    assert result == expected


def test_b64decode_76_column_text_decodes_whole():
    data = bytes(range(256)) * 3
    text = mailcodec.b64encode(data, line_length=76)
    assert text.count(b"\n") == len(text) // 77
    assert mailcodec.b64decode(text) == data


@pytest.mark.parametrize("data, expected", [
    (b"", b""),
    (b"a=3Db", b"a=b"),
    (b"a=3db", b"a=b"),
    (b"a=3", b"a=3"),
    (b"a=", b"a="),
    (b"a=\r\nb", b"ab"),
    (b"a=\nb", b"ab"),
    (b"a=\rb", b"a=\nb"),
    (b"a=zz", b"a=zz"),
    (b"a=3z", b"a=3z"),
    (b"a==41", b"a=A"),
    (b"x\ry", b"x\ny"),
    (b"x\r\ny", b"x\ny"),
    (b"x\ny", b"x\ny"),
    (b"x\r", b"x\n"),
    (b"x\r\r\n", b"x\n\n"),
    (b"a_b \t\r\n\xe9", b"a_b \t\n\xe9"),
    (b"=C3=A9t=C3=A9", "\u00e9t\u00e9".encode()),
    ("a=3Db", b"a=b"),
])
def test_qpdecode(data, expected):
    result = mailcodec.qpdecode(data)
    assert type(result) is bytes
    assert result == expected


@pytest.mark.parametrize("data, kwargs, expected", [
    (b"", {}, b"[]"),
    (b"", {"swizzle": True}, b"[]"),
    (b"\x01\x02\x03", {}, b"[0x01020300]"),
    (b"\x01\x02\x03", {"swizzle": True}, b"[0x00030201]"),
    (b"\x01\x02\x03", {"swizzle": 1}, b"[0x01020300]"),
    (b"\x01\x02\x03\x04\x05", {}, b"[0x01020304,0x05000000]"),
    (b"\x01\x02\x03\x04\x05", {"swizzle": True}, b"[0x04030201,0x00000005]"),
    (b"\xde\xad\xbe\xef\xca\xfe\xba\xbe", {}, b"[0xdeadbeef,0xcafebabe]"),
    (b"\x00\x00\x00\x00", {}, b"[0x00000000]"),
    ("\u00e9", {}, b"[0xc3a90000]"),
])
def test_json32encode(data, kwargs, expected):
    result = mailcodec.json32encode(data, **kwargs)
    assert type(result) is bytes
    assert result == expected
    assert mailcodec.json32encode(s=data, **kwargs) == expected


@pytest.mark.parametrize("call, error, message", [
    (lambda: mailcodec.b64encode(), TypeError,
     "b64encode() missing required argument 's' (pos 1)"),
    (lambda: mailcodec.b64encode(1), TypeError, "a bytes-like object is required, not 'int'"),
    (lambda: mailcodec.b64encode(b"", line_length="4"), TypeError,
     "'str' object cannot be interpreted as an integer"),
    (lambda: mailcodec.b64encode(b"", data=b""), TypeError,
     "'data' is an invalid keyword argument for b64encode()"),
    (lambda: mailcodec.b64encode(b"", False, 0, 1), TypeError,
     "b64encode() takes at most 3 arguments (4 given)"),
    (lambda: mailcodec.json32encode(None), TypeError,
     "a bytes-like object is required, not 'NoneType'"),
    (lambda: mailcodec.json32encode(b"", False, 0), TypeError,
     "json32encode() takes at most 2 arguments (3 given)"),
    (lambda: mailcodec.b64decode(1), TypeError, "a bytes-like object is required, not 'int'"),
    (lambda: mailcodec.b64decode(b"a", b"b"), TypeError,
     "mailcodec.b64decode() takes exactly one argument (2 given)"),
    (lambda: mailcodec.b64decode(s=b"a"), TypeError,
     "mailcodec.b64decode() takes no keyword arguments"),
    (lambda: mailcodec.qpdecode([]), TypeError, "a bytes-like object is required, not 'list'"),
    (lambda: mailcodec.qpdecode(), TypeError,
     "mailcodec.qpdecode() takes exactly one argument (0 given)"),
    # The decoders read a zero-terminated string: a zero byte is an argument error,
    # wherever it sits, even after the point where decoding would stop.
    (lambda: mailcodec.b64decode(b"Zm9v\0"), ValueError, "embedded null byte"),
    (lambda: mailcodec.b64decode(b"Zm9v=\0"), ValueError, "embedded null byte"),
    (lambda: mailcodec.b64decode("\0"), ValueError, "embedded null byte"),
    (lambda: mailcodec.qpdecode(b"a\0b"), ValueError, "embedded null byte"),
])
def test_argument_errors(call, error, message):
    with pytest.raises(error) as info:
        call()
    assert str(info.value) == message
