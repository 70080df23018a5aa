/* The response splitter under limits: every piece lies inside the input (but
 * the normalised markers, which are its own text), a whole response is never
 * longer than the response limit nor holds a literal longer than the literal
 * limit, and a limit is reported exactly when the response holds a literal or
 * a length past it: the same bytes split without limits are the reference.
 * The limits come from the input's first two bytes, so that small inputs
 * reach them. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "response_split.h"

typedef struct {
    const char *input;
    size_t len;
    size_t joined;
    size_t longest_literal;
} tally;

static int piece(void *ctx, const char *bytes, size_t n)
{
    tally *t = ctx;
    t->joined += n;
    if (n == 0 || (bytes >= t->input && bytes + n <= t->input + t->len))
        return 0;
    /* Not the input's bytes: a marker "{n}" the splitter wrote. */
    if (n < 3 || n > 22 || bytes[0] != '{' || bytes[n - 1] != '}')
        abort();
    size_t count = strtoull(bytes + 1, NULL, 10);
    if (count > t->longest_literal)
        t->longest_literal = count;
    return 0;
}

static const fp_piece_sink sink = {piece};

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fp_limits limits = {data[0], (size_t)data[1] * 4};
    static const fp_limits none = {SIZE_MAX, SIZE_MAX};
    size_t len = size - 2, pos = 0;
    char *stream = malloc(len ? len : 1);
    memcpy(stream, data + 2, len);
    for (;;) {
        tally limited = {stream, len, 0, 0}, open = {stream, len, 0, 0};
        size_t end = 0, open_end = 0;
        enum fp_split_result rc = fp_next_response(stream, len, pos, &limits, &sink, &limited, &end);
        enum fp_split_result open_rc =
            fp_next_response(stream, len, pos, &none, &sink, &open, &open_end);
        if (open_rc == FP_LITERAL_LIMIT || open_rc == FP_RESPONSE_LIMIT)
            abort();
        int within = open_rc == FP_COMPLETE && open_end - pos - 2 <= limits.response &&
                     open.longest_literal <= limits.literal;
        if (within != (rc == FP_COMPLETE))
            abort();
        if (rc == FP_LITERAL_LIMIT && end <= limits.literal)
            abort();
        if (rc == FP_RESPONSE_LIMIT && end <= limits.response)
            abort();
        if (rc == FP_INCOMPLETE && open_rc != FP_INCOMPLETE)
            abort();
        if (rc != FP_COMPLETE)
            break;
        if (end != open_end || limited.joined != open.joined)
            abort();
        pos = end;
    }
    free(stream);
    return 0;
}
