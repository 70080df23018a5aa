/* Binary data as a bracketed list of 32-bit hexadecimal words. */
#include "mailcodec/codecs.h"

#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

/* "0x", eight digits and a comma per word. */
enum { WORD_CHARS = 11 };

size_t mc_json32encode_size(size_t n) {
    size_t groups = n / 4 + (n % 4 != 0);
    if (groups == 0)
        return 2;
    if (groups > (SIZE_MAX - 1) / WORD_CHARS)
        return SIZE_MAX;
    /* The opening bracket, and the closing one in place of the last comma. */
    return groups * WORD_CHARS + 1;
}

/* The eight lower-case hex digits of v, most significant first, as the bytes of
 * a 64-bit value in memory order. Each nibble is spread into a byte of its own,
 * then turned into its digit without branches. */
static uint64_t hex_digits(uint32_t v) {
    uint64_t x = v;
    x = ((x << 16) | x) & 0x0000ffff0000ffffull;
    x = ((x << 8) | x) & 0x00ff00ff00ff00ffull;
    x = ((x << 4) | x) & 0x0f0f0f0f0f0f0f0full;
    uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    x += 0x3030303030303030ull + letters * ('a' - '0' - 10);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    return x;
}

static uint32_t read_word(const uint8_t b[4], int swizzle) {
    if (swizzle)
        return (uint32_t)b[3] << 24 | (uint32_t)b[2] << 16 | (uint32_t)b[1] << 8 | b[0];
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

static uint8_t *put_word(uint8_t *out, uint32_t word) {
    uint64_t digits = hex_digits(word);
    out[0] = '0';
    out[1] = 'x';
    memcpy(out + 2, &digits, 8);
    out[10] = ',';
    return out + WORD_CHARS;
}

#ifdef __SSE2__
/* Four words (16 input bytes) at a time: each byte is split into its two nibbles,
 * which interleaved are the digits in output order. */
static uint8_t *put_four_words(uint8_t *out, const uint8_t *in, int swizzle) {
    const __m128i low_nibbles = _mm_set1_epi8(0x0f), nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0'), letter_gap = _mm_set1_epi8('a' - '0' - 10);
    __m128i v = _mm_loadu_si128((const __m128i *)in);
    if (swizzle) {
        /* Reverse the bytes of each word: swap its halves, then their bytes. */
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xb1), 0xb1);
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    }
    __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low_nibbles);
    __m128i lo = _mm_and_si128(v, low_nibbles);
    __m128i halves[2] = {_mm_unpacklo_epi8(hi, lo), _mm_unpackhi_epi8(hi, lo)};
    for (int h = 0; h < 2; ++h) {
        __m128i d = halves[h];
        d = _mm_add_epi8(_mm_add_epi8(d, zero), _mm_and_si128(_mm_cmpgt_epi8(d, nine), letter_gap));
        uint64_t words[2] = {(uint64_t)_mm_cvtsi128_si64(d),
                             (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(d, d))};
        for (int k = 0; k < 2; ++k) {
            out[0] = '0';
            out[1] = 'x';
            memcpy(out + 2, &words[k], 8);
            out[10] = ',';
            out += WORD_CHARS;
        }
    }
    return out;
}
#endif

size_t mc_json32encode(const uint8_t *in, size_t n, int swizzle, uint8_t *out) {
    uint8_t *p = out;
    *p++ = '[';
    size_t i = 0;
#ifdef __SSE2__
    for (; n - i >= 16; i += 16)
        p = put_four_words(p, in + i, swizzle);
#endif
    for (; n - i >= 4; i += 4)
        p = put_word(p, read_word(in + i, swizzle));
    if (n > i) {
        uint8_t last[4] = {0, 0, 0, 0};
        memcpy(last, in + i, n - i);
        p = put_word(p, read_word(last, swizzle));
    }
    if (p == out + 1)
        *p++ = ']';
    else
        p[-1] = ']'; /* in place of the last comma */
    return (size_t)(p - out);
}
