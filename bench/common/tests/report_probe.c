/* Hands its arguments to bench_report(), so the tests can compare the C
 * helper's line with the Python helper's.
 * usage: report_probe BENCHMARK FIGURE VALUE UNIT ANCHOR ANCHOR_VALUE ANCHOR_UNIT RATIO GOAL MET */
#include <stdio.h>
#include <stdlib.h>

#include "bench_report.h"

int main(int argc, char **argv)
{
    if (argc != 11) {
        fprintf(stderr, "report_probe: ten arguments\n");
        return 2;
    }
    return bench_report(argv[1], argv[2], atof(argv[3]), argv[4], argv[5], atof(argv[6]), argv[7],
                        atof(argv[8]), argv[9], atoi(argv[10])) == 0 ? 0 : 1;
}
