/* JSON messages: the only kind of message the helper and the Core exchange.
 *
 * A JSON message is a multi-part message (mmsg.h) of exactly three parts:
 *
 *   part 0   4 bytes          a uint32 number, host byte order
 *   part 1   strlen + 1 bytes text1, UTF-8, with its terminating zero byte
 *   part 2   strlen + 1 bytes text2, UTF-8, with its terminating zero byte
 *
 * e.g. number 7 with texts "a" and "bc" is a 25-byte buffer:
 *   03000000 04000000 07000000 02000000 "a\0" 03000000 "bc\0"  (little endian)
 *
 * Callers present a message as the triple (text2, text1, number). The library
 * does not look inside the texts.
 */
#ifndef ZENNO_QUEUES_JSON_MSG_H
#define ZENNO_QUEUES_JSON_MSG_H

#include <stdint.h>

#include "queues/a_context.h"
#include "queues/mmsg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new open queue for mmsg_queue_elem_t elements, or null when memory or a
 * primitive cannot be had. */
a_squeue_t *json_msg_queue_create(void);

/* Destroys the queue, the messages it still holds (buffers and elements) and
 * the record. */
void json_msg_queue_destroy(a_squeue_t *q);

/* mmsg_queue_close. */
void json_msg_queue_close(a_squeue_t *q);

/* Pushes (number, text1, text2); 1 when queued, 0 when the queue is closed or
 * memory cannot be had. */
int json_msg_send(a_squeue_t *q, uint32_t number, const char *text1, const char *text2);

/* The next element, not decoded: waiting for one when wait is non-zero. */
mmsg_queue_elem_t *json_msg_receive_raw(a_squeue_t *q, int wait);

/* 1 and the three values when elem is a JSON message, else 0 with the outputs
 * unchanged. A JSON message here also has text parts of at least one byte that
 * end in a zero byte, so the texts are C strings; they point into elem's
 * buffer and live as long as elem. */
int json_msg_decode(const mmsg_queue_elem_t *elem, uint32_t *number, const char **text1,
                    const char **text2);

/* Waiting pop and decode. Returns the element (free it with json_msg_free)
 * with the values stored, or null when the queue is closed and empty. An
 * element that is not a JSON message is dropped and null is returned. */
mmsg_queue_elem_t *json_msg_receive(a_squeue_t *q, uint32_t *number, const char **text1,
                                    const char **text2);

/* json_msg_receive without waiting: null also when the queue is empty. */
mmsg_queue_elem_t *json_msg_receive_nowait(a_squeue_t *q, uint32_t *number, const char **text1,
                                           const char **text2);

/* mmsg_free. */
void json_msg_free(mmsg_queue_elem_t *elem);

#ifdef __cplusplus
}
#endif

#endif
