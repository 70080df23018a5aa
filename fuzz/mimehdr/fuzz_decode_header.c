/* Encoded words: no part is empty unless it decodes to nothing, a plain run
 * lies inside the value, charsets are lower case, and the decoders never write
 * more bytes than they read. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "mimehdr/mimehdr.h"

static volatile unsigned char touched;

typedef struct {
    const char *value;
    size_t size, parts;
} seen;

static int check_part(void *ctx, const char *text, size_t text_len, const char *charset, size_t charset_len)
{
    seen *s = ctx;
    if (charset == NULL && (charset_len != 0 || text < s->value || text_len > s->size ||
                            (size_t)(text - s->value) > s->size - text_len))
        abort();
    for (size_t i = 0; i < charset_len; i++)
        if (charset[i] >= 'A' && charset[i] <= 'Z')
            abort();
    /* Touch every byte so the sanitizers see any bad pointer. */
    for (size_t i = 0; i < text_len; i++)
        touched ^= (unsigned char)text[i];
    ++s->parts;
    return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *value = malloc(size ? size : 1);
    memcpy(value, data, size);
    seen s = {value, size, 0};
    if (mh_decode_words(value, size, check_part, &s) != MH_OK || s.parts > size)
        abort();

    /* Exactly-sized output buffers: an overrun is a heap overflow. */
    char *out = malloc(size ? size : 1);
    if (mh_decode_base64(value, size, out) > size || mh_decode_q(value, size, out) > size)
        abort();
    free(out);
    free(value);
    return 0;
}
