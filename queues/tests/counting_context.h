/* An allocator context for tests: counts what passes through it and can be
 * told to refuse allocations, so tests can see leaks, double frees across the
 * copies of the library, and the out-of-memory paths. */
#ifndef ZENNO_QUEUES_TESTS_COUNTING_CONTEXT_H
#define ZENNO_QUEUES_TESTS_COUNTING_CONTEXT_H

#include "queues/a_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The process's one counting context (its functions cannot tell contexts
 * apart, so there is only one). */
a_context_t *counting_context(void);

/* Makes the counting context current in this copy of the library, replacing
 * any other, and zeroes the counters. Only for tests. */
void counting_context_install(void);

long counting_allocations(void);
long counting_releases(void);

/* Lets the next `successes` allocations succeed and fails every one after
 * them; a negative value never fails. */
void counting_fail_after(long successes);

#ifdef __cplusplus
}
#endif

#endif
