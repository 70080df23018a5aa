"""rowshim.apsw_row against a Python reference on rows of a real apsw database."""

import random

import apsw

import rowshim


def reference_row(cursor, row):
    result = {}
    for (name, *_), value in zip(cursor.description, row):
        key = name.partition(".")[2] if "." in name else name
        key = "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in key)
        if value is None and result.get(key) is not None:
            continue
        result[key] = value
    return result


def random_name(rng):
    stem = rng.choice(["id", "Subject", "SUBJECT", "date", "From", "Émile", "x"])
    stem = "".join(c.upper() if rng.random() < 0.3 else c for c in stem)
    prefix = rng.choice(["", "", "m.", "M.", "a.b.", ".", "t.x."])
    return prefix + stem


def random_value(rng):
    return rng.choice([None, None, rng.randrange(-1000, 1000), "v%d" % rng.randrange(100),
                       rng.random(), rng.randbytes(3)])


def test_matches_reference_on_real_rows():
    rng = random.Random(5201)
    connection = apsw.Connection(":memory:")
    cursor = connection.cursor()
    checked = 0
    for _ in range(150):
        width = rng.randrange(1, 8)
        cursor.execute("DROP TABLE IF EXISTS t")
        cursor.execute("CREATE TABLE t (%s)" % ", ".join("c%d" % i for i in range(width)))
        with connection:
            for _ in range(20):
                cursor.execute("INSERT INTO t VALUES (%s)" % ",".join("?" * width),
                               [random_value(rng) for _ in range(width)])
        # Duplicate, dotted and mixed-case names come from the column aliases.
        aliases = ", ".join('c%d AS "%s"' % (i, random_name(rng).replace('"', ""))
                            for i in range(width))
        for row in cursor.execute("SELECT %s FROM t" % aliases):
            assert rowshim.apsw_row(cursor, row) == reference_row(cursor, row)
            checked += 1
    assert checked == 3000
