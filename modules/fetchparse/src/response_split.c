#include "response_split.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The largest literal accepted: past it a count is no length a server means. */
#define FP_MAX_LITERAL ((size_t)PTRDIFF_MAX / 2)

static const char *find_crlf(const char *from, const char *limit)
{
    while (from < limit) {
        const char *cr = memchr(from, '\r', (size_t)(limit - from));
        if (cr == NULL || cr + 1 >= limit)
            return NULL;
        if (cr[1] == '\n')
            return cr;
        from = cr + 1;
    }
    return NULL;
}

/* The "{" of a literal marker ending the line [line, eol), or NULL. */
static const char *literal_marker(const char *line, const char *eol)
{
    if (eol == line || eol[-1] != '}')
        return NULL;
    const char *p = eol - 2;
    while (p >= line && *p == '+')
        p--;
    const char *digits_end = p + 1;
    while (p >= line && *p >= '0' && *p <= '9')
        p--;
    if (p < line || *p != '{' || p + 1 == digits_end)
        return NULL;
    return p;
}

enum fp_split_result fp_next_response(const char *data, size_t len, size_t start,
                                      const fp_piece_sink *sink, void *ctx, size_t *end)
{
    const char *limit = data + len;
    const char *p = data + start;
    for (;;) {
        const char *eol = find_crlf(p, limit);
        if (eol == NULL)
            return FP_INCOMPLETE;
        const char *brace = literal_marker(p, eol);
        if (brace == NULL) {
            if (sink->piece(ctx, p, (size_t)(eol - p)) != 0)
                return FP_STOPPED;
            *end = (size_t)(eol + 2 - data);
            return FP_COMPLETE;
        }
        size_t count = 0;
        for (const char *d = brace + 1; *d >= '0' && *d <= '9'; d++) {
            count = count * 10 + (size_t)(*d - '0');
            if (count > FP_MAX_LITERAL)
                return FP_TOO_LARGE;
        }
        char marker[32];
        int marker_len = snprintf(marker, sizeof marker, "{%zu}", count);
        if (sink->piece(ctx, p, (size_t)(brace - p)) != 0 ||
            sink->piece(ctx, marker, (size_t)marker_len) != 0)
            return FP_STOPPED;
        const char *literal = eol + 2;
        if (count > (size_t)(limit - literal))
            return FP_INCOMPLETE;
        if (sink->piece(ctx, literal, count) != 0)
            return FP_STOPPED;
        p = literal + count;
    }
}
