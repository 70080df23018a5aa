/* Address lists: both parts of every pair fit their buffer and are 7-bit, and
 * without quoted strings in the input an address keeps white space only next
 * to encoded-word edges. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "mimehdr/mimehdr.h"

static void check_7bit(const char *s, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if ((unsigned char)s[i] >= 128)
            abort();
}

static int check_pair(void *ctx, const char *name, size_t name_len, const char *address, size_t address_len)
{
    int quoted_input = *(const int *)ctx;
    if (name_len >= MH_ADDRESS_BUF || address_len >= MH_ADDRESS_BUF)
        abort();
    check_7bit(name, name_len);
    check_7bit(address, address_len);
    if (quoted_input)
        return 0;
    for (size_t i = 0; i < address_len; i++) {
        if (!mh_is_space((unsigned char)address[i]))
            continue;
        int after_edge = i >= 2 && address[i - 2] == '?' && address[i - 1] == '=';
        int before_edge = i + 2 < address_len && address[i + 1] == '=' && address[i + 2] == '?';
        if (!after_edge && !before_edge)
            abort();
    }
    return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    /* The input repeated up to four times (by its first byte), so that inputs
     * within the fuzzer's length limit still overrun the collection buffers. */
    size_t copies = size ? 1 + data[0] % 4 : 1;
    char *line = malloc(size ? size * copies : 1);
    for (size_t i = 0; i < copies; i++)
        memcpy(line + i * size, data, size);
    size *= copies;
    /* 8-bit bytes come back 7-bit, so they could turn into white space too. */
    int quoted_input = memchr(line, '"', size) != NULL;
    for (size_t i = 0; i < size && !quoted_input; i++)
        quoted_input = (unsigned char)line[i] >= 128;
    if (mh_parse_address_list(line, size, check_pair, &quoted_input) != MH_OK)
        abort();
    free(line);
    return 0;
}
