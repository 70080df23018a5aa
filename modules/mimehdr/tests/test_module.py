"""The module's surface: doc strings, argument handling, and never raising on data."""
import importlib.util
import random
import sys

import pytest

import mimehdr

FUNCTIONS = [mimehdr.parse_header, mimehdr.parse_addresses, mimehdr.decode_header]


def test_doc_strings():
    assert mimehdr.parse_header.__doc__ == (
        "parse_header(header_string, lowercase_keys=False) -> \n"
        "Parse an RFC822-format header. Returns a dict where the keys are header names and "
        "the values are lists of strings.\n")
    assert mimehdr.parse_addresses.__doc__ == (
        "parse_addresses(header_string) -> \n"
        "Parse an RFC822-format header line and return a list of addresses\n")
    assert mimehdr.decode_header.__doc__ == (
        "decode_header(header_string) -> \n"
        "Parse an RFC822-format header line and return a list of (decoded_string, charset) "
        "pairs. This is just like email.utils.decode_header, only faster.\n")
    assert "\n" not in mimehdr.__doc__ and "RFC 822" in mimehdr.__doc__


def test_error_class():
    assert mimehdr.Error.__module__ == "mimehdr" and mimehdr.Error.__name__ == "Error"
    assert mimehdr.Error.__bases__ == (Exception,)


def test_each_module_instance_has_its_own_state():
    module_spec = importlib.util.find_spec("mimehdr")
    other = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(other)
    assert other is not mimehdr and other.Error is not mimehdr.Error
    assert other.parse_header(b"A: 1\n\n") == {b"A": [b"1"]}


@pytest.mark.parametrize("text", [
    b"To: a@b", "To: a@b", bytearray(b"To: a@b"), memoryview(b"xxTo: a@b")[2:],
])
def test_bytes_like_objects_and_str_are_accepted(text):
    assert mimehdr.parse_addresses(text) == [(b"", b"a@b")]


def test_str_is_taken_as_utf8():
    assert mimehdr.parse_header("Subject: café\n\n") == {b"Subject": ["café".encode()]}
    assert mimehdr.decode_header("é") == [("é".encode(), None)]


@pytest.mark.parametrize("call, error", [
    (lambda: mimehdr.parse_header(), TypeError),
    (lambda: mimehdr.parse_header(12), TypeError),
    (lambda: mimehdr.parse_header(None), TypeError),
    (lambda: mimehdr.parse_header(b"A: 1", True, 3), TypeError),
    (lambda: mimehdr.parse_header(b"A: 1", nope=True), TypeError),
    (lambda: mimehdr.parse_header(header=b"A\0: 1"), ValueError),
    (lambda: mimehdr.parse_header("A: \0"), ValueError),
    (lambda: mimehdr.parse_addresses(), TypeError),
    (lambda: mimehdr.parse_addresses(b"a", b"b"), TypeError),
    (lambda: mimehdr.parse_addresses(header_string=b"To: a"), TypeError),
    (lambda: mimehdr.parse_addresses([b"To: a"]), TypeError),
    (lambda: mimehdr.parse_addresses(b"To: a\0b"), ValueError),
    (lambda: mimehdr.decode_header(3.5), TypeError),
    (lambda: mimehdr.decode_header(b"=?x?q?\0?="), ValueError),
])
def test_argument_errors(call, error):
    with pytest.raises(error):
        call()


def test_keywords_of_parse_header():
    assert mimehdr.parse_header(header=b"A: 1\n\n", lowercase_keys=True) == {b"a": [b"1"]}


def test_arbitrary_bytes_never_raise():
    rng = random.Random(4)
    alphabet = b'abAZ:;,<>()"\\=?_ \t\r\n\x01\x7f\x80\xff'
    for _ in range(3000):
        data = bytes(rng.choice(alphabet) for _ in range(rng.randrange(60)))
        headers = mimehdr.parse_header(data, True)
        assert all(type(k) is bytes and all(type(v) is bytes for v in vs) for k, vs in headers.items())
        for name, address in mimehdr.parse_addresses(data):
            assert type(name) is bytes and max(address + name, default=0) < 128
        for text, charset in mimehdr.decode_header(data):
            assert type(text) is bytes and (charset is None or type(charset) is bytes)


def fresh(obj):
    """An equal object built anew in Python, free of shared constants."""
    if obj is None or isinstance(obj, bytes):
        return obj if obj is None else bytes(bytearray(obj))
    if isinstance(obj, dict):
        return {fresh(k): fresh(v) for k, v in obj.items()}
    return type(obj)(fresh(item) for item in obj)


def test_results_hold_no_stray_references():
    # Each object of a result must hold exactly the references its container
    # gives it, like the same objects built in Python.
    data = b"Ab: 10\nAb: 20\nB: 30\n\n"
    before = sys.getrefcount(data)
    headers = mimehdr.parse_header(data)
    same = fresh(headers)
    assert sys.getrefcount(headers) == sys.getrefcount(same)
    assert sys.getrefcount(headers[b"Ab"]) == sys.getrefcount(same[b"Ab"])
    assert sys.getrefcount(headers[b"Ab"][1]) == sys.getrefcount(same[b"Ab"][1])
    assert sys.getrefcount(data) == before
    for call in (mimehdr.parse_addresses, mimehdr.decode_header):
        pairs = call(b"To: Ann <a>, =?x?q?b?= c")
        same = fresh(pairs)
        assert [sys.getrefcount(p) for p in pairs] == [sys.getrefcount(p) for p in same]
        assert sys.getrefcount(pairs[0][0]) == sys.getrefcount(same[0][0])


def test_works_in_a_subinterpreter():
    # Multi-phase initialisation: a second interpreter gets a module of its own
    # and the first one's keeps working after the second is gone.
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        interpreters.run_string(interp, (
            "import mimehdr\n"
            "assert mimehdr.parse_header(b'Subject: x\\n\\n') == {b'Subject': [b'x']}\n"
            "assert issubclass(mimehdr.Error, Exception)\n"))
    finally:
        interpreters.destroy(interp)
    assert mimehdr.parse_header(b"Subject: y\n\n", True) == {b"subject": [b"y"]}
