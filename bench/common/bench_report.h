/* Machine-readable figures of a benchmark, for the summary table of
 * scripts/bench. A benchmark prints its own report as it likes and, beside it,
 * calls bench_report() once per figure. When ZENNO_BENCH_OUT names a file, the
 * figure is appended to it as one tab-separated line:
 *
 *   benchmark figure value unit anchor anchor_value anchor_unit ratio goal met
 *
 * Otherwise nothing happens. Each line goes out in one write to a file opened
 * for appending, so benchmarks running side by side never mix their lines.
 * Usable from C and C++. */
#ifndef ZENNO_BENCH_REPORT_H
#define ZENNO_BENCH_REPORT_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Copies `text` into `out` (of `size` bytes) with tabs and line breaks made
 * spaces, since they would split the line's fields. */
static inline void bench_report_field(char* out, size_t size, const char* text) {
  size_t i = 0;
  for (; text != NULL && text[i] != '\0' && i + 1 < size; i++)
    out[i] = (text[i] == '\t' || text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
  out[i] = '\0';
}

/* Whether scripts/bench asked for a short run (ZENNO_BENCH_QUICK=1). */
static inline int bench_quick(void) {
  const char* quick = getenv("ZENNO_BENCH_QUICK");
  return quick != NULL && strcmp(quick, "1") == 0;
}

/* One figure: `value` in `unit`, beside the anchor measured in the same run;
 * `ratio` as the goal states it, `goal` in words ("ratio >= 0.80"), `met`
 * whether the goal was reached: 1 or 0, or -1 for a figure shown beside the
 * others that has no goal of its own (goal "-"). Returns 0, or -1 when the file cannot be
 * written (the benchmark's own output is not affected). */
static inline int bench_report(const char* benchmark, const char* figure, double value,
                               const char* unit, const char* anchor, double anchor_value,
                               const char* anchor_unit, double ratio, const char* goal, int met) {
  const char* path = getenv("ZENNO_BENCH_OUT");
  char f[6][256];
  char line[2048];
  int length, fd;
  ssize_t written;

  if (path == NULL || path[0] == '\0') return 0;
  bench_report_field(f[0], sizeof f[0], benchmark);
  bench_report_field(f[1], sizeof f[1], figure);
  bench_report_field(f[2], sizeof f[2], unit);
  bench_report_field(f[3], sizeof f[3], anchor);
  bench_report_field(f[4], sizeof f[4], anchor_unit);
  bench_report_field(f[5], sizeof f[5], goal);
  length = snprintf(line, sizeof line, "%s\t%s\t%.6g\t%s\t%s\t%.6g\t%s\t%.4g\t%s\t%s\n", f[0], f[1],
                    value, f[2], f[3], anchor_value, f[4], ratio, f[5],
                    met < 0 ? "-"
                    : met   ? "met"
                            : "missed");
  if (length < 0 || (size_t)length >= sizeof line) return -1;
  fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  written = write(fd, line, (size_t)length);
  close(fd);
  return written == length ? 0 : -1;
}

#endif
