/* The AVX2 path: thirty-two characters at a time, sixteen near the ends. */
#define MC_TARGET __attribute__((target("avx2")))
#include "simd128.h"

#include <string.h>

#include "kernels.h"

/* Encodes and decodes Base64 and decodes quoted-printable in 32-byte blocks with AVX2. Each kernel
   loops while enough input is readable, then goes on with 128-bit steps, handing its input and
   output positions to a finishing helper when decoding. Byte shuffles look up within each 16-byte
   lane, so tables are repeated in both lanes by this helper. */
MC_TARGET static inline __m256i twice(__m128i v) {
    return _mm256_broadcastsi128_si256(v);
}

MC_TARGET static size_t b64encode_avx2(const uint8_t *in, size_t n, int urlsafe, uint8_t *out) {
    const __m128i offsets = enc_offsets128(urlsafe);
    const __m256i offsets2 = twice(offsets);
    const __m256i spread = twice(_mm_setr_epi8(MC_ENC_SPREAD));
    size_t i = 0;
    /* Each lane takes twelve bytes; the second load starts twelve bytes on, so
     * twenty-eight must be readable. */
    for (; n - i >= 28; i += 24, out += 32) {
        __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)(in + i))),
            _mm_loadu_si128((const __m128i *)(in + i + 12)), 1);
        v = _mm256_shuffle_epi8(v, spread);
        /* The masks and multiplications stand in for shifts that differ per 16-bit half: t1 moves
           two fields right by 10 and 6, t3 the other two left by 4 and 8. Each byte of fields then
           holds one 6-bit value. */
        __m256i t0 = _mm256_and_si256(v, _mm256_set1_epi32(0x0fc0fc00));
        __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
        __m256i t2 = _mm256_and_si256(v, _mm256_set1_epi32(0x003f03f0));
        __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
        __m256i fields = _mm256_or_si256(t1, t3);
        /* Reduces a value to the class that selects its offset: 0-25 give 13, 26-51 give 0, and
           52-63 give 1-12, so 62 and 63 have classes of their own and can differ between the
           alphabets. */
        __m256i cls = _mm256_subs_epu8(fields, _mm256_set1_epi8(51));
        __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), fields);
        cls = _mm256_or_si256(cls, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
        __m256i chars = _mm256_add_epi8(_mm256_shuffle_epi8(offsets2, cls), fields);
        _mm256_storeu_si256((__m256i *)out, chars);
    }
    /* Loads sixteen bytes but uses twelve. Both loops advance by multiples of three, so the
       returned length ends on a group; the driver encodes the rest. */
    for (; n - i >= 16; i += 12, out += 16)
        _mm_storeu_si128((__m128i *)out, enc_block128(in + i, offsets));
    return i;
}

/* dec_values128 on thirty-two characters. */
MC_TARGET static inline __m256i dec_values256(__m256i v, unsigned *bad) {
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    __m256i hi = _mm256_and_si256(_mm256_srli_epi32(v, 4), nibble);
    __m256i lo = _mm256_and_si256(v, nibble);
    __m256i classes =
        _mm256_and_si256(_mm256_shuffle_epi8(twice(_mm_setr_epi8(MC_DEC_LOW_CLASSES)), lo),
                         _mm256_shuffle_epi8(twice(_mm_setr_epi8(MC_DEC_HIGH_CLASSES)), hi));
    *bad = ~(unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256()));
    /* The high nibble alone cannot select the offset: "+", "-" and "/" share 2, and "Z" and "_"
       share 5. The low nibble therefore adjusts the index. */
    __m256i nudge = _mm256_shuffle_epi8(twice(_mm_setr_epi8(MC_DEC_NUDGE)), lo);
    __m256i index = _mm256_add_epi8(hi, nudge);
    return _mm256_add_epi8(v, _mm256_shuffle_epi8(twice(_mm_setr_epi8(MC_DEC_OFFSETS)), index));
}

/* Twenty-four bytes of output at the front. */
MC_TARGET static inline __m256i dec_pack256(__m256i values) {
    /* Joins four 6-bit values in two steps: 19, 22, 5 and 46 become 0x4d6 and 0x16e, then
       0x4d616e. */
    __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    __m256i merged = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    merged = _mm256_shuffle_epi8(merged, twice(_mm_setr_epi8(MC_DEC_GATHER)));
    /* Each lane has its twelve bytes in front; this closes the gap between them and moves the
       unused words 3 and 7 to the back. */
    return _mm256_permutevar8x32_epi32(merged, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

MC_TARGET static size_t b64decode_avx2(const uint8_t *in, size_t n, uint8_t *out,
                                       size_t *written) {
    size_t i = 0, o = 0;
    /* Forty-four characters left keep the 32-byte store inside the scratch area. */
    while (n - i >= 44) {
        unsigned bad;
        __m256i values = dec_values256(_mm256_loadu_si256((const __m256i *)(in + i)), &bad);
        /* Stored before bad is looked at: the bytes only count once o moves past them, and later
           stores overwrite the others. */
        _mm256_storeu_si256((__m256i *)(out + o), dec_pack256(values));
        if (!bad) {
            i += 32;
            o += 24;
        } else if (!dec_resume(in, n, &i, &o, bad)) {
            *written = o;
            return i;
        }
    }
    return dec_finish128(in, n, out, i, o, written);
}

/* hex_values128 on thirty-two bytes. */
MC_TARGET static inline __m256i hex_values256(__m256i v, __m256i *ok) {
    /* The subtraction wraps below "0", and the unsigned minimum then tests for d <= 9, as AVX2
       compares bytes only as signed: "/" becomes 255 and fails. */
    __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    /* Setting 0x20 folds upper case into lower: "F" gives 5, and 15 once ten is added. For bytes
       that are no hex digit the value means nothing, so callers must consult ok. */
    __m256i l = _mm256_sub_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    __m256i letter = _mm256_cmpeq_epi8(_mm256_min_epu8(l, _mm256_set1_epi8(5)), l);
    *ok = _mm256_or_si256(digit, letter);
    return _mm256_blendv_epi8(_mm256_add_epi8(l, _mm256_set1_epi8(10)), d, digit);
}

MC_TARGET static inline unsigned mask_of(__m256i v) {
    return (unsigned)_mm256_movemask_epi8(v);
}

/* Uses only the low eight bits of keep, so callers may pass a shifted mask with higher bits still
   set. */
static inline uint64_t gather_mask(unsigned keep) {
    uint64_t m;
    memcpy(&m, mc_compact_shuffle[keep & 0xff], 8);
    return m;
}

/* qp_window128 on thirty-two bytes (thirty-four readable). */
MC_TARGET static inline size_t qp_window256(const uint8_t *in, uint8_t *out, unsigned *carry) {
    __m256i v = _mm256_loadu_si256((const __m256i *)in);
    __m256i eq = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('='));
    __m256i cr = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'));
    /* With no "=", no CR and nothing carried in, the block is copied as it is, and carry rightly
       stays zero. */
    if ((mask_of(_mm256_or_si256(eq, cr)) | *carry) == 0) {
        _mm256_storeu_si256((__m256i *)out, v);
        return 32;
    }
    __m256i v1 = _mm256_loadu_si256((const __m256i *)(in + 1));
    __m256i v2 = _mm256_loadu_si256((const __m256i *)(in + 2));
    __m256i ok1, ok2;
    __m256i h1 = hex_values256(v1, &ok1), h2 = hex_values256(v2, &ok2);
    __m256i lf1 = _mm256_cmpeq_epi8(v1, _mm256_set1_epi8('\n'));
    __m256i cr1 = _mm256_cmpeq_epi8(v1, _mm256_set1_epi8('\r'));
    __m256i lf2 = _mm256_cmpeq_epi8(v2, _mm256_set1_epi8('\n'));
    __m256i escape = _mm256_and_si256(eq, _mm256_and_si256(ok1, ok2));
    uint64_t escapes = mask_of(escape);
    __m256i soft_crlf = _mm256_and_si256(eq, _mm256_and_si256(cr1, lf2));
    uint64_t three = mask_of(_mm256_or_si256(escape, soft_crlf));
    uint64_t soft_lf = mask_of(_mm256_and_si256(eq, lf1));
    uint64_t crlf = mask_of(_mm256_and_si256(cr, lf1));
    /* An escape keeps its first position for the decoded byte, a soft break loses all its bytes,
       and CRLF loses its CR. The masks are 64 bits wide so that a token may run past the window:
       an escape starting at byte 31 sets bits 32 and 33, and the carry of 3 drops the next
       window's first two bytes. */
    uint64_t removed = three << 1 | three << 2 | (three & ~escapes) | soft_lf | soft_lf << 1 |
                       crlf | *carry;
    *carry = (unsigned)(removed >> 32);
    /* The 16-bit shift spills bits into the neighbouring byte, which the mask clears. "=3D" gives
       0x30 | 0x0d, placed where the "=" stood. */
    __m256i high = _mm256_and_si256(_mm256_slli_epi16(h1, 4), _mm256_set1_epi8((char)0xf0));
    __m256i bytes = _mm256_blendv_epi8(v, _mm256_or_si256(high, h2), escape);
    /* Only a CR without a following LF is rewritten; in a CRLF the LF itself survives. */
    bytes = _mm256_blendv_epi8(bytes, _mm256_set1_epi8('\n'), _mm256_andnot_si256(lf1, cr));
    unsigned keep = ~(unsigned)removed;
    __m256i gather = _mm256_set_epi64x((long long)gather_mask(keep >> 24),
                                       (long long)gather_mask(keep >> 16),
                                       (long long)gather_mask(keep >> 8),
                                       (long long)gather_mask(keep));
    /* The table's indexes count within eight bytes, so the upper group of each lane needs 8 added. */
    gather = _mm256_add_epi8(gather, _mm256_set_epi64x(0x0808080808080808ll, 0,
                                                       0x0808080808080808ll, 0));
    bytes = _mm256_shuffle_epi8(bytes, gather);
    __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
    size_t c0 = mc_compact_count[keep & 0xff], c1 = mc_compact_count[keep >> 8 & 0xff];
    size_t c2 = mc_compact_count[keep >> 16 & 0xff], c3 = mc_compact_count[keep >> 24];
    /* The stores overlap and must run in this order, each covering the leftovers behind the
       previous group's kept bytes. Counts of 8, 6, 8 and 8 start at 0, 8, 14 and 22 and return 30. */
    _mm_storel_epi64((__m128i *)out, lo);
    _mm_storel_epi64((__m128i *)(out + c0), _mm_unpackhi_epi64(lo, lo));
    _mm_storel_epi64((__m128i *)(out + c0 + c1), hi);
    _mm_storel_epi64((__m128i *)(out + c0 + c1 + c2), _mm_unpackhi_epi64(hi, hi));
    return c0 + c1 + c2 + c3;
}

MC_TARGET static size_t qpdecode_avx2(const uint8_t *in, size_t n, uint8_t *out,
                                      size_t *written) {
    size_t i = 0, o = 0;
    unsigned carry = 0;
    for (; n - i >= 34; i += 32)
        o += qp_window256(in + i, out + o, &carry);
    /* The carry goes along because the last full window may have ended inside a token. */
    return qp_finish128(in, n, out, i, o, carry, written);
}

const struct mc_kernels mc_avx2_kernels = {
    .b64encode = b64encode_avx2,
    .b64decode = b64decode_avx2,
    .qpdecode = qpdecode_avx2,
};
