#include "paren_reply.h"

#include <stdint.h>

static int is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/* Bytes that end an atom, besides white space. */
static int ends_atom(unsigned char c)
{
    return c == '(' || c == ')' || c == '"' || c == '{' || is_space(c);
}

void fp_unescape(const char *raw, size_t raw_len, char *out)
{
    for (size_t i = 0; i < raw_len; i++) {
        if (raw[i] == '\\')
            i++;
        *out++ = raw[i];
    }
}

/* Outcome of reading one token. */
enum step {
    GO_ON,      /* the token was read; parsing continues at the new position */
    END_LIST,   /* malformed: the current list ends, parsing resumes at the new position */
    STOP,       /* every open list ends at once */
    FAILED,     /* a callback failed */
};

/* "{" count "}" data, with `p` on the "{". */
static enum step read_literal(const unsigned char *s, size_t len, size_t *pos,
                              const fp_sink *sink, void *ctx)
{
    size_t p = *pos + 1;
    size_t count = 0;
    int overflow = 0;
    for (; p < len && s[p] >= '0' && s[p] <= '9'; p++) {
        size_t digit = (size_t)(s[p] - '0');
        if (count > (SIZE_MAX - digit) / 10)
            overflow = 1;
        else
            count = count * 10 + digit;
    }
    if (p >= len || s[p] != '}') {
        *pos = p + 1; /* past the byte standing where "}" should be */
        return END_LIST;
    }
    p++;
    if (overflow || count > len - p) {
        *pos = p; /* the would-be data is read as ordinary tokens */
        return END_LIST;
    }
    if (sink->string(ctx, (const char *)s + p, count) != 0)
        return FAILED;
    *pos = p + count;
    return GO_ON;
}

/* A quoted string, with `p` on its opening quote. An unterminated string (the
 * end of the input or a zero byte before the closing quote, escaped or not)
 * ends the whole parse. */
static enum step read_quoted(const unsigned char *s, size_t len, size_t *pos,
                             const fp_sink *sink, void *ctx)
{
    size_t start = *pos + 1, p = start, unescaped = 0;
    for (;;) {
        if (p >= len || s[p] == '\0')
            return STOP;
        if (s[p] == '"')
            break;
        if (s[p] == '\\') {
            p++;
            if (p >= len || s[p] == '\0')
                return STOP;
        }
        p++;
        unescaped++;
    }
    if (sink->quoted(ctx, (const char *)s + start, p - start, unescaped) != 0)
        return FAILED;
    *pos = p + 1;
    return GO_ON;
}

int fp_parse(const char *data, size_t len, const fp_sink *sink, void *ctx)
{
    const unsigned char *s = (const unsigned char *)data;
    size_t depth = 0; /* open lists below the top level */
    size_t p = 0;
    enum step step = GO_ON;

    while (p < len || depth > 0) {
        if (p >= len) {
            /* Lists still open at the end of the input end there. */
            if (sink->close_list(ctx) != 0)
                return -1;
            depth--;
            continue;
        }
        unsigned char c = s[p];
        if (is_space(c)) {
            do
                p++;
            while (p < len && is_space(s[p]));
            continue;
        }
        switch (c) {
        case '(':
            if (sink->open_list(ctx) != 0)
                return -1;
            depth++;
            p++;
            continue;
        case ')':
            p++;
            step = END_LIST;
            break;
        case '"':
            step = read_quoted(s, len, &p, sink, ctx);
            break;
        case '{':
            step = read_literal(s, len, &p, sink, ctx);
            break;
        case '~':
            if (p + 1 < len && s[p + 1] == '{') {
                p++;
                step = read_literal(s, len, &p, sink, ctx);
            } else {
                p++;
                step = END_LIST;
            }
            break;
        case '\0':
            step = STOP;
            break;
        default: {
            size_t start = p;
            while (p < len && !ends_atom(s[p]))
                p++;
            step = sink->string(ctx, data + start, p - start) != 0 ? FAILED : GO_ON;
            break;
        }
        }

        if (step == FAILED)
            return -1;
        if (step == STOP)
            break;
        if (step == END_LIST) {
            /* At the top level, the end of the current list is the end of the
             * reply: whatever follows is not parsed. */
            if (depth == 0)
                return 0;
            if (sink->close_list(ctx) != 0)
                return -1;
            depth--;
        }
    }
    for (; depth > 0; depth--)
        if (sink->close_list(ctx) != 0)
            return -1;
    return 0;
}
