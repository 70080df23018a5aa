/* Base64 encoder with optional line wrapping. */
#include "mailcodec/codecs.h"

#include <string.h>

static const char standard_alphabet[64] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static const char urlsafe_alphabet[64] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

static size_t unwrapped_size(size_t n) {
    return (n / 3 + (n % 3 != 0)) * 4;
}

static size_t line_breaks(size_t chars, uint32_t line_length) {
    return (line_length == 0 || chars == 0) ? 0 : (chars - 1) / line_length;
}

size_t mc_b64encode_size(size_t n, uint32_t line_length) {
    size_t groups = n / 3 + (n % 3 != 0);
    if (groups > SIZE_MAX / 4)
        return SIZE_MAX;
    size_t chars = groups * 4;
    size_t breaks = line_breaks(chars, line_length);
    if (breaks > SIZE_MAX - 1 - chars)
        return SIZE_MAX;
    return chars + breaks;
}

static void encode_plain(const uint8_t *in, size_t n, const char *alphabet, uint8_t *out) {
    size_t whole = n - n % 3;
    size_t i = 0;
    for (; i < whole; i += 3, out += 4) {
        uint32_t v = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8 | in[i + 2];
        out[0] = (uint8_t)alphabet[v >> 18];
        out[1] = (uint8_t)alphabet[(v >> 12) & 63];
        out[2] = (uint8_t)alphabet[(v >> 6) & 63];
        out[3] = (uint8_t)alphabet[v & 63];
    }
    if (n - whole == 1) {
        uint32_t v = (uint32_t)in[i] << 16;
        out[0] = (uint8_t)alphabet[v >> 18];
        out[1] = (uint8_t)alphabet[(v >> 12) & 63];
        out[2] = '=';
        out[3] = '=';
    } else if (n - whole == 2) {
        uint32_t v = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8;
        out[0] = (uint8_t)alphabet[v >> 18];
        out[1] = (uint8_t)alphabet[(v >> 12) & 63];
        out[2] = (uint8_t)alphabet[(v >> 6) & 63];
        out[3] = '=';
    }
}

size_t mc_b64encode(const uint8_t *in, size_t n, int urlsafe, uint32_t line_length,
                    uint8_t *out) {
    const char *alphabet = urlsafe ? urlsafe_alphabet : standard_alphabet;
    size_t chars = unwrapped_size(n);
    size_t breaks = line_breaks(chars, line_length);
    /* Encode into the tail of the buffer, then spread the lines forward: a line's
     * destination never lies past its source, so each move is safe in place. */
    uint8_t *text = out + breaks;
    encode_plain(in, n, alphabet, text);
    if (breaks) {
        uint8_t *dst = out;
        const uint8_t *src = text;
        for (size_t line = 0; line < breaks; ++line) {
            memmove(dst, src, line_length);
            dst[line_length] = '\n';
            dst += (size_t)line_length + 1;
            src += line_length;
        }
        memmove(dst, src, (size_t)(text + chars - src));
    }
    return chars + breaks;
}
