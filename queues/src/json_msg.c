#include "queues/json_msg.h"

#include <stdint.h>
#include <string.h>

#include "queues/a_context.h"

#define JSON_MSG_PARTS 3

a_squeue_t *json_msg_queue_create(void)
{
    a_squeue_t *q = a_malloc(sizeof *q);
    if (q == NULL)
        return NULL;
    if (!a_squeue_init(q, (int32_t)sizeof(mmsg_queue_elem_t))) {
        a_free(q);
        return NULL;
    }
    return q;
}

void json_msg_queue_destroy(a_squeue_t *q)
{
    mmsg_queue_elem_t *elem;
    /* a_squeue_destroy frees bare elements; a message also owns its buffer. */
    while ((elem = mmsg_queue_pop_nowait(q)) != NULL)
        mmsg_free(elem);
    a_squeue_destroy(q);
    a_free(q);
}

void json_msg_queue_close(a_squeue_t *q)
{
    mmsg_queue_close(q);
}

/* A text part with its terminating zero byte, or -1 when it would not fit a
 * part's 32-bit length. */
static int32_t text_part_length(const char *text)
{
    size_t length = strlen(text) + 1;
    return length > INT32_MAX ? -1 : (int32_t)length;
}

int json_msg_send(a_squeue_t *q, uint32_t number, const char *text1, const char *text2)
{
    mmsg_part_t parts[JSON_MSG_PARTS] = {
        {&number, (int32_t)sizeof number},
        {text1, text_part_length(text1)},
        {text2, text_part_length(text2)},
    };
    return mmsg_queue_push(q, parts, JSON_MSG_PARTS);
}

mmsg_queue_elem_t *json_msg_receive_raw(a_squeue_t *q, int wait)
{
    return wait ? mmsg_queue_pop(q) : mmsg_queue_pop_nowait(q);
}

/* Readers use the texts as C strings: a part must hold its terminator. */
static int is_text(const mmsg_part_t *part)
{
    return part->length >= 1 && ((const char *)part->data)[part->length - 1] == '\0';
}

int json_msg_decode(const mmsg_queue_elem_t *elem, uint32_t *number, const char **text1,
                    const char **text2)
{
    mmsg_part_t parts[JSON_MSG_PARTS];
    int capacity = JSON_MSG_PARTS;

    if (mmsg_get_parts(elem, parts, &capacity) != JSON_MSG_PARTS)
        return 0;
    if (parts[0].length != (int32_t)sizeof *number || !is_text(&parts[1]) || !is_text(&parts[2]))
        return 0;
    memcpy(number, parts[0].data, sizeof *number);
    *text1 = parts[1].data;
    *text2 = parts[2].data;
    return 1;
}

/* Decodes a popped element; drops one that is not a JSON message. */
static mmsg_queue_elem_t *decode_or_drop(mmsg_queue_elem_t *elem, uint32_t *number,
                                         const char **text1, const char **text2)
{
    if (elem == NULL)
        return NULL;
    if (!json_msg_decode(elem, number, text1, text2)) {
        mmsg_free(elem);
        return NULL;
    }
    return elem;
}

mmsg_queue_elem_t *json_msg_receive(a_squeue_t *q, uint32_t *number, const char **text1,
                                    const char **text2)
{
    return decode_or_drop(mmsg_queue_pop(q), number, text1, text2);
}

mmsg_queue_elem_t *json_msg_receive_nowait(a_squeue_t *q, uint32_t *number, const char **text1,
                                           const char **text2)
{
    return decode_or_drop(mmsg_queue_pop_nowait(q), number, text1, text2);
}

void json_msg_free(mmsg_queue_elem_t *elem)
{
    mmsg_free(elem);
}
