/* Splitter and decoder of header values holding RFC 2047 encoded words. */
#ifndef MIMEHDR_ENCODED_WORDS_H
#define MIMEHDR_ENCODED_WORDS_H

#include <stddef.h>

/* Receives each part in order: a plain run with `charset` NULL (its text lies in
 * the value, right after the white-space byte the word before it took, if any),
 * or the decoded text of one encoded word with its charset in lower case (never
 * NULL; empty when the word names none). Pointers are only valid during the
 * call. Returns 0 to go on, any other value to stop with MH_ESINK. */
typedef int (*mh_word_sink)(void *ctx, const char *text, size_t text_len,
                            const char *charset, size_t charset_len);

/* Splits `value` into plain runs and encoded words without ever failing on
 * malformed input. Returns MH_OK, MH_ESINK or MH_ENOMEM. */
int mh_decode_words(const char *value, size_t len, mh_word_sink sink, void *ctx);

/* The two decoders, exposed for their own tests. Each writes at most `len`
 * bytes to `out` and returns how many it wrote. */
size_t mh_decode_base64(const char *in, size_t len, char *out);
size_t mh_decode_q(const char *in, size_t len, char *out);

#endif
