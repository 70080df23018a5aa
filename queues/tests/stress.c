/* Many producers and consumers on one queue: every message must arrive exactly
 * once, intact, and each consumer must see each producer's messages in the
 * order they were sent.
 *
 * usage: queues_stress PRODUCERS CONSUMERS MESSAGES_PER_PRODUCER [one-cpu]
 * With one-cpu every thread runs on the processor the program started on, where
 * the queue blocks at once instead of spinning. */
#define _GNU_SOURCE
#include <inttypes.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "queues/a_context.h"
#include "queues/a_thread.h"
#include "queues/json_msg.h"

/* Sizes the thread arrays and each consumer's last array, so main refuses larger counts. */
#define MAX_THREADS 64

/* Main sets this and the settings below before it starts a thread and leaves them alone until all
   are joined, so the threads read them without a lock. */
static a_squeue_t *queue;
static int producers, consumers;
static uint32_t per_producer;
static atomic_int *seen;         /* deliveries of each (producer, sequence) */
static atomic_int failures;

/* Written only by its own thread; main reads received after the join, so the fields need no
   atomics. */
struct consumer {
    pthread_t thread;
    /* Wider than the 32-bit sequence, so that the starting value -1 lies below every sequence, 0
       included. */
    int64_t last[MAX_THREADS];   /* last sequence seen from each producer */
    long received;
};

struct producer {
    pthread_t thread;
    int id;
};

static void fail(const char *what, int producer, uint32_t sequence)
{
    /* Every failure counts, but only the first ten are printed: the call returns the count before
       the addition, 0 to 9 for those. */
    if (atomic_fetch_add(&failures, 1) < 10)
        fprintf(stderr, "queues_stress: %s (producer %d, message %" PRIu32 ")\n", what, producer,
                sequence);
}

static void *produce(void *arg)
{
    struct producer *self = arg;
    /* Large enough for the longest text, "payload 63/4294967295", at 21 characters and a
       terminator. */
    char id[16], payload[32];
    snprintf(id, sizeof id, "%d", self->id);
    for (uint32_t seq = 0; seq < per_producer; seq++) {
        snprintf(payload, sizeof payload, "payload %d/%" PRIu32, self->id, seq);
        if (!json_msg_send(queue, seq, id, payload))
            fail("send refused", self->id, seq);
    }
    return NULL;
}

static void *consume(void *arg)
{
    struct consumer *self = arg;
    uint32_t seq;
    const char *id, *payload;
    mmsg_queue_elem_t *elem;
    char expected[32];

    for (int p = 0; p < producers; p++)
        self->last[p] = -1;
    /* Ends when the queue is closed and drained. id and payload point into elem, so it is freed
       only after all the checks. */
    while ((elem = json_msg_receive(queue, &seq, &id, &payload)) != NULL) {
        int p = atoi(id);
        self->received++;
        /* Must come first, because p and seq index last and seen below. */
        if (p < 0 || p >= producers || seq >= per_producer) {
            fail("message from nowhere", p, seq);
        } else {
            snprintf(expected, sizeof expected, "payload %d/%" PRIu32, p, seq);
            if (strcmp(payload, expected) != 0)
                fail("payload damaged", p, seq);
            /* Gaps are normal, since other consumers take the messages between: 0, 3, 7 is in
               order, while 3 followed by 3 or 2 is not. */
            if ((int64_t)seq <= self->last[p])
                fail("out of order", p, seq);
            self->last[p] = seq;
            /* One row per producer: with 1000 messages each, message 5 of producer 2 is cell 2005. */
            atomic_fetch_add(&seen[(size_t)p * per_producer + seq], 1);
        }
        json_msg_free(elem);
    }
    return NULL;
}

int main(int argc, char **argv)
{
    struct producer producer[MAX_THREADS];
    /* Static, so received starts at zero without being set. */
    static struct consumer consumer[MAX_THREADS];
    long total = 0;

    if (argc == 5 && strcmp(argv[4], "one-cpu") == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        /* Done before any thread exists, since new threads inherit the processor mask. */
        if (sched_setaffinity(0, sizeof one, &one) != 0) {
            perror("queues_stress: sched_setaffinity");
            return 1;
        }
        /* Lets the check below treat both forms of the command line as four arguments. */
        argc--;
    }
    /* Sets the three settings while testing them, from left to right. Text that is not a number
       converts to 0 and is refused. */
    if (argc != 4 || (producers = atoi(argv[1])) < 1 || producers > MAX_THREADS ||
        (consumers = atoi(argv[2])) < 1 || consumers > MAX_THREADS ||
        (per_producer = (uint32_t)strtoul(argv[3], NULL, 10)) < 1) {
        fprintf(stderr,
                "usage: queues_stress PRODUCERS CONSUMERS MESSAGES_PER_PRODUCER [one-cpu]\n");
        return 2;
    }
    seen = calloc((size_t)producers * per_producer, sizeof *seen);
    /* Must precede the queue's creation, which allocates through the current context. */
    qbridge_init(NULL);
    queue = json_msg_queue_create();
    if (seen == NULL || queue == NULL) {
        fprintf(stderr, "queues_stress: out of memory\n");
        return 1;
    }

    for (int c = 0; c < consumers; c++)
        if (!a_thread_create(&consumer[c].thread, consume, &consumer[c]))
            return 1;
    for (int p = 0; p < producers; p++) {
        producer[p].id = p;
        if (!a_thread_create(&producer[p].thread, produce, &producer[p]))
            return 1;
    }
    /* All sends have to be over before the close, or the queue would refuse the late ones. */
    for (int p = 0; p < producers; p++)
        a_thread_join(producer[p].thread, NULL);
    /* Consumers drain what is left and then see the close. */
    json_msg_queue_close(queue);
    for (int c = 0; c < consumers; c++) {
        a_thread_join(consumer[c].thread, NULL);
        total += consumer[c].received;
    }

    /* The consumers are joined, so the counts are final and each cell must be exactly 1. */
    for (int p = 0; p < producers; p++)
        for (uint32_t seq = 0; seq < per_producer; seq++) {
            int n = atomic_load(&seen[(size_t)p * per_producer + seq]);
            if (n != 1)
                fail(n == 0 ? "message lost" : "message delivered twice", p, seq);
        }
    json_msg_queue_destroy(queue);
    free(seen);

    printf("queues_stress: %d producers, %d consumers, %ld messages received, %d failures\n",
           producers, consumers, total, atomic_load(&failures));
    /* The total is checked as well as the failures, and a mismatch in either gives exit status 1. */
    return atomic_load(&failures) == 0 && total == (long)producers * per_producer ? 0 : 1;
}
