/* A byte buffer that grows on demand: the first allocation holds 1024 bytes and
 * every growth doubles the capacity, always with one spare byte so the contents
 * can be terminated. There is no upper limit other than memory. */
#ifndef MIMEHDR_GROWBUF_H
#define MIMEHDR_GROWBUF_H

#include <stddef.h>
#include <string.h>

typedef struct mh_growbuf {
    char *data;
    size_t len;
    size_t cap; /* usable bytes, not counting the terminator's byte */
} mh_growbuf;

#define MH_GROWBUF_INIT {NULL, 0, 0}

/* Makes room for `extra` more bytes; 0 on success, -1 when memory runs out. */
int mh_growbuf_reserve(mh_growbuf *buf, size_t extra);

/* Appends `n` bytes and keeps the contents terminated; 0 on success, -1 when
 * memory runs out. Inline: folded header values are built from many short
 * pieces. */
static inline int mh_growbuf_append(mh_growbuf *buf, const char *bytes, size_t n)
{
    if ((buf->data == NULL || buf->cap - buf->len < n) && mh_growbuf_reserve(buf, n) != 0)
        return -1;
    if (n)
        memcpy(buf->data + buf->len, bytes, n);
    buf->len += n;
    buf->data[buf->len] = '\0';
    return 0;
}

void mh_growbuf_free(mh_growbuf *buf);

#endif
