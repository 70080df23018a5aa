#include "queues/mmsg.h"

#include <string.h>

#include "queues/a_context.h"

/* Width of the count and of each length field in a buffer. */
#define FIELD 4

static void put_int32(unsigned char *at, int32_t value)
{
    memcpy(at, &value, FIELD);
}

static int32_t get_int32(const unsigned char *at)
{
    int32_t value;
    memcpy(&value, at, FIELD);
    return value;
}

/* The buffer size for the parts, or 0 when a length is negative or the total
 * does not fit the element's 32-bit size. */
static size_t buffer_size(const mmsg_part_t *parts, int count)
{
    uint64_t size = FIELD;
    for (int i = 0; i < count; i++) {
        if (parts[i].length < 0)
            return 0;
        size += FIELD + (uint64_t)parts[i].length;
        if (size > UINT32_MAX)
            return 0;
    }
    return (size_t)size;
}

int mmsg_queue_push(a_squeue_t *q, const mmsg_part_t *parts, int count)
{
    size_t size = buffer_size(parts, count);
    unsigned char *buffer, *at;
    mmsg_queue_elem_t *elem;

    if (size == 0)
        return 0;
    buffer = a_malloc(size);
    if (buffer == NULL)
        return 0;
    put_int32(buffer, count);
    at = buffer + FIELD;
    for (int i = 0; i < count; i++) {
        put_int32(at, parts[i].length);
        at += FIELD;
        if (parts[i].length > 0)
            memcpy(at, parts[i].data, (size_t)parts[i].length);
        at += parts[i].length;
    }

    elem = a_squeue_elem_new(q);
    if (elem == NULL) {
        a_free(buffer);
        return 0;
    }
    elem->data = buffer;
    elem->size = (uint32_t)size;
    if (!a_squeue_push(q, elem)) {
        mmsg_free(elem);
        return 0;
    }
    return 1;
}

int mmsg_queue_push_simple(a_squeue_t *q, const void *data, int32_t length)
{
    mmsg_part_t part = {data, length};
    return mmsg_queue_push(q, &part, 1);
}

mmsg_queue_elem_t *mmsg_queue_pop(a_squeue_t *q)
{
    return a_squeue_pop(q);
}

mmsg_queue_elem_t *mmsg_queue_pop_nowait(a_squeue_t *q)
{
    return a_squeue_pop_nowait(q);
}

void mmsg_queue_close(a_squeue_t *q)
{
    a_squeue_close(q);
}

int mmsg_get_num_parts(const mmsg_queue_elem_t *elem)
{
    if (elem->size < FIELD)
        return -1;
    return get_int32(elem->data);
}

int mmsg_get_parts(const mmsg_queue_elem_t *elem, mmsg_part_t *parts, const int *capacity)
{
    const unsigned char *at = elem->data;
    uint32_t left = elem->size;
    int32_t count;

    if (left < FIELD)
        return -1;
    count = get_int32(at);
    if (count > *capacity)
        return -1;
    if (count <= 0)
        return count;
    at += FIELD;
    left -= FIELD;
    for (int i = 0; i < count; i++) {
        int32_t length;
        if (left < FIELD)
            return -1;
        length = get_int32(at);
        at += FIELD;
        left -= FIELD;
        /* A negative length would point the next part backwards, before the
         * buffer's start. */
        if (length < 0 || (uint32_t)length > left)
            return -1;
        parts[i].data = at;
        parts[i].length = length;
        at += length;
        left -= (uint32_t)length;
    }
    return count;
}

void mmsg_free(mmsg_queue_elem_t *elem)
{
    if (elem == NULL)
        return;
    a_free(elem->data);
    a_squeue_elem_free(elem);
}
