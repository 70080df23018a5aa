"""fastclone.deepcopy against copy.deepcopy on random structures (fixed seed)."""

import copy
import random

import fastclone


def random_atom(rng):
    return rng.choice([
        lambda: None, lambda: rng.random() < 0.5, lambda: rng.randrange(-10 ** 12, 10 ** 12),
        lambda: rng.random() * 1e6, lambda: rng.randbytes(rng.randrange(8)),
        lambda: "s%d" % rng.randrange(10 ** 9), lambda: 2 ** rng.randrange(64, 200),
    ])()


def random_value(rng, depth):
    kind = rng.randrange(4) if depth < 5 else 0
    size = rng.randrange(6)
    if kind == 0:
        return random_atom(rng)
    if kind == 1:
        return [random_value(rng, depth + 1) for _ in range(size)]
    if kind == 2:
        return tuple(random_value(rng, depth + 1) for _ in range(size))
    return {random_atom(rng): random_value(rng, depth + 1) for _ in range(size)}


def check_structure(original, copied, mutable_ids):
    """Lists and dicts are new ones, never shared with the original; atoms are the same objects."""
    assert type(copied) in (list, tuple, dict) or copied is original
    if isinstance(original, tuple):
        assert copied is not original or not original
    if isinstance(original, (list, tuple)):
        assert id(copied) not in mutable_ids
        for a, b in zip(original, copied):
            check_structure(a, b, mutable_ids)
    elif isinstance(original, dict):
        assert id(copied) not in mutable_ids
        for (ka, va), (kb, vb) in zip(original.items(), copied.items()):
            assert ka is kb
            check_structure(va, vb, mutable_ids)


def container_ids(value, into):
    if isinstance(value, (list, tuple, dict)):
        if not isinstance(value, tuple):
            into.add(id(value))
        for item in (value.values() if isinstance(value, dict) else value):
            container_ids(item, into)
    return into


def test_matches_copy_deepcopy():
    rng = random.Random(5101)
    for _ in range(3000):
        original = random_value(rng, 0)
        copied = fastclone.deepcopy(original)
        assert repr(copied) == repr(copy.deepcopy(original))  # repr: nan and order too
        check_structure(original, copied, container_ids(original, set()))
