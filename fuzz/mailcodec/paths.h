/* The instruction-set paths a fuzz target compares: every one this processor
 * supports. The ones it lacks are named once on standard error. */
#ifndef FUZZ_MAILCODEC_PATHS_H
#define FUZZ_MAILCODEC_PATHS_H

#include <stdio.h>

#include "mailcodec/paths.h"

static inline void fuzz_paths_report(void) {
    for (int p = 0; p < MC_PATH_COUNT; ++p)
        if (!mc_path_supported((enum mc_path)p))
            fprintf(stderr, "mailcodec: this processor lacks the %s path; not compared\n",
                    mc_path_name((enum mc_path)p));
}

int LLVMFuzzerInitialize(int *argc, char ***argv) {
    (void)argc;
    (void)argv;
    fuzz_paths_report();
    return 0;
}

#define FOR_EACH_PATH(p)                                                                  \
    for (enum mc_path p = MC_PATH_SCALAR; p < MC_PATH_COUNT; p = (enum mc_path)(p + 1))   \
        if (mc_path_supported(p))

#endif
