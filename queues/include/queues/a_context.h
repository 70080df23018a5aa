/* Allocator context of the queue library.
 *
 * The library is compiled into more than one binary of a process (the helper
 * executable and the qbridge Python module). Each copy has its own current
 * context, `a_ctx`, but the copies share queue records and messages by address,
 * so both must allocate and free through one context: the helper initialises
 * its copy first and hands the address of its context to the other copy, which
 * adopts it with qbridge_init.
 *
 * `a_ctx` is not locked. Each copy sets it once, before it creates or uses a
 * queue, and then only reads it.
 */
#ifndef ZENNO_QUEUES_A_CONTEXT_H
#define ZENNO_QUEUES_A_CONTEXT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The only layout of a_context_t this library understands. */
#define A_CONTEXT_VERSION 1

/* Shared by address between the copies of the library: field order and types
 * are part of the in-memory format and must not change. */
typedef struct a_context {
    int32_t version;                                 /* A_CONTEXT_VERSION */
    void *(*allocate)(size_t size);                  /* malloc */
    void *(*allocate_zeroed)(size_t count, size_t size); /* calloc */
    void (*release)(void *ptr);                      /* free */
} a_context_t;

/* The current context of this copy of the library; null until qbridge_init.
 * Read it to learn whether the copy is initialised; set it only through
 * qbridge_init. */
extern a_context_t *a_ctx;

/* With a context: adopts it and returns it, or returns null when a different
 * context is already current or its version is not A_CONTEXT_VERSION.
 * With null: returns the current context, making the built-in one
 * {1, malloc, calloc, free} current first when there is none. */
a_context_t *qbridge_init(a_context_t *ctx);

/* The current context's functions. The context must be current. */
void *a_malloc(size_t size);
void *a_calloc(size_t count, size_t size);
void a_free(void *ptr);

#ifdef __cplusplus
}
#endif

#endif
