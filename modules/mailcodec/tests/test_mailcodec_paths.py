"""The instruction-set paths: which one is chosen, and each one against
character-at-a-time versions of the decoders' rules on inputs made to reach the
vector kernels' edges (block ends, controls inside groups, escapes across
blocks)."""

import base64
import os
import random
import subprocess
import sys

import pytest

import mailcodec
from conftest import supported_paths

CASES = 1500


def path_chosen(value):
    env = dict(os.environ)
    env.pop("ZENNO_MAILCODEC_PATH", None)
    if "ZENNO_SANITIZER_PRELOAD" in env:  # an instrumented module needs its runtime first
        env["LD_PRELOAD"] = env["ZENNO_SANITIZER_PRELOAD"]
    if value is not None:
        env["ZENNO_MAILCODEC_PATH"] = value
    return subprocess.run([sys.executable, "-c", "import mailcodec; print(mailcodec._path)"],
                          env=env, check=True, capture_output=True, text=True).stdout.strip()


def test_the_widest_supported_path_is_chosen_unless_one_is_named():
    widest = supported_paths()[-1]
    assert path_chosen(None) == widest
    assert path_chosen("no-such-path") == widest
    assert path_chosen("scalar") == "scalar"


def test_the_named_path_is_in_use():
    wanted = os.environ.get("ZENNO_MAILCODEC_PATH")
    if wanted is None:
        assert mailcodec._path == supported_paths()[-1]
    else:
        assert mailcodec._path == wanted


def b64_value(c):
    alphabets = (b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
                 b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")
    for alphabet in alphabets:
        if c in alphabet:
            return alphabet.index(c)
    return -1 if c in b"\t\n\v\f\r" else -2


def reference_b64decode(text):
    out, bits, count, in_group = bytearray(), 0, 0, 0
    for c in text:
        v = b64_value(c)
        if v == -2:
            break
        if v == -1:
            continue
        bits, count = bits << 6 | v, count + 6
        if count >= 8:
            count -= 8
            out.append(bits >> count & 0xff)
        in_group = (in_group + 1) % 4
        if in_group == 0:
            bits = count = 0
    return bytes(out)


def mangled_base64(rng):
    """Base64 of either alphabet, mixed, with controls and now and then a stop."""
    text = bytearray(base64.b64encode(rng.randbytes(rng.randrange(400))).rstrip(b"="))
    for i, c in enumerate(text):
        if rng.random() < 0.3:
            text[i] = {ord("+"): ord("-"), ord("/"): ord("_")}.get(c, c)
    for _ in range(rng.randrange(6)):
        at = rng.randrange(len(text) + 1)
        if rng.random() < 0.5:
            at -= at % 4  # between groups
        text[at:at] = rng.choice([b"\n", b"\r\n", b"\t", b"\x0b\x0c", b"\n\n\n"])
    if rng.random() < 0.3:
        text.insert(rng.randrange(len(text) + 1), rng.choice(b" =!*\x7f\x80\xff.:@[`{"))
    return bytes(text)


def test_b64decode_follows_the_rules_on_mangled_text():
    rng = random.Random(5101)
    for _ in range(CASES):
        text = mangled_base64(rng)
        assert mailcodec.b64decode(text) == reference_b64decode(text), text


def test_b64decode_stops_at_each_character_outside_the_alphabets():
    text = base64.b64encode(bytes(range(256)) * 2)[:200]
    for c in range(1, 256):
        if b64_value(c) == -2:
            for at in (0, 17, 44, 63, 64, 99, 150):
                mangled = text[:at] + bytes([c]) + text[at:]
                assert mailcodec.b64decode(mangled) == reference_b64decode(text[:at]), (c, at)


HEX = b"0123456789abcdefABCDEF"


def reference_qpdecode(data):
    out, i, n = bytearray(), 0, len(data)
    while i < n:
        c = data[i]
        if c == ord("=") and i + 2 < n and data[i + 1] in HEX and data[i + 2] in HEX:
            out.append(int(data[i + 1:i + 3], 16))
            i += 3
        elif c == ord("=") and data[i + 1:i + 2] == b"\n":
            i += 2
        elif c == ord("=") and data[i + 1:i + 3] == b"\r\n":
            i += 3
        elif c == ord("\r"):
            out.append(ord("\n"))
            i += 2 if data[i + 1:i + 2] == b"\n" else 1
        else:
            out.append(c)
            i += 1
    return bytes(out)


def dense_quoted_printable(rng):
    pieces = [b"=C3=A9", b"=e2=80=93", b"=3D", b"=\n", b"=\r\n", b"\r\n", b"\r", b"=", b"==",
              b"=4", b"=4g", b"=g4", b"text ", b"a", b"\xe9", b"\n", b"=0"]
    weights = [8, 6, 3, 2, 1, 2, 1, 1, 1, 1, 1, 1, 8, 4, 1, 2, 1]
    return b"".join(rng.choices(pieces, weights, k=rng.randrange(120)))


def test_qpdecode_follows_the_rules_on_dense_escapes():
    rng = random.Random(5102)
    for _ in range(CASES):
        data = dense_quoted_printable(rng)
        assert mailcodec.qpdecode(data) == reference_qpdecode(data), data


def test_qpdecode_escape_at_every_offset_near_the_end():
    for size in range(1, 70):
        for at in range(size):
            data = bytearray(b"x" * size)
            data[at:at + 3] = b"=41"
            data = bytes(data[:size])
            assert mailcodec.qpdecode(data) == reference_qpdecode(data), data


def wrap(text, width):
    return b"\n".join(text[i:i + width] for i in range(0, len(text), width))


@pytest.mark.parametrize("width", [1, 3, 31, 32, 33, 64, 76, 77, 4095, 4096, 5000])
def test_b64encode_wraps_long_input_at_any_width(width):
    rng = random.Random(width)
    for size in (3071, 3072, 3073, 9217, 20000):
        data = rng.randbytes(size)
        for urlsafe in (False, True):
            expected = (base64.urlsafe_b64encode if urlsafe else base64.b64encode)(data)
            assert mailcodec.b64encode(data, urlsafe, width) == wrap(expected, width)
