/* Multi-part messages on a queue (the mmsg_ functions).
 *
 * A message is one element of type mmsg_queue_elem_t that owns one buffer.
 * The buffer, in host byte order with no padding or alignment:
 *
 *   offset 0        int32  number of parts N
 *   offset 4        int32  length L0 of part 0
 *   offset 8        L0     bytes of part 0
 *   offset 8 + L0   int32  length L1 of part 1
 *   ...                    and so on for N parts
 *
 * so its size is 4 plus, for each part, 4 plus the part's length. Buffer
 * fields are not aligned: read them with memcpy. Element and buffer come from
 * the current allocator context, so either copy of the library may free a
 * message the other made once both share one context.
 */
#ifndef ZENNO_QUEUES_MMSG_H
#define ZENNO_QUEUES_MMSG_H

#include <stdint.h>

#include "queues/asqueue.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shared by address between the copies of the library: field order and types
 * are part of the in-memory format. Queues that carry messages are made with
 * sizeof(mmsg_queue_elem_t) as element size. */
typedef struct mmsg_queue_elem {
    a_sllist_elem_t *next; /* the list link */
    void *data;            /* the message buffer, owned by the element */
    uint32_t size;         /* the buffer's length in bytes */
} mmsg_queue_elem_t;

/* One part: its bytes and their length. */
typedef struct mmsg_part {
    const void *data;
    int32_t length;
} mmsg_part_t;

/* Copies count parts into a new message and pushes it. Returns 1 when pushed;
 * 0 when memory cannot be had, a part's length is negative, the message would
 * not fit its 32-bit size, or the queue is closed (nothing is left behind). */
int mmsg_queue_push(a_squeue_t *q, const mmsg_part_t *parts, int count);

/* mmsg_queue_push of one part. */
int mmsg_queue_push_simple(a_squeue_t *q, const void *data, int32_t length);

/* a_squeue_pop and a_squeue_pop_nowait; the caller frees with mmsg_free. */
mmsg_queue_elem_t *mmsg_queue_pop(a_squeue_t *q);
mmsg_queue_elem_t *mmsg_queue_pop_nowait(a_squeue_t *q);

/* a_squeue_close. */
void mmsg_queue_close(a_squeue_t *q);

/* The message's part count, or -1 when its buffer is shorter than 4 bytes. */
int mmsg_get_num_parts(const mmsg_queue_elem_t *elem);

/* Fills parts[0..N) with descriptors pointing into elem's buffer and returns
 * N. Returns -1 when the buffer is shorter than 4 bytes, when N is greater
 * than *capacity, or when a part's length is negative or runs past the
 * buffer's end. N of 0 or less is returned as it is, with nothing filled.
 * *capacity is only read. */
int mmsg_get_parts(const mmsg_queue_elem_t *elem, mmsg_part_t *parts, const int *capacity);

/* Frees the buffer, then the element. Accepts null. */
void mmsg_free(mmsg_queue_elem_t *elem);

#ifdef __cplusplus
}
#endif

#endif
