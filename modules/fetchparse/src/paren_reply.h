/* One-pass tokenizer of IMAP FETCH replies: atoms, quoted strings, literals and
 * parenthesised lists, nested to any depth. It keeps no stack of its own (only
 * a count of open lists), so depth costs it nothing; the sink decides how to
 * hold the nesting. */
#ifndef FETCHPARSE_PAREN_REPLY_H
#define FETCHPARSE_PAREN_REPLY_H

#include <stddef.h>

/* Events in reading order. Every open_list is matched by one close_list, also
 * when the input ends early. Each callback returns 0 to go on and any other
 * value to stop the parse at once (fp_parse then returns -1 and no more events
 * follow, not even the closing ones). */
typedef struct fp_sink {
    int (*open_list)(void *ctx);
    int (*close_list)(void *ctx);
    /* An atom or a literal's data, exactly as in the input. */
    int (*string)(void *ctx, const char *bytes, size_t len);
    /* A quoted string between its quotes, escapes still in place; `len` is its
     * length once unescaped (see fp_unescape). */
    int (*quoted)(void *ctx, const char *raw, size_t raw_len, size_t len);
} fp_sink;

/* Parses `data`; 0 when the input was read to its end or to where malformed
 * input ends it, -1 when a callback stopped it. */
int fp_parse(const char *data, size_t len, const fp_sink *sink, void *ctx);

/* Writes the unescaped contents of a quoted string handed to `quoted`: exactly
 * `len` bytes. */
void fp_unescape(const char *raw, size_t raw_len, char *out);

#endif
