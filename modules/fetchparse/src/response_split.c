/*
 * Finds where one response ends in a buffer and passes its text on piece by piece. Each round of
 * the loop takes a line up to its CRLF: without a literal marker it ends the response, with one
 * the literal is handed out and the next round goes on behind it. The limits are tested before the
 * bytes concerned are handed out. No state is kept between calls, so after FP_INCOMPLETE the
 * caller starts again from the same `start` with more data.
 */
#include "response_split.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static const char *find_crlf(const char *from, const char *limit)
{
    while (from < limit) {
        const char *cr = memchr(from, '\r', (size_t)(limit - from));
        /* A CR as the last byte at hand cannot be judged before the next byte arrives. */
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
    /* Reads backwards over pluses, then digits, to the brace; "{+}" has no digit and is no marker. */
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
                                      const fp_limits *limits, const fp_piece_sink *sink,
                                      void *ctx, size_t *end)
{
    const char *limit = data + len;
    const char *first = data + start;
    /* The response's length counts its bytes as sent, all but the final CRLF. */
    size_t room = limits->response;
    const char *p = first;
    for (;;) {
        const char *eol = find_crlf(p, limit);
        if (eol == NULL) {
            size_t at_hand = (size_t)(limit - first);
            /* `limit > p` keeps a CR that ends a literal's data counted, as it cannot belong to
               the line end. */
            at_hand -= limit > p && limit[-1] == '\r'; /* perhaps the final CR */
            if (at_hand > room) {
                *end = at_hand;
                return FP_RESPONSE_LIMIT;
            }
            return FP_INCOMPLETE;
        }
        if ((size_t)(eol - first) > room) {
            *end = (size_t)(eol - first);
            return FP_RESPONSE_LIMIT;
        }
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
        if (count > limits->literal) {
            *end = count;
            return FP_LITERAL_LIMIT;
        }
        size_t before = (size_t)(eol + 2 - first); /* <= room + 2 */
        /* Testing `before` first keeps the subtraction from wrapping: with room 100 and before 10,
           a count of 91 fails and *end is 101. */
        if (before > room || count > room - before) {
            *end = before + count;
            return FP_RESPONSE_LIMIT;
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
        /* `first` stays put, so the lengths of all lines and literals add up against `room`. */
        p = literal + count;
    }
}
