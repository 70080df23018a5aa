/*
 * Finds the processors the process may use, offers up to three placements from them and applies
 * one to the calling thread; an unpinned placement restores the set saved by placements_find,
 * which therefore has to run first.
 */
#define _GNU_SOURCE
#include "placement.h"

#include <pthread.h>
#include <sched.h>

static cpu_set_t allowed;

int placements_find(placement_t out[3])
{
    int cpus[CPU_SETSIZE], count = 0, n = 0;

    out[n++] = (placement_t){"unpinned", 0, {-1, -1}};
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return n;
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &allowed))
            cpus[count++] = c;
    if (count >= 2)
        out[n++] = (placement_t){"adjacent", 1, {cpus[0], cpus[1]}};
    /* Below four processors cpus[count / 2] would be cpus[1], the adjacent pair again. */
    if (count >= 4)
        out[n++] = (placement_t){"distant", 1, {cpus[0], cpus[count / 2]}};
    return n;
}

void placement_apply(const placement_t *placement, int which)
{
    cpu_set_t set;
    if (placement->pinned) {
        CPU_ZERO(&set);
        CPU_SET(placement->cpu[which], &set);
    } else {
        set = allowed;
    }
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}
