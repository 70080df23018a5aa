/* mc_json32encode's sizing: the advertised size is the exact output length (the
 * buffer is allocated at that size, so an overrun is caught), the text parses
 * back to the input, and the size function reports overflow instead of
 * wrapping for any length. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mailcodec/codecs.h"

static void fail(const char *what) {
    fprintf(stderr, "mismatch: %s\n", what);
    abort();
}

static int hex(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* Parses "[0x........,...]" back into bytes; returns the byte count or -1. */
static long parse(const uint8_t *text, size_t n, int swizzle, uint8_t *out) {
    if (n < 2 || text[0] != '[' || text[n - 1] != ']')
        return -1;
    size_t i = 1, o = 0;
    while (i < n - 1) {
        if (o && text[i++] != ',')
            return -1;
        if (n - 1 - i < 10 || text[i] != '0' || text[i + 1] != 'x')
            return -1;
        for (int k = 0; k < 4; ++k) {
            int hi = hex(text[i + 2 + 2 * k]), lo = hex(text[i + 3 + 2 * k]);
            if (hi < 0 || lo < 0)
                return -1;
            out[o + (swizzle ? 3 - k : k)] = (uint8_t)(hi << 4 | lo);
        }
        o += 4;
        i += 10;
    }
    return (long)o;
}

static void check_size_function(const uint8_t *data, size_t size) {
    if (size < sizeof(uint64_t))
        return;
    uint64_t n;
    memcpy(&n, data, sizeof n);
    size_t groups = (size_t)(n / 4 + (n % 4 != 0));
    size_t expected;
    int overflow = __builtin_mul_overflow(groups, (size_t)11, &expected) ||
                   __builtin_add_overflow(expected, (size_t)1, &expected);
    size_t got = mc_json32encode_size((size_t)n);
    if (groups == 0 ? got != 2 : overflow ? got != SIZE_MAX : got != expected)
        fail("size function");
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_size_function(data, size);
    int swizzle = size && (data[0] & 1);
    size_t text_size = mc_json32encode_size(size);
    uint8_t *text = malloc(text_size);
    if (mc_json32encode(data, size, swizzle, text) != text_size)
        fail("written length");
    uint8_t *back = malloc(size + 4);
    long n = parse(text, text_size, swizzle, back);
    if (n < 0 || (size_t)n != (size + 3) / 4 * 4 || memcmp(back, data, size) != 0)
        fail("parse back");
    for (size_t i = size; i < (size_t)n; ++i)
        if (back[i] != 0)
            fail("zero completion");
    free(text);
    free(back);
    return 0;
}
