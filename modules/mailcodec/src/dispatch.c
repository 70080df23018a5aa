/* The choice of instruction-set path, made once when the library is loaded. */
#include <stdlib.h>
#include <string.h>

#include "kernels.h"
#include "mailcodec/codecs.h"

/* Ties the public codecs to one set of kernels. When the library is loaded, choose_path settles
   active_path and active_kernels from the processor and the environment; afterwards they are only
   read. The plain entry points pass active_kernels to the drivers, while the "_on" variants look
   up the kernels of the path they are given and do not check that the processor supports it. */
static const char *const path_names[MC_PATH_COUNT] = {"scalar", "sse4.1", "avx2", "avx512"};

const char *mc_path_name(enum mc_path path) {
    /* The unsigned cast turns a negative value into a large one, so one comparison rejects both
       ends. */
    return (unsigned)path < MC_PATH_COUNT ? path_names[path] : NULL;
}

int mc_path_supported(enum mc_path path) {
    switch (path) {
    case MC_PATH_SCALAR:
        return 1;
    case MC_PATH_SSE41:
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    case MC_PATH_AVX2:
        return __builtin_cpu_supports("avx2");
    case MC_PATH_AVX512:
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt") &&
               __builtin_cpu_supports("bmi2");
    default:
        return 0;
    }
}

const struct mc_kernels mc_scalar_kernels = {
    .b64encode = mc_b64encode_groups,
    .b64decode = mc_b64decode_groups,
    .qpdecode = mc_qpdecode_words,
};

/* Written only by choose_path, before anything in this library can run. */
static enum mc_path active_path = MC_PATH_SCALAR;
static const struct mc_kernels *active_kernels = &mc_scalar_kernels;

__attribute__((constructor)) static void choose_path(void) {
    /* Needed before __builtin_cpu_supports here, because a constructor may run before the compiler
       runtime has set up its processor data. */
    __builtin_cpu_init();
    int limit = MC_PATH_COUNT - 1;
    const char *wanted = getenv("ZENNO_MAILCODEC_PATH");
    /* An unset variable or an unknown name leaves the limit at the widest path. */
    for (int p = 0; wanted && p < MC_PATH_COUNT; ++p)
        if (strcmp(wanted, path_names[p]) == 0)
            limit = p;
    /* Relies on the enumeration running from narrowest to widest: "avx512" on a processor with
       only AVX2 steps from 3 to 2. It ends at the scalar path at the latest, which is always
       supported. */
    while (!mc_path_supported((enum mc_path)limit))
        --limit;
    active_path = (enum mc_path)limit;
    active_kernels = mc_kernels_of(active_path);
}

enum mc_path mc_path_active(void) {
    return active_path;
}

/* The scalar kernels also answer for values outside the enumeration. */
const struct mc_kernels *mc_kernels_of(enum mc_path path) {
    switch (path) {
    case MC_PATH_SSE41:
        return &mc_sse41_kernels;
    case MC_PATH_AVX2:
        return &mc_avx2_kernels;
    case MC_PATH_AVX512:
        return &mc_avx512_kernels;
    default:
        return &mc_scalar_kernels;
    }
}

size_t mc_b64encode(const uint8_t *in, size_t n, int urlsafe, uint32_t line_length,
                    uint8_t *out) {
    return mc_b64encode_with(active_kernels, in, n, urlsafe, line_length, out);
}

size_t mc_b64decode(const uint8_t *in, size_t n, uint8_t *out, size_t *stop) {
    return mc_b64decode_with(active_kernels, in, n, out, stop);
}

size_t mc_qpdecode(const uint8_t *in, size_t n, uint8_t *out) {
    return mc_qpdecode_with(active_kernels, in, n, out);
}

size_t mc_b64encode_on(enum mc_path path, const uint8_t *in, size_t n, int urlsafe,
                       uint32_t line_length, uint8_t *out) {
    return mc_b64encode_with(mc_kernels_of(path), in, n, urlsafe, line_length, out);
}

size_t mc_b64decode_on(enum mc_path path, const uint8_t *in, size_t n, uint8_t *out,
                       size_t *stop) {
    return mc_b64decode_with(mc_kernels_of(path), in, n, out, stop);
}

size_t mc_qpdecode_on(enum mc_path path, const uint8_t *in, size_t n, uint8_t *out) {
    return mc_qpdecode_with(mc_kernels_of(path), in, n, out);
}
