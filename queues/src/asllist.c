#include "queues/asllist.h"

#include "queue_assert.h"
#include "queues/a_context.h"

void a_sllist_init(a_sllist_t *list, int32_t elem_size)
{
    list->elem_size = elem_size;
    list->head = NULL;
    list->tail = NULL;
}

void *a_sllist_elem_new(a_sllist_t *list)
{
    return a_calloc((size_t)list->elem_size, 1);
}

void a_sllist_elem_free(void *elem)
{
    a_free(elem);
}

void a_sllist_free_all(a_sllist_t *list)
{
    a_sllist_elem_t *elem = list->head;
    while (elem != NULL) {
        a_sllist_elem_t *next = elem->next;
        a_free(elem);
        elem = next;
    }
    list->head = NULL;
    list->tail = NULL;
}

/* Both ends must agree on whether the list is empty. A macro, so that a
 * failure names the list operation that found it. */
#define CHECK_ENDS(list)                     \
    do {                                     \
        if ((list)->head == NULL)            \
            A_ASSERT(list->tail == NULL);    \
        else                                 \
            A_ASSERT(list->tail != NULL);    \
    } while (0)

/* The head is stored atomically: a consumer of a queue may look at it without
 * the queue's mutex before it goes to sleep (asqueue.c). */

void a_sllist_push_back(a_sllist_t *list, void *elem)
{
    a_sllist_elem_t *e = elem;
    CHECK_ENDS(list);
    e->next = NULL;
    if (list->head == NULL)
        __atomic_store_n(&list->head, e, __ATOMIC_RELAXED);
    else
        list->tail->next = e;
    list->tail = e;
}

void *a_sllist_pop_front(a_sllist_t *list)
{
    a_sllist_elem_t *e;
    CHECK_ENDS(list);
    e = list->head;
    if (e == NULL)
        return NULL;
    __atomic_store_n(&list->head, e->next, __ATOMIC_RELAXED);
    if (list->head == NULL)
        list->tail = NULL;
    e->next = NULL;
    return e;
}

int a_sllist_empty(const a_sllist_t *list)
{
    return list->head == NULL;
}
