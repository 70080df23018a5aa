#include "queues/asqueue.h"

#include "queue_assert.h"
#include "queues/a_thread.h"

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
    a_mutex_lock(&q->mutex);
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
    a_mutex_lock(&q->mutex);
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
    a_mutex_lock(&q->mutex);
    elem = a_sllist_pop_front(&q->list);
    a_mutex_unlock(&q->mutex);
    return elem;
}

int a_squeue_is_open(a_squeue_t *q)
{
    int is_open;
    a_mutex_lock(&q->mutex);
    is_open = q->is_open;
    a_mutex_unlock(&q->mutex);
    return is_open;
}

void a_squeue_close(a_squeue_t *q)
{
    int ret;
    a_mutex_lock(&q->mutex);
    q->is_open = 0;
    ret = a_condvar_broadcast(&q->not_empty);
    A_ASSERT(ret);
    a_mutex_unlock(&q->mutex);
}
