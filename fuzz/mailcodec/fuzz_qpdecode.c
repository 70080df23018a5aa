/* mc_qpdecode on arbitrary bytes, every instruction-set path checked against a
 * byte-at-a-time decoder, in a buffer of exactly the advertised bound. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mailcodec/codecs.h"
#include "paths.h"

static int hex(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static size_t reference_decode(const uint8_t *in, size_t n, uint8_t *out) {
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        /* Both digits must lie inside the input, so a trailing "=4" is copied as it stands. "=3D"
           gives 3 * 16 + 13 = 61. The decoded byte is not looked at again: "=0D" stays a carriage
           return, while a literal one becomes a line feed below. */
        if (in[i] == '=' && i + 2 < n && hex(in[i + 1]) >= 0 &&
            hex(in[i + 2]) >= 0) {
            out[o++] = (uint8_t)(hex(in[i + 1]) * 16 + hex(in[i + 2]));
            i += 2;
        } else if (in[i] == '=' && i + 1 < n && in[i + 1] == '\n') {
            /* A soft line break yields no output; the loop's own increment steps over the second
               byte. */
            i += 1;
        } else if (in[i] == '=' && i + 2 < n && in[i + 1] == '\r' && in[i + 2] == '\n') {
            i += 2;
        } else if (in[i] == '\r') {
            out[o++] = '\n';
            /* CR LF gives one line feed, and so does a lone CR. */
            if (i + 1 < n && in[i + 1] == '\n')
                i += 1;
        } else {
            out[o++] = in[i];
        }
    }
    return o;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t bound = mc_qpdecode_bound(size);
    /* Each pass consumes at least one byte and writes at most one, so size bytes are enough. */
    uint8_t *expected = malloc(size + 1);
    size_t m = reference_decode(data, size, expected);
    FOR_EACH_PATH(path) {
        uint8_t *out = malloc(bound ? bound : 1);
        size_t n = mc_qpdecode_on(path, data, size, out);
        /* The lengths are compared first, so memcmp stays within both buffers. */
        if (n > bound || n != m || memcmp(out, expected, n) != 0) {
            fprintf(stderr, "mismatch on the %s path: %zu bytes, expected %zu\n",
                    mc_path_name(path), n, m);
            abort();
        }
        free(out);
    }
    free(expected);
    return 0;
}
