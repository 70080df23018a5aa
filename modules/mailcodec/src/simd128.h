/* 128-bit building blocks of the vector kernels, compiled into each vector
 * path's translation unit under that path's target (MC_TARGET, defined before
 * this header is included), so that no instruction leaks into code that runs
 * before the processor has been checked. */
#ifndef MAILCODEC_SIMD128_H
#define MAILCODEC_SIMD128_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "compact_table.h"

#ifndef MC_TARGET
#error "MC_TARGET must name the target of the including path"
#endif

/* Base64 encoding (three bytes to four characters per 32-bit lane). */

/* Bytes b0 b1 b2 of each group, placed as b1 b0 b2 b1 in its lane so that the
 * four 6-bit fields can be cut out with two multiplies. */
#define MC_ENC_SPREAD 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10

/* Per-range offsets from a 6-bit value to its character, by the class index
 * enc_chars computes: 0 lower case, 1-10 digits, 11 and 12 the last two
 * characters, 13 upper case. */
#define MC_ENC_OFFSETS(c62, c63)                                                         \
    'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,      \
        '0' - 52, '0' - 52, '0' - 52, (c62) - 62, (c63) - 63, 'A', 0, 0

MC_TARGET static inline __m128i enc_offsets128(int urlsafe) {
    return urlsafe ? _mm_setr_epi8(MC_ENC_OFFSETS('-', '_'))
                   : _mm_setr_epi8(MC_ENC_OFFSETS('+', '/'));
}

/* The four 6-bit fields of each lane's group, one a byte, in output order. */
MC_TARGET static inline __m128i enc_fields128(__m128i spread) {
    __m128i t0 = _mm_and_si128(spread, _mm_set1_epi32(0x0fc0fc00));
    __m128i t1 = _mm_mulhi_epu16(t0, _mm_set1_epi32(0x04000040));
    __m128i t2 = _mm_and_si128(spread, _mm_set1_epi32(0x003f03f0));
    __m128i t3 = _mm_mullo_epi16(t2, _mm_set1_epi32(0x01000010));
    return _mm_or_si128(t1, t3);
}

MC_TARGET static inline __m128i enc_chars128(__m128i fields, __m128i offsets) {
    __m128i cls = _mm_subs_epu8(fields, _mm_set1_epi8(51));
    __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), fields);
    cls = _mm_or_si128(cls, _mm_and_si128(upper, _mm_set1_epi8(13)));
    return _mm_add_epi8(_mm_shuffle_epi8(offsets, cls), fields);
}

/* Twelve bytes at in (sixteen readable) as sixteen characters. */
MC_TARGET static inline __m128i enc_block128(const uint8_t *in, __m128i offsets) {
    __m128i v = _mm_loadu_si128((const __m128i *)in);
    v = _mm_shuffle_epi8(v, _mm_setr_epi8(MC_ENC_SPREAD));
    return enc_chars128(enc_fields128(v), offsets);
}

/* Base64 decoding. A character is in either alphabet when the bit classes of
 * its high and low nibbles do not meet. */
#define MC_DEC_LOW_CLASSES                                                               \
    0x11, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x12, 0x06, 0x16, 0x06,  \
        0x16, 0x0a
#define MC_DEC_HIGH_CLASSES                                                              \
    (char)0xff, (char)0xff, 0x10, 0x02, 0x01, 0x04, 0x01, 0x0c, (char)0xff, (char)0xff,  \
        (char)0xff, (char)0xff, (char)0xff, (char)0xff, (char)0xff, (char)0xff
/* Offsets from a character to its value, by an index that is the high nibble
 * plus MC_DEC_NUDGE of the low one. The nudges move "-" (high nibble 2),
 * "/" and "_" (2 and 5, low nibble F) away from the others of their high
 * nibble, to slots of their own that no character of another offset shares. */
#define MC_DEC_NUDGE 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 9
#define MC_DEC_OFFSETS                                                                   \
    0, 0, 62 - '+', 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 62 - '-', 0, -'A', 63 - '/', \
        26 - 'a', -'A', 63 - '_', 26 - 'a'

/* The values of sixteen characters; *bad gets a bit for each one outside both
 * alphabets (its value is then meaningless). */
MC_TARGET static inline __m128i dec_values128(__m128i v, unsigned *bad) {
    const __m128i nibble = _mm_set1_epi8(0x0f);
    __m128i hi = _mm_and_si128(_mm_srli_epi32(v, 4), nibble);
    __m128i lo = _mm_and_si128(v, nibble);
    __m128i classes = _mm_and_si128(_mm_shuffle_epi8(_mm_setr_epi8(MC_DEC_LOW_CLASSES), lo),
                                    _mm_shuffle_epi8(_mm_setr_epi8(MC_DEC_HIGH_CLASSES), hi));
    *bad = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(classes, _mm_setzero_si128())) ^ 0xffffu;
    __m128i index = _mm_add_epi8(hi, _mm_shuffle_epi8(_mm_setr_epi8(MC_DEC_NUDGE), lo));
    return _mm_add_epi8(v, _mm_shuffle_epi8(_mm_setr_epi8(MC_DEC_OFFSETS), index));
}

/* Each lane's four 6-bit values as 24 bits, in the lane's low three bytes
 * most significant first... */
MC_TARGET static inline __m128i dec_merge128(__m128i values) {
    __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
}

/* ...and those bytes gathered: twelve bytes of output at the front. */
#define MC_DEC_GATHER 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

MC_TARGET static inline __m128i dec_pack128(__m128i values) {
    return _mm_shuffle_epi8(dec_merge128(values), _mm_setr_epi8(MC_DEC_GATHER));
}

static inline int is_b64_skip(uint8_t c) {
    return (unsigned)(c - '\t') < 5; /* tab, LF, VT, FF, CR */
}

/* After a block whose characters flagged in bad (not zero) lie outside the
 * alphabets: takes the whole groups before the first of them, and when that one
 * is a control between groups, the controls from there. Returns whether the
 * kernel goes on. */
static inline int dec_resume(const uint8_t *in, size_t n, size_t *i, size_t *o, uint64_t bad) {
    unsigned clean = (unsigned)__builtin_ctzll(bad), whole = clean & ~3u;
    *i += whole;
    *o += whole / 4 * 3;
    if (whole != clean || !is_b64_skip(in[*i]))
        return 0;
    while (*i < n && is_b64_skip(in[*i]))
        ++*i;
    return 1;
}

/* The end of a Base64 kernel from in[i] (out[o]) on: blocks of sixteen while
 * twenty-four characters are left, which keeps the 16-byte store inside the
 * scratch area. Returns the kernel's result. */
MC_TARGET static inline size_t dec_finish128(const uint8_t *in, size_t n, uint8_t *out, size_t i,
                                             size_t o, size_t *written) {
    while (n - i >= 24) {
        unsigned bad;
        __m128i values = dec_values128(_mm_loadu_si128((const __m128i *)(in + i)), &bad);
        _mm_storeu_si128((__m128i *)(out + o), dec_pack128(values));
        if (!bad) {
            i += 16;
            o += 12;
        } else if (!dec_resume(in, n, &i, &o, bad)) {
            break;
        }
    }
    *written = o;
    return i;
}

/* Quoted-printable decoding. */

/* The values of sixteen hexadecimal digits (either case); *ok marks the bytes
 * that are digits. */
MC_TARGET static inline __m128i hex_values128(__m128i v, __m128i *ok) {
    __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    __m128i l = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(5)), l);
    *ok = _mm_or_si128(digit, letter);
    return _mm_blendv_epi8(_mm_add_epi8(l, _mm_set1_epi8(10)), d, digit);
}

/* Decodes the sixteen bytes at in by all the rules at once (eighteen readable:
 * a token that starts in the last two reaches past them). *carry holds the
 * bytes at in[0] and in[1] that end a token begun before, as bits 0 and 1, and
 * receives those of the next sixteen. Every token is decided by its own bytes:
 * an escape's digits, a soft line break's LF and CR, and the LF after a CR are
 * never the start of a token themselves, so the removals of the rules may
 * simply be combined. Returns the bytes written to out (at most sixteen). */
MC_TARGET static inline size_t qp_window128(const uint8_t *in, uint8_t *out, unsigned *carry) {
    __m128i v = _mm_loadu_si128((const __m128i *)in);
    __m128i eq = _mm_cmpeq_epi8(v, _mm_set1_epi8('='));
    __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
    if ((_mm_movemask_epi8(_mm_or_si128(eq, cr)) | *carry) == 0) {
        _mm_storeu_si128((__m128i *)out, v);
        return 16;
    }
    __m128i v1 = _mm_loadu_si128((const __m128i *)(in + 1));
    __m128i v2 = _mm_loadu_si128((const __m128i *)(in + 2));
    __m128i ok1, ok2;
    __m128i h1 = hex_values128(v1, &ok1), h2 = hex_values128(v2, &ok2);
    __m128i lf1 = _mm_cmpeq_epi8(v1, _mm_set1_epi8('\n'));
    __m128i cr1 = _mm_cmpeq_epi8(v1, _mm_set1_epi8('\r'));
    __m128i lf2 = _mm_cmpeq_epi8(v2, _mm_set1_epi8('\n'));
    __m128i escape = _mm_and_si128(eq, _mm_and_si128(ok1, ok2));
    unsigned three = (unsigned)_mm_movemask_epi8(
        _mm_or_si128(escape, _mm_and_si128(eq, _mm_and_si128(cr1, lf2))));
    unsigned soft_lf = (unsigned)_mm_movemask_epi8(_mm_and_si128(eq, lf1));
    unsigned crlf = (unsigned)_mm_movemask_epi8(_mm_and_si128(cr, lf1));
    unsigned escapes = (unsigned)_mm_movemask_epi8(escape);
    /* Escapes keep their first byte (the decoded one); soft breaks (two or
     * three bytes) and the CR of CRLF vanish. */
    unsigned removed = three << 1 | three << 2 | (three & ~escapes) | soft_lf | soft_lf << 1 |
                       crlf | *carry;
    *carry = removed >> 16;
    __m128i high = _mm_and_si128(_mm_slli_epi16(h1, 4), _mm_set1_epi8((char)0xf0));
    __m128i bytes = _mm_blendv_epi8(v, _mm_or_si128(high, h2), escape);
    bytes = _mm_blendv_epi8(bytes, _mm_set1_epi8('\n'), _mm_andnot_si128(lf1, cr));
    unsigned keep = ~removed & 0xffff;
    unsigned k0 = keep & 0xff, k1 = keep >> 8;
    __m128i gather = _mm_unpacklo_epi64(
        _mm_loadl_epi64((const __m128i *)mc_compact_shuffle[k0]),
        _mm_loadl_epi64((const __m128i *)mc_compact_shuffle[k1]));
    gather = _mm_add_epi8(gather, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
    bytes = _mm_shuffle_epi8(bytes, gather);
    _mm_storel_epi64((__m128i *)out, bytes);
    _mm_storel_epi64((__m128i *)(out + mc_compact_count[k0]), _mm_unpackhi_epi64(bytes, bytes));
    return (size_t)mc_compact_count[k0] + mc_compact_count[k1];
}

/* The end of a quoted-printable kernel from in[i] (out[o], with the carry of
 * the windows before): windows of sixteen while eighteen bytes are left. The
 * prefix decoded ends past the bytes the last carry says belong to a token.
 * Returns the kernel's result. */
MC_TARGET static inline size_t qp_finish128(const uint8_t *in, size_t n, uint8_t *out, size_t i,
                                            size_t o, unsigned carry, size_t *written) {
    for (; n - i >= 18; i += 16)
        o += qp_window128(in + i, out + o, &carry);
    *written = o;
    return i + (carry ? 32u - (unsigned)__builtin_clz(carry) : 0);
}

#endif
