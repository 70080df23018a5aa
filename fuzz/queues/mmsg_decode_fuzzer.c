/* Message decoding on arbitrary buffers: mmsg_get_parts and json_msg_decode
 * must stay inside the buffer, and what json_msg_decode accepts must be a
 * message json_msg_send would have built from the decoded values. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "queues/json_msg.h"

#define CAPACITY 8

/* The decoded part lies inside the buffer; touching every byte lets ASan see
 * a part that does not. */
static void check_part(const mmsg_part_t *part, const unsigned char *buffer, size_t size)
{
    const unsigned char *bytes = part->data;
    volatile unsigned char sink = 0;
    if (part->length < 0 || bytes < buffer || bytes + part->length > buffer + size)
        abort();
    for (int32_t i = 0; i < part->length; i++)
        sink ^= bytes[i];
    (void)sink;
}

static void check_json(const mmsg_queue_elem_t *elem, const unsigned char *buffer, size_t size)
{
    static a_squeue_t *queue;
    uint32_t number;
    const char *text1, *text2;
    mmsg_queue_elem_t *again;

    if (!json_msg_decode(elem, &number, &text1, &text2))
        return;
    /* The texts are C strings that end inside the buffer. */
    if ((const unsigned char *)text1 + strlen(text1) >= buffer + size ||
        (const unsigned char *)text2 + strlen(text2) >= buffer + size)
        abort();
    /* Without zero bytes inside the texts, sending the decoded values gives
     * the same buffer back. */
    if (queue == NULL) {
        qbridge_init(NULL);
        queue = json_msg_queue_create();
    }
    if (size != 4 + 8 + 8 + strlen(text1) + 1 + strlen(text2) + 1)
        return;
    if (!json_msg_send(queue, number, text1, text2))
        abort();
    again = json_msg_receive_raw(queue, 0);
    if (again == NULL || again->size != size || memcmp(again->data, buffer, size) != 0)
        abort();
    json_msg_free(again);
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    mmsg_part_t parts[CAPACITY];
    int capacity = CAPACITY;
    mmsg_queue_elem_t elem = {0};
    unsigned char *buffer;
    int count;

    if (size > UINT32_MAX)
        return 0;
    /* An exact-size copy, so that any read past its end is caught. */
    buffer = malloc(size == 0 ? 1 : size);
    if (buffer == NULL)
        return 0;
    memcpy(buffer, data, size);
    elem.data = buffer;
    elem.size = (uint32_t)size;

    count = mmsg_get_parts(&elem, parts, &capacity);
    if (size >= 4 && count != -1 && count != mmsg_get_num_parts(&elem))
        abort();
    for (int i = 0; i < count; i++)
        check_part(&parts[i], buffer, size);
    check_json(&elem, buffer, size);

    free(buffer);
    return 0;
}
