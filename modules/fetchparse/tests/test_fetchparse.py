"""ParenReplyParser.parse: IMAP FETCH replies into nested lists of bytes."""
import random
import sys

import pytest

import fetchparse

parse = fetchparse.ParenReplyParser().parse

CASES = [
    (rb'* 12 FETCH (UID 34 FLAGS (\Seen $Forwarded) RFC822.SIZE 120 BODY[] {5}hello '
     rb'ENVELOPE ("Mon, 1 Jan" NIL "a \"b\""))',
     [b"*", b"12", b"FETCH",
      [b"UID", b"34", b"FLAGS", [b"\\Seen", b"$Forwarded"], b"RFC822.SIZE", b"120", b"BODY[]",
       b"hello", b"ENVELOPE", [b"Mon, 1 Jan", b"NIL", b'a "b"']]]),
    (b"", []),
    (b" \t\r\n\v\f", []),
    (b"()", [[]]),
    (b"(", [[]]),
    (b"((a (b", [[[b"a", [b"b"]]]]),
    (b"(a) (b)", [[b"a"], [b"b"]]),
    # a ")" at the top level ends the reply
    (b"a)b", [b"a"]),
    (b"(a))b", [[b"a"]]),
    # atoms end only at white space, parentheses, quotes and "{"
    (b"BODY[HEADER.FIELDS (FROM TO)]", [b"BODY[HEADER.FIELDS", [b"FROM", b"TO"], b"]"]),
    (b"x}y a~b <1.2>% \\x \x80\xff", [b"x}y", b"a~b", b"<1.2>%", b"\\x", b"\x80\xff"]),
    (b"NIL 0 -1", [b"NIL", b"0", b"-1"]),
    (b'a"b"c', [b"a", b"b", b"c"]),
    (b"x{2}ab", [b"x", b"ab"]),
    # literals: exactly the counted bytes, directly after "}"
    (b"{3}abcdef", [b"abc", b"def"]),
    (b"{3}\r\nab", [b"\r\na", b"b"]),
    (b"{}x", [b"", b"x"]),
    (b"{0} x", [b"", b"x"]),
    (b'({4}()")) y', [[b'()")'], b"y"]),
    (b"{3}a\0b c", [b"a\0b", b"c"]),
    (b"{003}abc", [b"abc"]),
    (b"~{2}xy", [b"xy"]),
    # quoted strings: a backslash takes the next byte as it is
    (b'"" "a\\\\b" "\\n" "x\\"y"', [b"", b"a\\b", b"n", b'x"y']),
    (b'"ab"cd', [b"ab", b"cd"]),
    (b'"a(b)c{1}"', [b"a(b)c{1}"]),
    (b'"a\r\nb"', [b"a\r\nb"]),
]


@pytest.mark.parametrize("data, expected", CASES)
def test_replies(data, expected):
    assert parse(data, None) == expected


# Malformed input ends the list being read; inside a nested list the
# enclosing list goes on, at the top level the reply ends there.
MALFORMED = [
    (b"~x", []),
    (b"(~x)", [[], b"x"]),
    (b"a ~ b", [b"a"]),
    (b"{10}abc", []),
    (b"({10}abc) d", [[], b"abc"]),
    (b"({10}abc d", [[], b"abc", b"d"]),
    (b"({3x}abc d", [[], b"}abc", b"d"]),
    (b"({3", [[]]),
    (b"({99999999999999999999999999}x)", [[], b"x"]),
    (b"({18446744073709551615}x)", [[], b"x"]),
    (b"{-1}x", []),
    # a zero byte at a token start, or an unterminated quoted string, ends
    # every open list at once
    (b"a \0 b", [b"a"]),
    (b"(a (b\0c) d", [[b"a", [b"b\0c"], b"d"]]),
    (b"(a (\0 b) c) d", [[b"a", []]]),
    (b'(a "open', [[b"a"]]),
    (b'(a "open\\', [[b"a"]]),
    (b'(a "x\0y" b)', [[b"a"]]),
    (b'(a "x\\\0y" b)', [[b"a"]]),
]


@pytest.mark.parametrize("data, expected", MALFORMED)
def test_malformed_replies(data, expected):
    assert parse(data, None) == expected


def depth_of(result):
    depth = 0
    while result:
        assert len(result) == 1
        result = result[0]
        depth += 1
    return depth


@pytest.mark.parametrize("data, depth", [
    (b"(" * 1_000_000, 1_000_000),
    (b"(" * 300_000 + b")" * 300_000, 300_000),
    (b"(" * 200_000 + b'"open', 200_000),
])
def test_any_nesting_depth(data, depth):
    # Nesting is kept on the heap, not the C stack: a million levels parse fine
    # and free fine.
    result = parse(data, None)
    assert depth_of(result) == depth
    del result


def test_argument_forms():
    assert parse("(a é)", 1) == [[b"a", "é".encode()]]
    assert parse(bytearray(b"(a)"), object()) == [[b"a"]]
    assert parse(memoryview(b"xx(a)")[2:], None) == [[b"a"]]


@pytest.mark.parametrize("call", [
    lambda: parse(), lambda: parse(b"a"), lambda: parse(b"a", None, None),
    lambda: parse(5, None), lambda: parse(None, None), lambda: parse(b"a", context=None),
    lambda: fetchparse.ParenReplyParser.parse(b"a", None),
])
def test_argument_errors(call):
    with pytest.raises(TypeError):
        call()


def test_type_and_module():
    parser_type = fetchparse.ParenReplyParser
    assert parser_type.__module__ == "fetchparse" and parser_type.__name__ == "ParenReplyParser"
    assert parser_type.__doc__ == "ParenReplyParser objects"
    assert parser_type.parse.__doc__ == "Parse an IMAP FETCH response."
    assert fetchparse.Error.__bases__ == (Exception,) and fetchparse.Error.__module__ == "fetchparse"
    assert "\n" not in fetchparse.__doc__ and "IMAP" in fetchparse.__doc__
    assert [n for n in dir(fetchparse) if not n.startswith("_")] == [
        "Error", "LimitError", "ParenReplyParser", "message_row", "split_responses"]
    assert parser_type(1, 2, key=3).parse(b"a", None) == [b"a"]

    class Sub(parser_type):
        def __init__(self, name):
            self.name = name

    sub = Sub("x")
    assert sub.name == "x" and sub.parse(b"(b)", None) == [[b"b"]]


def test_random_bytes_never_raise_and_results_are_fresh():
    rng = random.Random(2)
    alphabet = b'() "\\{}~0123abc\0\r\n'
    for _ in range(5000):
        data = bytes(rng.choice(alphabet) for _ in range(rng.randrange(40)))
        stack = [parse(data, None)]
        while stack:
            items = stack.pop()
            assert type(items) is list
            for item in items:
                if type(item) is list:
                    stack.append(item)
                else:
                    assert type(item) is bytes
    # Every string is owned by its list alone, as in a list built in Python.
    result = parse(b'(abc {3}def "ghi" "j\\kl" (mno))', None)[0]
    same = [bytes(bytearray(item)) for item in result[:4]]
    assert [sys.getrefcount(result[i]) for i in range(4)] == [sys.getrefcount(same[i]) for i in range(4)]
    holder = [list(same)]
    assert sys.getrefcount(result[4]) == sys.getrefcount(holder[0])


def test_works_in_a_subinterpreter():
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        interpreters.run_string(interp, (
            "import fetchparse\n"
            "assert fetchparse.ParenReplyParser().parse(b'(a {1}b)', None) == [[b'a', b'b']]\n"))
    finally:
        interpreters.destroy(interp)
    assert parse(b"(c)", None) == [[b"c"]]


def test_agrees_with_the_benchmarks_python_parser():
    # The benchmark's anchor is a recursive-descent parser of the same grammar
    # written separately in Python; on random replies the two must agree.
    import os
    import pathlib
    source = pathlib.Path(os.environ.get("ZENNO_SOURCE_DIR", pathlib.Path(__file__).parents[3]))
    sys.path.insert(0, str(source / "bench" / "parsers"))
    try:
        from bench_parsers import PyParenParser, fetch_reply
    finally:
        sys.path.pop(0)
    python_parse = PyParenParser().parse
    rng = random.Random(5)
    alphabet = b'() "\\{}~0123abc\0\r\n'
    samples = [data for data, _ in CASES + MALFORMED] + [fetch_reply(3)]
    samples += [bytes(rng.choice(alphabet) for _ in range(rng.randrange(30))) for _ in range(3000)]
    for data in samples:
        assert parse(data, None) == python_parse(data, None), data
