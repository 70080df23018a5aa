/* Thread-safe blocking FIFO queue (unit asqueue).
 *
 * Any number of producers and consumers may use a queue at once; every
 * operation holds the queue's mutex for its whole length and none holds two
 * queues' mutexes. A queue owns the elements on its list; pop hands an element
 * to the caller.
 *
 * Lifecycle: created open; close may be called any number of times; after
 * close, pushes fail, pop_nowait still drains, and pop drains and then returns
 * null at once. The owner destroys the queue after every thread that might use
 * it has stopped.
 */
#ifndef ZENNO_QUEUES_ASQUEUE_H
#define ZENNO_QUEUES_ASQUEUE_H

#include <pthread.h>
#include <stdint.h>

#include "queues/asllist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shared by address between the copies of the library: field order and types
 * are part of the in-memory format. */
typedef struct a_squeue {
    pthread_mutex_t mutex;     /* guards every other field */
    pthread_cond_t not_empty;  /* broadcast when the list stops being empty, and at close */
    a_sllist_t list;           /* the queued elements */
    int32_t is_open;           /* 1 after init, 0 after close */
} a_squeue_t;

/* Makes mutex and condition and an empty, open queue of elements of
 * elem_size bytes. Returns 1, or 0 when a primitive could not be made (nothing
 * is left to destroy then). */
int a_squeue_init(a_squeue_t *q, int32_t elem_size);

/* Destroys mutex and condition and frees the elements still queued. The
 * record itself belongs to the caller. */
void a_squeue_destroy(a_squeue_t *q);

/* A zeroed element of the queue's element size, or null; free. */
void *a_squeue_elem_new(a_squeue_t *q);
void a_squeue_elem_free(void *elem);

/* Appends elem and returns 1 while the queue is open. On a closed queue
 * returns 0 and elem stays the caller's. */
int a_squeue_push(a_squeue_t *q, void *elem);

/* Waits until the queue holds an element or is closed; returns the head, or
 * null once the queue is closed and empty. */
void *a_squeue_pop(a_squeue_t *q);

/* The head, or null when the queue is empty (open or closed). */
void *a_squeue_pop_nowait(a_squeue_t *q);

/* 1 while open, 0 once closed. */
int a_squeue_is_open(a_squeue_t *q);

/* Closes the queue and wakes every waiting consumer. Idempotent. */
void a_squeue_close(a_squeue_t *q);

#ifdef __cplusplus
}
#endif

#endif
