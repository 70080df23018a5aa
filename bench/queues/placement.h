/* Where the benchmark's two threads run. Hand-over costs depend on how close
 * the two processors are (a shared cache or not), and virtual machines do not
 * always tell, so the benchmark measures the threads unpinned, on two adjacent
 * processors and on two far apart in the numbering. */
#ifndef ZENNO_BENCH_PLACEMENT_H
#define ZENNO_BENCH_PLACEMENT_H

typedef struct {
  const char* name;
  int pinned; /* 0: wherever the scheduler puts them */
  int cpu[2]; /* the main thread's and the partner's processor */
} placement_t;

/* Fills up to three placements: unpinned, adjacent, distant. Returns how many
 * the processors the process may use allow. */
int placements_find(placement_t out[3]);

/* Moves the calling thread (0: main, 1: partner) to its processor, or back to
 * every processor the process may use. */
void placement_apply(const placement_t* placement, int which);

#endif
