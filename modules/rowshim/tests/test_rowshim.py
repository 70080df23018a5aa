"""Behaviour of rowshim.apsw_row."""

import apsw
import pytest

import rowshim


class Cursor:
    """Anything with a description serves as a cursor."""

    def __init__(self, *names, **given):
        self.description = given["description"] if given else tuple(
            (name, None, None, None, None, None, None) for name in names)


def test_docs():
    assert rowshim.__doc__ == "Native accelerators for SQL database access."
    assert rowshim.apsw_row.__doc__ == (
        "apsw_row(object) -> row adaptor for apsw that mimics sqlite3.Row\n")


@pytest.mark.parametrize("names, row, expected", [
    (("ID", "m.Subject", "Date"), (1, "x", None), {"id": 1, "subject": "x", "date": None}),
    ((), (), {}),
    ((), (1, 2), {}),
    (("a",), (1, 2), {"a": 1}),                       # values past the description are ignored
    (("A.B.Cd",), (1,), {"b.cd": 1}),                 # only the first dot cuts
    (("x.",), (1,), {"": 1}),
    ((".Lead",), (1,), {"lead": 1}),
    (("Émile.ÉTÉ_Ok",), (1,), {"ÉtÉ_ok": 1}),       # only ASCII letters are lowered
    (("ΔT.NAME_Ω",), (1,), {"name_Ω": 1}),
    (("Zaß",), (1,), {"zaß": 1}),
    (("ÄB",), (1,), {"Äb": 1}),
    ((b"ID", b"M.SUBJECT"), (1, 2), {b"id": 1, b"subject": 2}),
    (("ID", b"ID"), (1, 2), {"id": 1, b"id": 2}),   # key types follow the names
    # Duplicate keys: a value never gives way to None, otherwise the later column wins.
    (("subject", "m.Subject"), ("a", None), {"subject": "a"}),
    (("subject", "m.Subject"), (None, "b"), {"subject": "b"}),
    (("subject", "m.Subject"), ("a", "b"), {"subject": "b"}),
    (("subject", "m.Subject"), (None, None), {"subject": None}),
    (("s", "S", "x.s"), ("a", None, "c"), {"s": "c"}),
    (("s", "S"), (0, None), {"s": 0}),                # 0 is a value, not None
])
def test_keys_and_values(names, row, expected):
    result = rowshim.apsw_row(Cursor(*names), row)
    assert type(result) is dict
    assert result == expected
    assert [type(k) for k in result] == [type(k) for k in expected]


def test_lists_serve_as_tuples():
    cursor = Cursor(description=[["ID", None], ("Name",)])
    assert rowshim.apsw_row(cursor, [1, "n"]) == {"id": 1, "name": "n"}


def test_key_is_a_plain_str_even_for_str_subclass_names():
    class Name(str):
        pass

    (key,) = rowshim.apsw_row(Cursor(Name("T.Col")), (1,))
    assert type(key) is str and key == "col"


class Raising:
    @property
    def description(self):
        raise apsw.ExecutionCompleteError("done")


@pytest.mark.parametrize("args, kwargs, message", [
    ((Cursor("a"),), {}, "arguments must be type cursor and type tuple"),
    ((), {}, "arguments must be type cursor and type tuple"),
    ((Cursor("a"), (1,), None), {}, "arguments must be type cursor and type tuple"),
    ((Cursor("a"),), {"row": (1,)}, "arguments must be type cursor and type tuple"),
    ((Cursor("a"), (1,)), {"extra": 1}, "arguments must be type cursor and type tuple"),
    ((object(), (1,)), {}, "failed to get column description from cursor object"),
    ((Raising(), (1,)), {}, "failed to get column description from cursor object"),
    ((Cursor(description="abc"), (1,)), {}, "column description must be type tuple"),
    ((Cursor(description=None), (1,)), {}, "column description must be type tuple"),
    ((Cursor("a"), {"a": 1}), {}, "row value must be type tuple"),
    ((Cursor("a"), "1"), {}, "row value must be type tuple"),
    # The description is checked before the row.
    ((Cursor(description=1), {}), {}, "column description must be type tuple"),
    ((Cursor("a", "b"), (1,)), {}, "row is shorter than column description"),
    ((Cursor("a"), ()), {}, "row is shorter than column description"),
    ((Cursor(1), (1,)), {}, "column name must be type str or bytes"),
    ((Cursor(None), (1,)), {}, "column name must be type str or bytes"),
    ((Cursor(bytearray(b"a")), (1,)), {}, "column name must be type str or bytes"),
    ((Cursor(description=((),)), (1,)), {}, "column name must be type str or bytes"),
    ((Cursor(description=("abc",)), (1,)), {}, "column name must be type str or bytes"),
])
def test_errors(args, kwargs, message):
    with pytest.raises(ValueError) as info:
        rowshim.apsw_row(*args, **kwargs)
    assert type(info.value) is ValueError
    assert str(info.value) == message


def test_real_apsw_cursor():
    connection = apsw.Connection(":memory:")
    cursor = connection.cursor()
    cursor.execute('CREATE TABLE messages (ID INTEGER, Subject TEXT, "Date" TEXT)')
    cursor.execute("INSERT INTO messages VALUES (7, 'hello', NULL)")
    rows = []
    for row in cursor.execute('SELECT ID, Subject AS "m.Subject", Date FROM messages'):
        rows.append(rowshim.apsw_row(cursor, row))
    assert rows == [{"id": 7, "subject": "hello", "date": None}]
    # Once the statement has run out, apsw has no description to give.
    with pytest.raises(ValueError, match="failed to get column description from cursor object"):
        rowshim.apsw_row(cursor, (1,))
