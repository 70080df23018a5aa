/* Queue speed between two threads, beside a pipe between the same two threads
 * measured in the same run.
 *
 *   ping-pong: one message each way through two queues, against one byte each
 *              way through two pipes. Goal: no slower than the pipe.
 *   one-way:   messages with two 32-byte texts from one thread to the other,
 *              against one-byte writes through a pipe. Goal: at least
 *              2,000,000 messages a second.
 *
 * Hand-over costs depend on where the two threads run, so each is measured
 * with the threads unpinned, on two adjacent processors and on two far apart
 * (placement.h).
 *
 * usage: queues_bench [ROUND_TRIPS [MESSAGES]]
 * Each figure is the median of five runs. */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "bench_report.h"
#include "placement.h"
#include "queues/a_thread.h"
#include "queues/json_msg.h"

#define RUNS 5
#define ONE_WAY_GOAL 2000000.0

static const char text1[] = "0123456789abcdef0123456789abcdef"; /* 32 bytes */
static const char text2[] = "fedcba9876543210fedcba9876543210";

static long iterations;
static const placement_t *placement;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void die(const char *what)
{
    perror(what);
    exit(1);
}

/* --- queues --------------------------------------------------------------- */

static a_squeue_t *there, *back;

static void receive_one(a_squeue_t *q)
{
    uint32_t n;
    const char *a, *b;
    mmsg_queue_elem_t *elem = json_msg_receive(q, &n, &a, &b);
    if (elem == NULL)
        die("receive");
    json_msg_free(elem);
}

static void send_one(a_squeue_t *q, long i)
{
    if (!json_msg_send(q, (uint32_t)i, text1, text2))
        die("send");
}

static void *queue_echo(void *arg)
{
    (void)arg;
    placement_apply(placement, 1);
    for (long i = 0; i < iterations; i++) {
        receive_one(there);
        send_one(back, i);
    }
    return NULL;
}

static void *queue_sink(void *arg)
{
    (void)arg;
    placement_apply(placement, 1);
    for (long i = 0; i < iterations; i++)
        receive_one(there);
    return NULL;
}

/* --- pipes ---------------------------------------------------------------- */

static int there_fd[2], back_fd[2];

static void pipe_read(int fd)
{
    char byte;
    if (read(fd, &byte, 1) != 1)
        die("read");
}

static void pipe_write(int fd)
{
    char byte = 1;
    if (write(fd, &byte, 1) != 1)
        die("write");
}

static void *pipe_echo(void *arg)
{
    (void)arg;
    placement_apply(placement, 1);
    for (long i = 0; i < iterations; i++) {
        pipe_read(there_fd[0]);
        pipe_write(back_fd[1]);
    }
    return NULL;
}

static void *pipe_sink(void *arg)
{
    (void)arg;
    placement_apply(placement, 1);
    for (long i = 0; i < iterations; i++)
        pipe_read(there_fd[0]);
    return NULL;
}

/* --- runs ----------------------------------------------------------------- */

enum kind { QUEUE_PING_PONG, PIPE_PING_PONG, QUEUE_ONE_WAY, PIPE_ONE_WAY };
#define KINDS (PIPE_ONE_WAY + 1)

/* Seconds for `count` iterations of one measurement. */
static double run_once(enum kind kind, long count)
{
    static void *(*const partner[])(void *) = {queue_echo, pipe_echo, queue_sink, pipe_sink};
    pthread_t thread;
    double start, seconds;

    iterations = count;
    if (!a_thread_create(&thread, partner[kind], NULL))
        die("thread");
    start = now();
    for (long i = 0; i < count; i++) {
        switch (kind) {
        case QUEUE_PING_PONG:
            send_one(there, i);
            receive_one(back);
            break;
        case PIPE_PING_PONG:
            pipe_write(there_fd[1]);
            pipe_read(back_fd[0]);
            break;
        case QUEUE_ONE_WAY:
            send_one(there, i);
            break;
        case PIPE_ONE_WAY:
            pipe_write(there_fd[1]);
            break;
        }
    }
    /* One-way runs end when the receiver has taken the last message. */
    a_thread_join(thread, NULL);
    seconds = now() - start;
    return seconds;
}

static int compare(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *seconds)
{
    qsort(seconds, RUNS, sizeof seconds[0], compare);
    return seconds[RUNS / 2];
}

static void report(const placement_t *where, long round_trips, long messages)
{
    double seconds[KINDS][RUNS];
    double queue_rtt, pipe_rtt, queue_rate, pipe_rate;
    char figure[128], goal[64];

    placement = where;
    placement_apply(where, 0);
    /* The kinds take turns, so that a busy moment on the machine hits the
     * queue and its anchor alike. */
    for (int r = 0; r < RUNS; r++)
        for (int kind = 0; kind < KINDS; kind++)
            seconds[kind][r] =
                run_once((enum kind)kind, kind <= PIPE_PING_PONG ? round_trips : messages);
    queue_rtt = median(seconds[QUEUE_PING_PONG]) / (double)round_trips;
    pipe_rtt = median(seconds[PIPE_PING_PONG]) / (double)round_trips;
    queue_rate = (double)messages / median(seconds[QUEUE_ONE_WAY]);
    pipe_rate = (double)messages / median(seconds[PIPE_ONE_WAY]);

    if (where->pinned)
        printf("threads on processors %d and %d (%s)\n", where->cpu[0], where->cpu[1], where->name);
    else
        printf("threads %s\n", where->name);
    printf("  %-28s %13.2f us %13.2f us %8.2f  ratio <= 1.00: %s\n", "ping-pong round trip",
           queue_rtt * 1e6, pipe_rtt * 1e6, queue_rtt / pipe_rtt,
           queue_rtt <= pipe_rtt ? "met" : "missed");
    printf("  %-28s %11.0f msg/s %11.0f msg/s %8.2f  figure >= %.0f msg/s: %s (%.2f of goal)\n",
           "one-way, two 32-byte texts", queue_rate, pipe_rate, queue_rate / pipe_rate,
           ONE_WAY_GOAL, queue_rate >= ONE_WAY_GOAL ? "met" : "missed", queue_rate / ONE_WAY_GOAL);

    snprintf(figure, sizeof figure, "ping-pong round trip (%s)", where->name);
    bench_report("queues_bench", figure, queue_rtt * 1e6, "us", "pipe", pipe_rtt * 1e6, "us",
                 queue_rtt / pipe_rtt, "ratio <= 1.00", queue_rtt <= pipe_rtt);
    snprintf(figure, sizeof figure, "one-way, two 32-byte texts (%s)", where->name);
    snprintf(goal, sizeof goal, "figure >= %.0f msg/s", ONE_WAY_GOAL);
    bench_report("queues_bench", figure, queue_rate, "msg/s", "pipe", pipe_rate, "msg/s",
                 queue_rate / pipe_rate, goal, queue_rate >= ONE_WAY_GOAL);
}

int main(int argc, char **argv)
{
    /* A quick run of scripts/bench takes a tenth of the counts. */
    long round_trips = argc > 1 ? atol(argv[1]) : bench_quick() ? 5000 : 50000;
    long messages = argc > 2 ? atol(argv[2]) : bench_quick() ? 100000 : 1000000;
    placement_t placements[3];
    int count;

    if (round_trips < 1 || messages < 1) {
        fprintf(stderr, "usage: queues_bench [ROUND_TRIPS [MESSAGES]]\n");
        return 2;
    }
    qbridge_init(NULL);
    there = json_msg_queue_create();
    back = json_msg_queue_create();
    if (there == NULL || back == NULL || pipe(there_fd) != 0 || pipe(back_fd) != 0)
        die("setup");

    printf("  %-28s %16s %16s %8s  %s\n", "measurement", "figure", "anchor: pipe", "ratio", "goal");
    count = placements_find(placements);
    for (int i = 0; i < count; i++)
        report(&placements[i], round_trips, messages);

    json_msg_queue_destroy(there);
    json_msg_queue_destroy(back);
    return 0;
}
