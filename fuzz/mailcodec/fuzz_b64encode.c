/* mc_b64encode on arbitrary bytes, every instruction-set path checked against
 * a character-at-a-time encoder, in a buffer of exactly the advertised size.
 * The first byte chooses the alphabet, the next two the line length. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mailcodec/codecs.h"
#include "paths.h"

static const char standard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static const char urlsafe_chars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

/* Returns the offset after the write. The line end goes in just before the character that would
   overflow a full line, so the text never ends with one: 8 characters at line length 4 take 9
   bytes. A line_length of 0 turns wrapping off. */
static size_t put(uint8_t *out, size_t o, size_t *column, uint32_t line_length, uint8_t c) {
    if (line_length && *column == line_length) {
        out[o++] = '\n';
        *column = 0;
    }
    out[o++] = c;
    ++*column;
    return o;
}

static size_t reference_encode(const uint8_t *in, size_t n, int urlsafe, uint32_t line_length,
                               uint8_t *out) {
    const char *alphabet = urlsafe ? urlsafe_chars : standard;
    size_t o = 0, column = 0;
    uint32_t bits = 0;
    unsigned count = 0;
    for (size_t i = 0; i < n; ++i) {
        /* Older bits may shift out of the top: at most 12 are still pending here, and the mask
           below picks six. */
        bits = bits << 8 | in[i];
        count += 8;
        while (count >= 6) {
            count -= 6;
            o = put(out, o, &column, line_length, (uint8_t)alphabet[(bits >> count) & 63]);
        }
    }
    /* Two or four bits remain when n is not a multiple of 3, and zeros fill them up on the right.
       The single byte 0x4D gives index 19, then 16, then two pads: "TQ==". */
    if (count)
        o = put(out, o, &column, line_length, (uint8_t)alphabet[(bits << (6 - count)) & 63]);
    for (size_t pad = (3 - n % 3) % 3; pad; --pad)
        o = put(out, o, &column, line_length, '=');
    return o;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    int urlsafe = data[0] & 1;
    /* 0 to 299, where 0 means no wrapping. */
    uint32_t line_length = (uint32_t)(data[1] | data[2] << 8) % 300;
    data += 3;
    size -= 3;
    size_t text_size = mc_b64encode_size(size, line_length);
    uint8_t *expected = malloc(text_size + 1);
    size_t m = reference_encode(data, size, urlsafe, line_length, expected);
    if (m != text_size) {
        fprintf(stderr, "mismatch: size function %zu, expected %zu\n", text_size, m);
        abort();
    }
    FOR_EACH_PATH(path) {
        /* A new block for each path, so that no earlier path's output can pass for this one's.
           malloc(0) may return null, hence the minimum of 1. */
        uint8_t *text = malloc(text_size ? text_size : 1);
        size_t n = mc_b64encode_on(path, data, size, urlsafe, line_length, text);
        if (n != m || memcmp(text, expected, m) != 0) {
            fprintf(stderr, "mismatch on the %s path (urlsafe %d, line length %u)\n",
                    mc_path_name(path), urlsafe, line_length);
            abort();
        }
        free(text);
    }
    free(expected);
    return 0;
}
