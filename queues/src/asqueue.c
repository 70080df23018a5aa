/* sched_getaffinity and CPU_COUNT */
#define _GNU_SOURCE

#include "queues/asqueue.h"

#include <sched.h>

#include "queue_assert.h"
#include "queues/a_thread.h"

/* Hand-over between threads.
 *
 * A producer and a consumer meet on the queue's mutex for every message. A
 * default mutex puts a thread to sleep the moment it finds the mutex taken, and
 * waking it again costs two system calls, far more than the few instructions
 * the other side holds the mutex for. So a thread first tries the mutex for a
 * short while before it blocks on it.
 *
 * For the same reason a consumer that finds the queue empty watches it for a
 * few microseconds (about as long as a thread takes to wake) before it sleeps
 * on the condition: a producer that answers or keeps pace within that time
 * hands its message over without a system call on either side. The watch reads
 * the list's head and the open flag without the mutex, so the list and close
 * store them atomically; everything else happens under the mutex.
 *
 * Neither is done when the process may run on one processor only, where it
 * would just keep the other thread from running. */
#define LOCK_TRIES 100
#define WATCH_ROUNDS 500

static int may_spin(void)
{
    /* 0: not known yet, 1: more than one processor, -1: only one. */
    static int multiprocessor;
    int known = __atomic_load_n(&multiprocessor, __ATOMIC_RELAXED);
    if (known == 0) {
        cpu_set_t cpus;
        known = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1 ? 1 : -1;
        __atomic_store_n(&multiprocessor, known, __ATOMIC_RELAXED);
    }
    return known > 0;
}

static void lock_queue(a_squeue_t *q)
{
    if (may_spin()) {
        for (int i = 0; i < LOCK_TRIES; i++) {
            if (pthread_mutex_trylock(&q->mutex) == 0)
                return;
            __builtin_ia32_pause();
        }
    }
    a_mutex_lock(&q->mutex);
}

static int looks_ready(a_squeue_t *q)
{
    return __atomic_load_n(&q->list.head, __ATOMIC_RELAXED) != NULL ||
           !__atomic_load_n(&q->is_open, __ATOMIC_RELAXED);
}

/* Called and returns with the mutex held. */
static void watch_briefly(a_squeue_t *q)
{
    if (!may_spin())
        return;
    a_mutex_unlock(&q->mutex);
    for (int i = 0; i < WATCH_ROUNDS && !looks_ready(q); i++)
        __builtin_ia32_pause();
    lock_queue(q);
}

int a_squeue_init(a_squeue_t *q, int32_t elem_size)
{
    if (!a_mutex_init(&q->mutex))
        return 0;
    if (!a_condvar_init(&q->not_empty)) {
        a_mutex_destroy(&q->mutex);
        return 0;
    }
    a_sllist_init(&q->list, elem_size);
    q->is_open = 1;
    return 1;
}

void a_squeue_destroy(a_squeue_t *q)
{
    a_mutex_destroy(&q->mutex);
    a_condvar_destroy(&q->not_empty);
    a_sllist_free_all(&q->list);
}

void *a_squeue_elem_new(a_squeue_t *q)
{
    return a_sllist_elem_new(&q->list);
}

void a_squeue_elem_free(void *elem)
{
    a_sllist_elem_free(elem);
}

int a_squeue_push(a_squeue_t *q, void *elem)
{
    int pushed = 0;
    lock_queue(q);
    if (q->is_open) {
        int was_empty = a_sllist_empty(&q->list);
        a_sllist_push_back(&q->list, elem);
        /* Consumers only wait on an empty list, so only the first element
         * needs to wake them. */
        if (was_empty) {
            int ret = a_condvar_broadcast(&q->not_empty);
            A_ASSERT(ret);
        }
        pushed = 1;
    }
    a_mutex_unlock(&q->mutex);
    return pushed;
}

void *a_squeue_pop(a_squeue_t *q)
{
    void *elem;
    lock_queue(q);
    if (q->is_open && a_sllist_empty(&q->list))
        watch_briefly(q);
    while (q->is_open && a_sllist_empty(&q->list)) {
        int ret = a_condvar_wait(&q->not_empty, &q->mutex);
        A_ASSERT(ret);
    }
    elem = a_sllist_pop_front(&q->list);
    /* A closed queue still hands out what it holds; an open one is never left
     * empty by the loop above. */
    if (elem == NULL)
        A_ASSERT(!q->is_open);
    a_mutex_unlock(&q->mutex);
    return elem;
}

void *a_squeue_pop_nowait(a_squeue_t *q)
{
    void *elem;
    lock_queue(q);
    elem = a_sllist_pop_front(&q->list);
    a_mutex_unlock(&q->mutex);
    return elem;
}

int a_squeue_is_open(a_squeue_t *q)
{
    int is_open;
    lock_queue(q);
    is_open = q->is_open;
    a_mutex_unlock(&q->mutex);
    return is_open;
}

void a_squeue_close(a_squeue_t *q)
{
    int ret;
    lock_queue(q);
    __atomic_store_n(&q->is_open, 0, __ATOMIC_RELAXED);
    ret = a_condvar_broadcast(&q->not_empty);
    A_ASSERT(ret);
    a_mutex_unlock(&q->mutex);
}
