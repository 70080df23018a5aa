/* The SSSE3 and SSE4.1 path: sixteen characters at a time. */
#define MC_TARGET __attribute__((target("ssse3,sse4.1")))
#include "simd128.h"

#include "kernels.h"

MC_TARGET static size_t b64encode_sse41(const uint8_t *in, size_t n, int urlsafe,
                                        uint8_t *out) {
    const __m128i offsets = enc_offsets128(urlsafe);
    size_t i = 0;
    for (; n - i >= 16; i += 12, out += 16)
        _mm_storeu_si128((__m128i *)out, enc_block128(in + i, offsets));
    return i;
}

MC_TARGET static size_t b64decode_sse41(const uint8_t *in, size_t n, uint8_t *out,
                                        size_t *written) {
    size_t i = 0, o = 0;
    /* Twenty-four characters left keep the sixteen-byte store inside the scratch
     * area. */
    while (n - i >= 24) {
        unsigned bad;
        __m128i values = dec_values128(_mm_loadu_si128((const __m128i *)(in + i)), &bad);
        _mm_storeu_si128((__m128i *)(out + o), dec_pack128(values));
        if (!bad) {
            i += 16;
            o += 12;
            continue;
        }
        if (!dec_resume(in, n, &i, &o, bad))
            break;
    }
    *written = o;
    return i;
}

MC_TARGET static size_t qpdecode_sse41(const uint8_t *in, size_t n, uint8_t *out,
                                       size_t *written) {
    size_t i = 0, o = 0;
    unsigned carry = 0;
    for (; n - i >= 18; i += 16)
        o += qp_window128(in + i, out + o, &carry);
    *written = o;
    return i + qp_carried(carry);
}

const struct mc_kernels mc_sse41_kernels = {
    .b64encode = b64encode_sse41,
    .b64decode = b64decode_sse41,
    .qpdecode = qpdecode_sse41,
};
