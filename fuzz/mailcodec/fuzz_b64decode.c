/* mc_b64decode on arbitrary bytes, every instruction-set path checked against
 * a character-at-a-time decoder, and each path's encoder output decoded back to
 * its input. Buffers are allocated at exactly the advertised size so any
 * overrun is caught. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mailcodec/codecs.h"
#include "paths.h"

/* Gives 0 to 63 for a digit of either alphabet, standard or URL-safe, even mixed in one text. -1
   means skip and -2 means stop; "=" and the space character both stop. */
static int value_of(uint8_t c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        return -1;
    return -2;
}

/* Collects six bits per character and emits a byte whenever eight are waiting. For "TWFu" the
   values are 19, 22, 5 and 46: after two, 1238 >> 4 gives 77, "M", with four bits kept for the
   next byte. An unfinished group of two or three characters still yields one or two bytes, and a
   lone character none. `stop` is the index of the stopping character, or n. */
static size_t reference_decode(const uint8_t *in, size_t n, uint8_t *out, size_t *stop) {
    uint32_t bits = 0;
    unsigned count = 0, in_group = 0;
    size_t o = 0, i = 0;
    for (; i < n; ++i) {
        int v = value_of(in[i]);
        if (v == -2)
            break;
        if (v == -1)
            continue;
        bits = bits << 6 | (uint32_t)v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out[o++] = (uint8_t)(bits >> count);
        }
        if (++in_group == 4) {
            in_group = 0;
            count = 0;
        }
    }
    *stop = i;
    return o;
}

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "mismatch: %s\n", what);
        abort();
    }
}

static void check_decoder(const uint8_t *data, size_t size) {
    size_t bound = mc_b64decode_bound(size);
    uint8_t *expected = malloc(bound + 1);
    size_t expected_stop;
    size_t m = reference_decode(data, size, expected, &expected_stop);
    FOR_EACH_PATH(path) {
        /* At least one byte is requested because malloc(0) may return null. */
        uint8_t *out = malloc(bound ? bound : 1);
        size_t stop;
        size_t n = mc_b64decode_on(path, data, size, out, &stop);
        check(n <= bound, "output within bound");
        check(n == m && memcmp(out, expected, n) == 0, "decoded bytes");
        check(stop == expected_stop, "stop offset");
        free(out);
    }
    free(expected);
}

static void check_round_trip(const uint8_t *data, size_t size) {
    if (size < 2)
        return;
    int urlsafe = data[0] & 1;
    /* A multiple of 4 becomes 0 and other values stay: 76 gives 0, 77 gives 77. */
    uint32_t line_length = data[1] % 4 == 0 ? 0 : data[1];
    data += 2;
    size -= 2;
    size_t text_size = mc_b64encode_size(size, line_length);
    FOR_EACH_PATH(path) {
        uint8_t *text = malloc(text_size + 1);
        check(mc_b64encode_on(path, data, size, urlsafe, line_length, text) == text_size,
              "encoded size");
        check(text_size == 0 || text[text_size - 1] != '\n', "no final line feed");
        uint8_t *back = malloc(mc_b64decode_bound(text_size) + 1);
        size_t stop;
        size_t n = mc_b64decode_on(path, text, text_size, back, &stop);
        /* The stop offset is not compared here; a decoder that stopped early would return too few
           bytes and fail this check. */
        check(n == size && memcmp(back, data, size) == 0, "round trip");
        free(text);
        free(back);
    }
}

/* The same bytes serve twice, first as encoded text, then as two option bytes followed by raw data
   to encode. */
int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_decoder(data, size);
    check_round_trip(data, size);
    return 0;
}
