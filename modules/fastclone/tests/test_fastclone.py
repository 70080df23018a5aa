"""Behaviour of fastclone.deepcopy."""

import collections
import sys

import pytest

import fastclone

UNSUPPORTED = "deepcopy failed; not all object types are supported"


class Message:
    """Stands for the Core's message objects: their data lives in _fields."""

    def __init__(self, **fields):
        self._fields = fields


class Str(str):
    pass


class Int(int):
    pass


class Float(float):
    pass


class Bytes(bytes):
    pass


class List(list):
    pass


class Dict(dict):
    pass


class Tuple(tuple):
    pass


def test_docs_and_error_class():
    assert fastclone.__doc__ == "Very fast deepcopy function for a restricted set of types."
    assert fastclone.deepcopy.__doc__ == (
        "deepcopy(object) -> \n"
        "Make a recursive copy of the provided object. Only objects of these\n"
        "types are supported: dict, list, tuple, string, int, long, messaging.Message\n"
        "Returns the newly allocated object.\n")
    assert issubclass(fastclone.Error, Exception)
    assert fastclone.Error.__module__ == "fastclone"
    assert fastclone.Error.__name__ == "Error"


@pytest.mark.parametrize("value", [
    None, True, False, 0, 2 ** 100, -7, 1.5, float("nan"), b"", b"bytes", "", "text",
    Str("s"), Int(3), Float(2.5), Bytes(b"b"),
], ids=repr)
def test_immutables_are_shared(value):
    assert fastclone.deepcopy(value) is value


@pytest.mark.parametrize("value, kind", [
    ([], list), ((), tuple), ({}, dict),
    (List([1, [2]]), list), (Tuple((1, [2])), tuple), (Dict(a=[1]), dict),
    (collections.namedtuple("Point", "x y")(1, [2]), tuple),
    (collections.OrderedDict(a=[1]), dict),
], ids=repr)
def test_containers_become_plain_copies(value, kind):
    copy = fastclone.deepcopy(value)
    assert type(copy) is kind
    assert copy == kind(value)
    if value:
        assert copy is not value


def test_nested_containers_are_new_and_atoms_shared():
    text = "a string that is not interned " + str(id(object()))
    key = ("tuple", "key")
    original = [{key: [1, text]}, (text, [2]), text]
    copy = fastclone.deepcopy(original)
    assert copy == original
    assert copy is not original
    assert copy[0] is not original[0]
    assert next(iter(copy[0])) is key  # keys are not copied
    assert copy[0][key] is not original[0][key]
    assert copy[1] is not original[1] and copy[1][1] is not original[1][1]
    assert copy[2] is text and copy[1][0] is text and copy[0][key][1] is text


def test_shared_sub_objects_are_copied_per_occurrence():
    inner = [1]
    copy = fastclone.deepcopy([inner, inner])
    assert copy[0] == copy[1] == inner
    assert copy[0] is not copy[1]


def test_message_objects_become_plain_dicts_of_their_fields():
    body = Message(text="hi", parts=[1, 2])
    message = Message(subject="s", tags=["a"], body=body)
    copy = fastclone.deepcopy([message])
    assert copy == [{"subject": "s", "tags": ["a"], "body": {"text": "hi", "parts": [1, 2]}}]
    assert type(copy[0]) is dict
    assert copy[0]["tags"] is not message._fields["tags"]


def test_fields_takes_precedence_over_dict_but_not_over_list():
    class DictWithFields(dict):
        _fields = {"from": "fields"}

    class ListWithFields(list):
        _fields = {"from": "fields"}

    assert fastclone.deepcopy(DictWithFields(a=1)) == {"from": "fields"}
    assert fastclone.deepcopy(ListWithFields([1])) == [1]


@pytest.mark.parametrize("value", [
    {1}, frozenset(), [1, {2}], {"k": (1, object())}, bytearray(b"x"), 1j,
    Message(x=1).__dict__.keys(), Message(x={1}), type("NoDict", (), {"_fields": [1]})(),
    int, len,
], ids=repr)
def test_unsupported_content_raises_error(value):
    with pytest.raises(fastclone.Error) as info:
        fastclone.deepcopy(value)
    assert str(info.value) == UNSUPPORTED


def broken_fields(exception):
    class Broken:
        @property
        def _fields(self):
            raise exception

    return Broken()


@pytest.mark.parametrize("exception", [
    KeyError("boom"), ValueError("bad"), RuntimeError("x"), TypeError("t"), MemoryError(),
], ids=repr)
def test_fields_that_cannot_be_read_are_unsupported_content(exception):
    with pytest.raises(fastclone.Error) as info:
        fastclone.deepcopy({"k": [broken_fields(exception)]})
    assert str(info.value) == UNSUPPORTED
    assert info.value.__cause__ is exception


def test_attribute_error_reading_fields_means_there_are_none():
    class DictWithoutFields(dict):
        @property
        def _fields(self):
            raise AttributeError("_fields")

    assert fastclone.deepcopy(DictWithoutFields(a=[1])) == {"a": [1]}
    with pytest.raises(fastclone.Error) as info:
        fastclone.deepcopy(broken_fields(AttributeError("_fields")))
    assert info.value.__cause__ is None


@pytest.mark.parametrize("exception", [KeyboardInterrupt(), SystemExit(3)], ids=repr)
def test_interruptions_while_reading_fields_pass_unchanged(exception):
    with pytest.raises(type(exception)) as info:
        fastclone.deepcopy([broken_fields(exception)])
    assert info.value is exception


@pytest.mark.parametrize("make", [
    lambda: (lambda l: (l.append(l), l)[1])([]),
    lambda: (lambda d: (d.__setitem__("self", d), d)[1])({}),
    lambda: (lambda m: (m._fields.__setitem__("me", m), m)[1])(Message()),
], ids=["list", "dict", "message"])
def test_cycles_end_in_recursion_error(make):
    with pytest.raises(RecursionError):
        fastclone.deepcopy(make())


def test_cycles_are_stopped_even_with_a_huge_recursion_limit():
    cycle = []
    cycle.append((cycle,))
    limit = sys.getrecursionlimit()
    sys.setrecursionlimit(10 ** 7)
    try:
        with pytest.raises(RecursionError):
            fastclone.deepcopy(cycle)
    finally:
        sys.setrecursionlimit(limit)


def test_deep_but_acyclic_nesting_within_the_limit_copies():
    nested = value = []
    for _ in range(200):
        nested.append([])
        nested = nested[0]
    assert fastclone.deepcopy(value) == value


def test_source_changed_while_copying_raises_instead_of_crashing():
    class Shrinker:
        def __init__(self, target):
            self.target = target

        def __getattr__(self, name):
            self.target.clear()
            return {}

    items = [0, 1, 2]
    items.insert(1, Shrinker(items))
    with pytest.raises(RuntimeError, match="list changed size during deepcopy"):
        fastclone.deepcopy(items)
    entries = {"a": 1}
    entries["b"] = Shrinker(entries)
    entries["c"] = 3
    with pytest.raises(RuntimeError, match="dictionary changed size during deepcopy"):
        fastclone.deepcopy(entries)


def test_argument_count():
    with pytest.raises(TypeError):
        fastclone.deepcopy()
    with pytest.raises(TypeError):
        fastclone.deepcopy([], [])
