/* The SSSE3 and SSE4.1 path: sixteen characters at a time. */
#define MC_TARGET __attribute__((target("ssse3,sse4.1")))
#include "simd128.h"

#include "kernels.h"

MC_TARGET static size_t b64encode_sse41(const uint8_t *in, size_t n, int urlsafe,
                                        uint8_t *out) {
    const __m128i offsets = enc_offsets128(urlsafe);
    size_t i = 0;
    /* Each block loads sixteen bytes but uses twelve, so the loop needs sixteen left, and the
       count returned is a multiple of three. With n = 40, blocks start at 0, 12 and 24; 36 is
       returned with 48 characters written. */
    for (; n - i >= 16; i += 12, out += 16)
        _mm_storeu_si128((__m128i *)out, enc_block128(in + i, offsets));
    return i;
}

MC_TARGET static size_t b64decode_sse41(const uint8_t *in, size_t n, uint8_t *out,
                                        size_t *written) {
    return dec_finish128(in, n, out, 0, 0, written);
}

MC_TARGET static size_t qpdecode_sse41(const uint8_t *in, size_t n, uint8_t *out,
                                       size_t *written) {
    /* No window came before, so the carry starts at zero. */
    return qp_finish128(in, n, out, 0, 0, 0, written);
}

const struct mc_kernels mc_sse41_kernels = {
    .b64encode = b64encode_sse41,
    .b64decode = b64decode_sse41,
    .qpdecode = qpdecode_sse41,
};
