/* The instruction-set paths of the codecs in codecs.h.
 *
 * Every codec has a scalar path and vector paths for SSSE3 with SSE4.1, for
 * AVX2 and for AVX-512 (BW, VBMI and VBMI2, with BMI2); all give the same bytes for the
 * same input. The codecs of codecs.h run
 * on the path chosen once when the library is loaded: the widest one the
 * processor supports, or the one ZENNO_MAILCODEC_PATH names ("scalar",
 * "sse4.1", "avx2", "avx512") when the processor supports it, else the widest supported
 * one below it. The functions here run a codec on a path of the caller's
 * choosing, for tests, fuzzers and benchmarks that compare the paths.
 */
#ifndef MAILCODEC_PATHS_H
#define MAILCODEC_PATHS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum mc_path { MC_PATH_SCALAR, MC_PATH_SSE41, MC_PATH_AVX2, MC_PATH_AVX512, MC_PATH_COUNT };

/* "scalar", "sse4.1", "avx2" or "avx512"; NULL for a value outside the enumeration. */
const char *mc_path_name(enum mc_path path);

/* Whether this processor can run the path (the scalar one always). */
int mc_path_supported(enum mc_path path);

/* The path the codecs of codecs.h run on. */
enum mc_path mc_path_active(void);

/* The codecs of codecs.h on one path, which must be supported; same contracts. */
size_t mc_b64encode_on(enum mc_path path, const uint8_t *in, size_t n, int urlsafe,
                       uint32_t line_length, uint8_t *out);
size_t mc_b64decode_on(enum mc_path path, const uint8_t *in, size_t n, uint8_t *out,
                       size_t *stop);
size_t mc_qpdecode_on(enum mc_path path, const uint8_t *in, size_t n, uint8_t *out);

#ifdef __cplusplus
}
#endif

#endif
