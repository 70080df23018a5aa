"""apsw_row reuses the keys it made for recent column names, without changing a result."""

import importlib.util
import sys

import _xxsubinterpreters as subinterpreters
import apsw
import pytest

import rowshim


def fresh(text):
    """A new object with this text, shared with no other name."""
    return text[:1] + text[1:] if isinstance(text, bytes) else "".join(list(text))


class Cursor:
    def __init__(self, names):
        self.description = tuple((name, None) for name in names)


def row_for(module, *names):
    return module.apsw_row(Cursor(names), (1,) * len(names))


def key_of(name, module=rowshim):
    (key,) = row_for(module, name)
    return key


def test_repeated_rows_of_a_cursor_share_their_keys():
    connection = apsw.Connection(":memory:")
    cursor = connection.cursor()
    cursor.execute("CREATE TABLE t (a, b)")
    cursor.execute("INSERT INTO t VALUES (1, 2), (3, 4), (5, NULL)")
    rows = [rowshim.apsw_row(cursor, row)
            for row in cursor.execute('SELECT a AS "Cache.Alpha", b AS Cache_Beta FROM t')]
    assert rows == [{"alpha": 1, "cache_beta": 2}, {"alpha": 3, "cache_beta": 4},
                    {"alpha": 5, "cache_beta": None}]
    first = list(rows[0])
    for row in rows[1:]:
        assert all(a is b for a, b in zip(first, row))


def test_an_equal_name_reuses_the_key_and_the_old_name_is_let_go():
    old = fresh("Equal.Name")
    held = sys.getrefcount(old)
    key = key_of(old)
    assert key == "name"
    assert sys.getrefcount(old) == held + 1  # kept by the cache
    new = fresh("Equal.Name")
    assert new is not old
    assert key_of(new) is key
    assert sys.getrefcount(old) == held


@pytest.mark.parametrize("names", [
    # Texts that lower and cut to the same key, or almost: each keeps its own.
    ("M.Subject", "m.subject", "Subject", "subject", "x.y.Subject", "Subject.", ".Subject"),
    # bytes and str of one ASCII text hash alike and so meet in one slot.
    ("M.ID", b"M.ID", "id", b"id", "ID", b"ID"),
])
def test_names_alike_keep_their_own_keys(names):
    def expected(name):
        cut = name.partition(b"." if isinstance(name, bytes) else ".")
        return (cut[2] if cut[1] else cut[0]).lower()

    for _ in range(3):  # later rounds are served from the cache
        for name in names + tuple(reversed(names)):
            key = key_of(fresh(name))
            assert type(key) is type(name) and key == expected(name), name


def test_many_names_keep_the_cache_bounded_and_correct():
    names = [fresh("T%d.Col_%d" % (i, i)) for i in range(2000)]
    held = [sys.getrefcount(name) for name in names]
    for _ in range(2):
        for start in range(0, len(names), 50):
            chunk = names[start:start + 50]
            assert list(row_for(rowshim, *chunk)) == [n.partition(".")[2].lower() for n in chunk]
    del chunk
    now = [sys.getrefcount(name) for name in names]
    cached = sum(a > b for a, b in zip(now, held))
    assert 0 < cached <= 128


def fresh_instance():
    module_spec = importlib.util.find_spec("rowshim")
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def test_each_module_instance_has_its_own_cache():
    other = fresh_instance()
    name = fresh("Instance.Name")
    ours, theirs = key_of(name), key_of(name, other)
    assert ours == theirs == "name" and ours is not theirs
    assert key_of(name) is ours and key_of(name, other) is theirs


def test_a_subinterpreter_cache_leaves_this_one_intact():
    name = fresh("Sub.Interp")
    key = key_of(name)
    interpreter = subinterpreters.create()
    try:
        # The same text in the other interpreter lands in the same slot of its
        # own cache; its objects die with it.
        subinterpreters.run_string(interpreter, "\n".join([
            "import rowshim",
            "class Cursor:",
            "    def __init__(self, name):",
            "        self.description = ((name,),)",
            "def key(name):",
            "    (k,) = rowshim.apsw_row(Cursor(name), (1,))",
            "    return k",
            "first = key(''.join(list('Sub.Interp')))",
            "assert first == 'interp'",
            "assert key(''.join(list('Sub.Interp'))) is first",
        ]))
    finally:
        subinterpreters.destroy(interpreter)
    assert key_of(fresh("Sub.Interp")) is key
    assert key_of(name) is key
