/* Binary data as a bracketed list of 32-bit hexadecimal words. */
#include "mailcodec/codecs.h"

#include <string.h>

/* Two lower-case hex digits for each byte value. */
static const char hex_pairs[513] =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
    "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"
    "404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
    "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f"
    "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
    "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
    "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
    "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

/* "0x" and eight digits per word, a comma between words. */
enum { WORD_CHARS = 11 };

size_t mc_json32encode_size(size_t n) {
    size_t groups = n / 4 + (n % 4 != 0);
    if (groups == 0)
        return 2;
    if (groups > (SIZE_MAX - 1) / WORD_CHARS)
        return SIZE_MAX;
    /* The last word has no comma; the brackets add two. */
    return groups * WORD_CHARS + 1;
}

static uint8_t *put_word(uint8_t *out, const uint8_t b[4], int swizzle) {
    out[0] = '0';
    out[1] = 'x';
    for (int k = 0; k < 4; ++k)
        memcpy(out + 2 + 2 * k, hex_pairs + 2 * b[swizzle ? 3 - k : k], 2);
    return out + 10;
}

size_t mc_json32encode(const uint8_t *in, size_t n, int swizzle, uint8_t *out) {
    uint8_t *p = out;
    *p++ = '[';
    size_t whole = n - n % 4;
    for (size_t i = 0; i < whole; i += 4) {
        if (i)
            *p++ = ',';
        p = put_word(p, in + i, swizzle);
    }
    if (n % 4) {
        uint8_t last[4] = {0, 0, 0, 0};
        memcpy(last, in + whole, n % 4);
        if (whole)
            *p++ = ',';
        p = put_word(p, last, swizzle);
    }
    *p++ = ']';
    return (size_t)(p - out);
}
