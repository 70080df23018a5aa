/* FETCH replies: lists open and close in pairs, every string lies inside the
 * input, and quoted strings unescape into buffers of exactly their size. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "paren_reply.h"

typedef struct {
    const char *input;
    size_t len;
    size_t depth;
    size_t bytes; /* string bytes handed over; never more than the input */
} tally;

static void check_inside(tally *t, const char *p, size_t n)
{
    if (p < t->input || n > t->len || p + n > t->input + t->len)
        abort();
    t->bytes += n;
    if (t->bytes > t->len)
        abort();
}

static int open_list(void *ctx)
{
    ((tally *)ctx)->depth++;
    return 0;
}

static int close_list(void *ctx)
{
    tally *t = ctx;
    if (t->depth == 0)
        abort();
    t->depth--;
    return 0;
}

static int string(void *ctx, const char *bytes, size_t len)
{
    check_inside(ctx, bytes, len);
    return 0;
}

static int quoted(void *ctx, const char *raw, size_t raw_len, size_t len)
{
    check_inside(ctx, raw, raw_len);
    if (len > raw_len)
        abort();
    char *out = malloc(len ? len : 1);
    fp_unescape(raw, raw_len, out);
    if (len && memchr(out, '\0', len) != NULL)
        abort(); /* a zero byte in a quoted string ends the parse instead */
    free(out);
    return 0;
}

/* Stops at the n-th event, to walk the early exits. */
static int stop_countdown(void *ctx)
{
    size_t *left = ctx;
    return (*left)-- == 0;
}

static int stop_string(void *ctx, const char *bytes, size_t len)
{
    (void)bytes, (void)len;
    return stop_countdown(ctx);
}

static int stop_quoted(void *ctx, const char *raw, size_t raw_len, size_t len)
{
    (void)raw, (void)raw_len, (void)len;
    return stop_countdown(ctx);
}

static int close_countdown(void *ctx)
{
    return stop_countdown(ctx);
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *reply = malloc(size ? size : 1);
    memcpy(reply, data, size);
    static const fp_sink checker = {open_list, close_list, string, quoted};
    tally t = {reply, size, 0, 0};
    if (fp_parse(reply, size, &checker, &t) != 0 || t.depth != 0)
        abort();

    static const fp_sink stopper = {stop_countdown, close_countdown, stop_string, stop_quoted};
    size_t left = size % 7;
    fp_parse(reply, size, &stopper, &left);
    free(reply);
    return 0;
}
