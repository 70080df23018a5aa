"""mailcodec against the standard library on random data (fixed seeds)."""

import base64
import binascii
import quopri
import random

import pytest

import mailcodec

CASES = 3000


def random_bytes(rng, limit=300):
    return rng.randbytes(rng.randrange(limit))


def wrap(text, width):
    return b"\n".join(text[i:i + width] for i in range(0, len(text), width))


def test_b64encode_matches_standard_encoders():
    rng = random.Random(5001)
    for _ in range(CASES):
        data = random_bytes(rng)
        assert mailcodec.b64encode(data) == base64.b64encode(data)
        assert mailcodec.b64encode(data, urlsafe=True) == base64.urlsafe_b64encode(data)
        width = rng.randrange(1, 120)
        assert mailcodec.b64encode(data, line_length=width) == wrap(base64.b64encode(data), width)
        assert mailcodec.b64encode(data, urlsafe=True, line_length=width) == wrap(
            base64.urlsafe_b64encode(data), width)


def test_b64decode_matches_binascii_on_valid_text():
    rng = random.Random(5002)
    for _ in range(CASES):
        data = random_bytes(rng)
        padded = base64.b64encode(data)
        expected = binascii.a2b_base64(padded)
        assert expected == data
        assert mailcodec.b64decode(padded) == expected
        assert mailcodec.b64decode(padded.rstrip(b"=")) == expected
        assert mailcodec.b64decode(base64.urlsafe_b64encode(data)) == expected
        width = rng.randrange(1, 100)
        eol = rng.choice([b"\n", b"\r\n"])
        broken = eol.join(padded[i:i + width] for i in range(0, len(padded), width)) + eol
        assert mailcodec.b64decode(broken) == binascii.a2b_base64(broken) == data
        assert mailcodec.b64decode(broken.replace(b"=", b"")) == data


def test_b64decode_keeps_the_bytes_before_an_invalid_character():
    rng = random.Random(5003)
    for _ in range(CASES):
        data = random_bytes(rng, 60)
        text = base64.b64encode(data).rstrip(b"=")
        cut = rng.randrange(len(text) + 1)
        bad = rng.choice(b" =!.*\x7f\x80\xff")
        mangled = text[:cut] + bytes([bad]) + base64.b64encode(rng.randbytes(9))
        # Whole bytes carried by the characters before the cut.
        assert mailcodec.b64decode(mangled) == data[:cut * 3 // 4]


def quopri_samples(rng):
    pieces = [b"plain text ", b"=", b"\n", b"\r\n", b"\r", b"\t", b" ", b"\xe9", b"_", b".",
              b"From "]
    for _ in range(CASES):
        if rng.random() < 0.5:
            yield random_bytes(rng)
        else:
            yield b"".join(rng.choice(pieces) for _ in range(rng.randrange(60)))


def test_qpdecode_matches_a2b_qp_on_quopri_output():
    rng = random.Random(5004)
    for data in quopri_samples(rng):
        for quotetabs in (False, True):
            encoded = quopri.encodestring(data, quotetabs=quotetabs)
            # quopri keeps carriage returns literal; here CRLF and a lone CR are line feeds.
            lf_only = encoded.replace(b"\r\n", b"\n").replace(b"\r", b"\n")
            assert mailcodec.qpdecode(encoded) == binascii.a2b_qp(lf_only)


def json32_reference(data, swizzle):
    padded = data + b"\0" * (-len(data) % 4)
    order = "little" if swizzle else "big"
    words = ("0x%08x" % int.from_bytes(padded[i:i + 4], order)
             for i in range(0, len(padded), 4))
    return ("[" + ",".join(words) + "]").encode()


def test_json32encode_matches_reference():
    rng = random.Random(5005)
    for _ in range(CASES):
        data = random_bytes(rng, 64)
        assert mailcodec.json32encode(data) == json32_reference(data, False)
        assert mailcodec.json32encode(data, swizzle=True) == json32_reference(data, True)


@pytest.mark.parametrize("size", [1 << 20, (1 << 20) + 1, (1 << 20) + 2])
def test_large_round_trip(size):
    data = random.Random(size).randbytes(size)
    assert mailcodec.b64decode(mailcodec.b64encode(data, line_length=76)) == data
    assert mailcodec.b64encode(data, line_length=76) + b"\n" == base64.encodebytes(data)
