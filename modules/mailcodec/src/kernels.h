/* Block kernels: the part of each codec that differs between instruction-set
 * paths. A kernel handles the long regular stretches of its input and returns
 * how far it got; the drivers (base64_encode.c, base64_decode.c,
 * quoted_printable.c) apply the full rules to whatever it leaves, so each path
 * gives the same bytes as the scalar one. */
#ifndef MAILCODEC_KERNELS_H
#define MAILCODEC_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "mailcodec/paths.h"

/* The 64 characters of an alphabet in value order. */
extern const char mc_standard_alphabet[64];
extern const char mc_urlsafe_alphabet[64];

/* The value of each byte in either alphabet; 0x40 marks the controls skipped
 * between characters, 0x80 every other byte. */
extern const uint8_t mc_b64_values[256];

struct mc_kernels {
    /* Encodes a prefix of in[0..n) of whole groups of three bytes; returns its
     * length and writes exactly 4/3 of it to out. */
    size_t (*b64encode)(const uint8_t *in, size_t n, int urlsafe, uint8_t *out);
    /* Decodes a prefix of in[0..n) made of whole groups of four alphabet
     * characters, with the skipped controls allowed only between groups, and
     * returns its length; *written receives the bytes it decodes to. May use
     * all of out[0 .. 3 * (n / 4)) as scratch. */
    size_t (*b64decode)(const uint8_t *in, size_t n, uint8_t *out, size_t *written);
    /* Decodes a prefix of in[0..n) that ends between two of the rules' tokens
     * (the scalar kernel: one of bytes other than CR and "="); returns its
     * length, *written the bytes it decodes to. May use all of out[0..n) as
     * scratch. */
    size_t (*qpdecode)(const uint8_t *in, size_t n, uint8_t *out, size_t *written);
};

/* The scalar kernels, which the other paths also leave their short ends to. */
size_t mc_b64encode_groups(const uint8_t *in, size_t n, int urlsafe, uint8_t *out);
size_t mc_b64decode_groups(const uint8_t *in, size_t n, uint8_t *out, size_t *written);
size_t mc_qpdecode_words(const uint8_t *in, size_t n, uint8_t *out, size_t *written);

extern const struct mc_kernels mc_scalar_kernels;
extern const struct mc_kernels mc_sse41_kernels;
extern const struct mc_kernels mc_avx2_kernels;
extern const struct mc_kernels mc_avx512_kernels;

/* The kernels of a supported path. */
const struct mc_kernels *mc_kernels_of(enum mc_path path);

/* The drivers: a codec of codecs.h on the given kernels. */
size_t mc_b64encode_with(const struct mc_kernels *k, const uint8_t *in, size_t n, int urlsafe,
                         uint32_t line_length, uint8_t *out);
size_t mc_b64decode_with(const struct mc_kernels *k, const uint8_t *in, size_t n, uint8_t *out,
                         size_t *stop);
size_t mc_qpdecode_with(const struct mc_kernels *k, const uint8_t *in, size_t n, uint8_t *out);

#endif
