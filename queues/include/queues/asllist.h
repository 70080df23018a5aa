/* Singly linked list of caller-defined elements (unit asllist).
 *
 * Every element begins with the link to the next element (a_sllist_elem_t);
 * the rest of it belongs to the user. All elements of one list have the list's
 * element size and come from the current allocator context. Not thread-safe:
 * asqueue.h adds the locking.
 */
#ifndef ZENNO_QUEUES_ASLLIST_H
#define ZENNO_QUEUES_ASLLIST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The header every element starts with. */
typedef struct a_sllist_elem {
    struct a_sllist_elem *next; /* null at the tail */
} a_sllist_elem_t;

/* Shared by address between the copies of the library: field order and types
 * are part of the in-memory format. Invariant: head is null exactly when tail
 * is null. */
typedef struct a_sllist {
    int32_t elem_size;     /* bytes each new element gets, header included */
    a_sllist_elem_t *head; /* first element, null when empty */
    a_sllist_elem_t *tail; /* last element, null when empty */
} a_sllist_t;

/* Sets the element size and empties the list (without freeing anything). */
void a_sllist_init(a_sllist_t *list, int32_t elem_size);

/* A zeroed element of the list's element size, or null without memory. */
void *a_sllist_elem_new(a_sllist_t *list);
void a_sllist_elem_free(void *elem);

/* Frees every element on the list and leaves it empty. */
void a_sllist_free_all(a_sllist_t *list);

/* Appends elem (its link is reset). Aborts when the list's invariant is
 * broken. */
void a_sllist_push_back(a_sllist_t *list, void *elem);

/* Removes and returns the head, or null when the list is empty. Aborts when
 * the list's invariant is broken. */
void *a_sllist_pop_front(a_sllist_t *list);

/* Non-zero when the list is empty. */
int a_sllist_empty(const a_sllist_t *list);

#ifdef __cplusplus
}
#endif

#endif
