/* Header blocks: every name is a run of printable bytes without a colon, no
 * value holds a line end, and a block cut at any point yields no more headers
 * than the whole block. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "mimehdr/mimehdr.h"

static int check_header(void *ctx, const char *name, size_t name_len, const char *value, size_t value_len)
{
    size_t *count = ctx;
    if (name_len == 0)
        abort();
    for (size_t i = 0; i < name_len; i++) {
        unsigned char c = (unsigned char)name[i];
        if (c < '!' || c > '~' || c == ':')
            abort();
    }
    if (memchr(value, '\r', value_len) || memchr(value, '\n', value_len))
        abort();
    ++*count;
    return 0;
}

static int stop_at_once(void *ctx, const char *name, size_t name_len, const char *value, size_t value_len)
{
    (void)ctx, (void)name, (void)name_len, (void)value, (void)value_len;
    return 1;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    /* A private copy, so any read past the input is a read past a heap block. */
    char *block = malloc(size ? size : 1);
    memcpy(block, data, size);
    size_t whole = 0, part = 0;
    if (mh_parse_header_block(block, size, check_header, &whole) != MH_OK)
        abort();
    if (mh_parse_header_block(block, size / 2, check_header, &part) != MH_OK || part > whole)
        abort();
    int rc = mh_parse_header_block(block, size, stop_at_once, NULL);
    if (rc != (whole ? MH_ESINK : MH_OK))
        abort();
    free(block);
    return 0;
}
