/* Base64 encoder with optional line wrapping. */
#include <string.h>

#include "kernels.h"
#include "mailcodec/codecs.h"

/* Turns bytes into Base64 text, as one run or with line feeds between lines. mc_b64encode_with
   works out the number of breaks: with none, encode_text writes straight to the output, otherwise
   encode_wrapped goes through a stage buffer. Either way the given kernel takes a prefix of whole
   three-byte groups, the scalar loop takes the groups it left, and a last one or two bytes get "="
   padding. mc_b64encode_size gives the same total beforehand, with overflow checks. */
const char mc_standard_alphabet[64] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char mc_urlsafe_alphabet[64] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

static size_t unwrapped_size(size_t n) {
    return (n / 3 + (n % 3 != 0)) * 4;
}

/* A break stands before a character that opens a new line, hence chars - 1: at line length 76, 76
   characters need 0 breaks and 80 need 1. Testing chars for zero keeps the subtraction from
   wrapping round. */
static size_t line_breaks(size_t chars, uint32_t line_length) {
    return (line_length == 0 || chars == 0) ? 0 : (chars - 1) / line_length;
}

size_t mc_b64encode_size(size_t n, uint32_t line_length) {
    size_t groups = n / 3 + (n % 3 != 0);
    if (groups > SIZE_MAX / 4)
        return SIZE_MAX;
    size_t chars = groups * 4;
    size_t breaks = line_breaks(chars, line_length);
    /* Keeps a valid size below SIZE_MAX, so that value can only mean "does not fit". */
    if (breaks > SIZE_MAX - 1 - chars)
        return SIZE_MAX;
    return chars + breaks;
}

/* Leaves the last n % 3 bytes to the caller. "Man" is 0x4d616e, split into 19, 22, 5 and 46:
   "TWFu". */
size_t mc_b64encode_groups(const uint8_t *in, size_t n, int urlsafe, uint8_t *out) {
    const char *alphabet = urlsafe ? mc_urlsafe_alphabet : mc_standard_alphabet;
    size_t whole = n - n % 3;
    for (size_t i = 0; i < whole; i += 3, out += 4) {
        uint32_t v = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8 | in[i + 2];
        out[0] = (uint8_t)alphabet[v >> 18];
        out[1] = (uint8_t)alphabet[(v >> 12) & 63];
        out[2] = (uint8_t)alphabet[(v >> 6) & 63];
        out[3] = (uint8_t)alphabet[v & 63];
    }
    return whole;
}

/* The unwrapped text of in[0..n), padding included. */
static void encode_text(const struct mc_kernels *k, const uint8_t *in, size_t n, int urlsafe,
                        uint8_t *out) {
    size_t done = k->b64encode(in, n, urlsafe, out);
    done += mc_b64encode_groups(in + done, n - done, urlsafe, out + done / 3 * 4);
    out += done / 3 * 4;
    const char *alphabet = urlsafe ? mc_urlsafe_alphabet : mc_standard_alphabet;
    /* One byte fills two characters, the second ending in four zero bits: "M" gives "TQ==". */
    if (n - done == 1) {
        uint32_t v = (uint32_t)in[done] << 16;
        out[0] = (uint8_t)alphabet[v >> 18];
        out[1] = (uint8_t)alphabet[(v >> 12) & 63];
        out[2] = '=';
        out[3] = '=';
    } else if (n - done == 2) {
        uint32_t v = (uint32_t)in[done] << 16 | (uint32_t)in[done + 1] << 8;
        out[0] = (uint8_t)alphabet[v >> 18];
        out[1] = (uint8_t)alphabet[(v >> 12) & 63];
        out[2] = (uint8_t)alphabet[(v >> 6) & 63];
        out[3] = '=';
    }
}

/* Wrapped text is encoded a stretch at a time into a buffer that stays in the
 * cache, and its lines are copied out from there in 32-byte moves that may run
 * past a line's end: whatever they write there is written again afterwards,
 * as the output fills strictly forward. */
enum { STAGE_BYTES = 3072, STAGE_CHARS = STAGE_BYTES / 3 * 4, MOVE = 32 };

static uint8_t *copy_line(uint8_t *dst, const uint8_t *src, size_t count, const uint8_t *end) {
    /* Rounding up to whole moves writes at most 31 bytes too many, so 76 characters take 96 bytes;
       near the end of the output only the exact copy fits. */
    if ((size_t)(end - dst) >= count + MOVE) {
        for (size_t j = 0; j < count; j += MOVE)
            memcpy(dst + j, src + j, MOVE);
    } else {
        memcpy(dst, src, count);
    }
    return dst + count;
}

static void encode_wrapped(const struct mc_kernels *k, const uint8_t *in, size_t n, int urlsafe,
                           uint32_t line_length, uint8_t *out, const uint8_t *end) {
    uint8_t stage[STAGE_CHARS + MOVE];
    memset(stage + STAGE_CHARS, 0, MOVE);
    size_t column = 0;
    for (size_t i = 0; i < n;) {
        /* STAGE_BYTES is a multiple of three, so padding can only arise in the last stretch. The
           column lives on between stretches, as a line may span two of them. */
        size_t take = n - i < STAGE_BYTES ? n - i : STAGE_BYTES;
        encode_text(k, in + i, take, urlsafe, stage);
        i += take;
        const uint8_t *s = stage, *s_end = stage + unwrapped_size(take);
        while (s < s_end) {
            if (column == line_length) {
                *out++ = '\n';
                column = 0;
            }
            size_t run = line_length - column;
            if (run > (size_t)(s_end - s))
                run = (size_t)(s_end - s);
            out = copy_line(out, s, run, end);
            s += run;
            column += run;
        }
    }
}

size_t mc_b64encode_with(const struct mc_kernels *k, const uint8_t *in, size_t n, int urlsafe,
                         uint32_t line_length, uint8_t *out) {
    size_t chars = unwrapped_size(n);
    size_t breaks = line_breaks(chars, line_length);
    /* This also keeps a zero line_length out of encode_wrapped, whose loop would never advance
       with it. */
    if (breaks)
        encode_wrapped(k, in, n, urlsafe, line_length, out, out + chars + breaks);
    else
        encode_text(k, in, n, urlsafe, out);
    return chars + breaks;
}
