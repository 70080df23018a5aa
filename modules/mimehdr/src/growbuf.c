/*
 * Grows and releases the parsers' working buffers; growth may move `data`, invalidating pointers
 * into it.
 */
#include "mimehdr/mimehdr.h"

#include <stdint.h>
#include <stdlib.h>

enum { MH_GROWBUF_FIRST = 1024 };

int mh_growbuf_reserve(mh_growbuf *buf, size_t extra)
{
    /* Keeps `need` below SIZE_MAX, leaving room for the terminator's byte. */
    if (extra > SIZE_MAX - 1 - buf->len)
        return -1;
    size_t need = buf->len + extra;
    if (need <= buf->cap && buf->data != NULL)
        return 0;
    size_t cap = buf->cap ? buf->cap : MH_GROWBUF_FIRST;
    /* Holding 1000 bytes, 1100 more take 1024 to 4096. */
    while (cap < need) {
        if (cap > (SIZE_MAX - 1) / 2)
            return -1;
        cap *= 2;
    }
    char *data = realloc(buf->data, cap + 1);
    /* The old block is still owned by `buf`. */
    if (data == NULL)
        return -1;
    buf->data = data;
    buf->cap = cap;
    return 0;
}

void mh_growbuf_free(mh_growbuf *buf)
{
    free(buf->data);
    buf->data = NULL;
    buf->len = buf->cap = 0;
}
