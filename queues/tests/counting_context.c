/*
 * Wraps the C allocator with atomic counters and an optional budget. Both allocation functions ask
 * may_allocate first, which spends the budget and counts, and a refusal shows up as NULL. The
 * counters belong to the process, so a test installs the context again to start from zero.
 */
#include "counting_context.h"

#include <stdatomic.h>
#include <stdlib.h>

static atomic_long allocations;
static atomic_long releases;
static atomic_long budget = -1; /* allocations left before failing; negative: unlimited */

static int may_allocate(void)
{
    long left = atomic_load(&budget);
    while (left >= 0) {
        if (left == 0)
            return 0;
        /* A failed exchange reloads left, so the budget is tested again: with 1 left and two
           threads, one gets it and the other is refused. */
        if (atomic_compare_exchange_weak(&budget, &left, left - 1))
            break;
    }
    atomic_fetch_add(&allocations, 1);
    return 1;
}

static void *counting_malloc(size_t size)
{
    return may_allocate() ? malloc(size) : NULL;
}

static void *counting_calloc(size_t count, size_t size)
{
    return may_allocate() ? calloc(count, size) : NULL;
}

static void counting_free(void *ptr)
{
    /* Freeing NULL matches no allocation, so counting it would upset the balance. */
    if (ptr != NULL)
        atomic_fetch_add(&releases, 1);
    free(ptr);
}

static a_context_t context = {A_CONTEXT_VERSION, counting_malloc, counting_calloc, counting_free};

a_context_t *counting_context(void)
{
    return &context;
}

void counting_context_install(void)
{
    atomic_store(&allocations, 0);
    atomic_store(&releases, 0);
    atomic_store(&budget, -1);
    /* Without this, qbridge_init would refuse the context while a different one is current. */
    a_ctx = NULL;
    qbridge_init(&context);
}

long counting_allocations(void)
{
    return atomic_load(&allocations);
}

long counting_releases(void)
{
    return atomic_load(&releases);
}

void counting_fail_after(long successes)
{
    atomic_store(&budget, successes < 0 ? -1 : successes);
}
