#include "queues/a_context.h"

#include <stdlib.h>

a_context_t *a_ctx = NULL;

static a_context_t local_context = {A_CONTEXT_VERSION, malloc, calloc, free};

a_context_t *qbridge_init(a_context_t *ctx)
{
    if (ctx == NULL) {
        if (a_ctx == NULL)
            a_ctx = &local_context;
        return a_ctx;
    }
    if (ctx->version != A_CONTEXT_VERSION)
        return NULL;
    if (a_ctx != NULL && a_ctx != ctx)
        return NULL;
    a_ctx = ctx;
    return ctx;
}

void *a_malloc(size_t size)
{
    return a_ctx->allocate(size);
}

void *a_calloc(size_t count, size_t size)
{
    return a_ctx->allocate_zeroed(count, size);
}

void a_free(void *ptr)
{
    a_ctx->release(ptr);
}
