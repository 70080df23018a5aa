/* The AVX-512 path (VBMI for Base64, VBMI2 for quoted-printable): sixty-four
 * characters at a time with byte permutes, compression and masked stores;
 * sixteen near the ends. */
#define MC_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi2")))
#include "simd128.h"

#include "kernels.h"

MC_TARGET static size_t b64encode_avx512(const uint8_t *in, size_t n, int urlsafe,
                                         uint8_t *out) {
    const __m128i offsets = enc_offsets128(urlsafe);
    /* Each 32-bit lane takes a group as b1 b0 b2 b1, whose four 6-bit fields a
     * multishift cuts out; the fields index the alphabet directly. */
    const __m512i spread = _mm512_setr_epi32(
        0x01020001, 0x04050304, 0x07080607, 0x0a0b090a, 0x0d0e0c0d, 0x10110f10, 0x13141213,
        0x16171516, 0x191a1819, 0x1c1d1b1c, 0x1f201e1f, 0x22232122, 0x25262425, 0x28292728,
        0x2b2c2a2b, 0x2e2f2d2e);
    const __m512i shifts = _mm512_set1_epi64(0x3036242a1016040all);
    const __m512i alphabet =
        _mm512_loadu_si512(urlsafe ? mc_urlsafe_alphabet : mc_standard_alphabet);
    size_t i = 0;
    for (; n - i >= 64; i += 48, out += 64) {
        __m512i v = _mm512_permutexvar_epi8(spread, _mm512_loadu_si512(in + i));
        v = _mm512_multishift_epi64_epi8(shifts, v);
        _mm512_storeu_si512(out, _mm512_permutexvar_epi8(v, alphabet));
    }
    for (; n - i >= 16; i += 12, out += 16)
        _mm_storeu_si128((__m128i *)out, enc_block128(in + i, offsets));
    return i;
}

/* Sixty-four values (each below 64) as forty-eight bytes at the front. */
MC_TARGET static inline __m512i dec_pack512(__m512i values) {
    const __m512i gather = _mm512_setr_epi32(
        0x06000102, 0x090a0405, 0x0c0d0e08, 0x16101112, 0x191a1415, 0x1c1d1e18, 0x26202122,
        0x292a2425, 0x2c2d2e28, 0x36303132, 0x393a3435, 0x3c3d3e38, 0, 0, 0, 0);
    __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
    __m512i merged = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
    return _mm512_permutexvar_epi8(gather, merged);
}

/* Byte positions: with a count added or taken away, the indices of permutes
 * that move values along. */
static const uint8_t positions[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
};

/* Sixty characters a step once controls appear, whatever they hold but stops:
 * the controls are squeezed out and what is left joins the up to three values
 * of an unfinished group carried from the step before. The steps' offsets do
 * not depend on the data, so the next load need not wait for this step's
 * counts, and no branch depends on where the line ends fall. */
enum { STEP = 60 };

MC_TARGET static size_t b64decode_avx512(const uint8_t *in, size_t n, uint8_t *out,
                                         size_t *written) {
    const __m512i low_half = _mm512_loadu_si512(mc_b64_values);
    const __m512i high_half = _mm512_loadu_si512(mc_b64_values + 64);
    const __m512i iota = _mm512_loadu_si512(positions);
    const uint64_t step = (1ull << STEP) - 1;
    __m512i carried = _mm512_setzero_si512();
    unsigned have = 0; /* values in carried */
    size_t i = 0, o = 0;
    /* Stores are masked to the bytes of whole groups: no scratch room needed.
     * Text without line breaks goes sixty-four characters a step up to its
     * first control or stop... */
    while (n - i >= 64) {
        __m512i v = _mm512_loadu_si512(in + i);
        __m512i values = _mm512_permutex2var_epi8(low_half, v, high_half);
        if (_mm512_test_epi8_mask(values, _mm512_set1_epi8((char)0xc0)) | _mm512_movepi8_mask(v))
            break;
        _mm512_mask_storeu_epi8(out + o, (1ull << 48) - 1, dec_pack512(values));
        i += 64;
        o += 48;
    }
    /* ...and from there on, the line ends being where they may, sixty a step. */
    while (n - i >= 64) {
        __m512i v = _mm512_loadu_si512(in + i);
        __m512i values = _mm512_permutex2var_epi8(low_half, v, high_half);
        /* The table flags the controls with bit 6 and the stops with bit 7; the
         * bytes of 128 and above, which the 128-entry look-up wraps, stop too. */
        uint64_t stops = _mm512_test_epi8_mask(values, _mm512_set1_epi8((char)0x80)) |
                         _mm512_movepi8_mask(v);
        if (stops & step)
            break;
        uint64_t keep = ~_mm512_test_epi8_mask(values, _mm512_set1_epi8(0x40)) & step;
        unsigned total = have + (unsigned)__builtin_popcountll(keep);
        __m512i packed = _mm512_maskz_compress_epi8(keep, values);
        __m512i behind = _mm512_sub_epi8(iota, _mm512_set1_epi8((char)have));
        __m512i joined = _mm512_or_si512(
            carried, _mm512_maskz_permutexvar_epi8(~0ull << have, behind, packed));
        unsigned groups = total / 4;
        _mm512_mask_storeu_epi8(out + o, (1ull << (groups * 3)) - 1, dec_pack512(joined));
        o += groups * 3;
        have = total % 4;
        carried = _mm512_maskz_permutexvar_epi8(
            (1ull << have) - 1, _mm512_add_epi8(iota, _mm512_set1_epi8((char)(groups * 4))),
            joined);
        i += STEP;
    }
    /* The carried values are read again by what follows: back to the first. */
    while (have) {
        --i;
        if (!is_b64_skip(in[i]))
            --have;
    }
    return dec_finish128(in, n, out, i, o, written);
}

/* qp_window128 on sixty-four bytes (sixty-six readable), the kept bytes
 * gathered by compression. */
MC_TARGET static inline size_t qp_window512(const uint8_t *in, uint8_t *out, unsigned *carry) {
    __m512i v = _mm512_loadu_si512(in);
    uint64_t eq = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('='));
    uint64_t cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    if ((eq | cr | *carry) == 0) {
        _mm512_storeu_si512(out, v);
        return 64;
    }
    __m512i v1 = _mm512_loadu_si512(in + 1), v2 = _mm512_loadu_si512(in + 2);
    const __m512i nine = _mm512_set1_epi8(9), five = _mm512_set1_epi8(5);
    const __m512i zero = _mm512_set1_epi8('0'), a = _mm512_set1_epi8('a');
    const __m512i lower = _mm512_set1_epi8(0x20), ten = _mm512_set1_epi8(10);
    __m512i d1 = _mm512_sub_epi8(v1, zero), d2 = _mm512_sub_epi8(v2, zero);
    __m512i l1 = _mm512_sub_epi8(_mm512_or_si512(v1, lower), a);
    __m512i l2 = _mm512_sub_epi8(_mm512_or_si512(v2, lower), a);
    uint64_t digit1 = _mm512_cmple_epu8_mask(d1, nine), digit2 = _mm512_cmple_epu8_mask(d2, nine);
    uint64_t ok1 = digit1 | _mm512_cmple_epu8_mask(l1, five);
    uint64_t ok2 = digit2 | _mm512_cmple_epu8_mask(l2, five);
    __m512i h1 = _mm512_mask_blend_epi8(digit1, _mm512_add_epi8(l1, ten), d1);
    __m512i h2 = _mm512_mask_blend_epi8(digit2, _mm512_add_epi8(l2, ten), d2);
    uint64_t lf1 = _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8('\n'));
    uint64_t cr1 = _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8('\r'));
    uint64_t lf2 = _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8('\n'));
    uint64_t escapes = eq & ok1 & ok2;
    uint64_t soft_crlf = eq & cr1 & lf2, soft_lf = eq & lf1;
    uint64_t three = escapes | soft_crlf;
    uint64_t removed = three << 1 | three << 2 | soft_crlf | soft_lf | soft_lf << 1 |
                       (cr & lf1) | *carry;
    /* What falls past the window: bits 64 and 65 of the shifts above. */
    *carry = (unsigned)((three >> 63 | three >> 62 | soft_lf >> 63) & 1) |
             (unsigned)(three >> 63) << 1;
    __m512i high = _mm512_and_si512(_mm512_slli_epi16(h1, 4), _mm512_set1_epi8((char)0xf0));
    __m512i bytes = _mm512_mask_blend_epi8(escapes, v, _mm512_or_si512(high, h2));
    bytes = _mm512_mask_blend_epi8(cr & ~lf1, bytes, _mm512_set1_epi8('\n'));
    uint64_t keep = ~removed;
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
    return (size_t)__builtin_popcountll(keep);
}

MC_TARGET static size_t qpdecode_avx512(const uint8_t *in, size_t n, uint8_t *out,
                                        size_t *written) {
    size_t i = 0, o = 0;
    unsigned carry = 0;
    for (; n - i >= 66; i += 64)
        o += qp_window512(in + i, out + o, &carry);
    return qp_finish128(in, n, out, i, o, carry, written);
}

const struct mc_kernels mc_avx512_kernels = {
    .b64encode = b64encode_avx512,
    .b64decode = b64decode_avx512,
    .qpdecode = qpdecode_avx512,
};
