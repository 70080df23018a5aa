/* mimehdr's plain-C core: RFC 822 header blocks, address lists and RFC 2047
 * encoded words, read in one pass each, and the growing buffer they build
 * values in.
 *
 * The parsers never touch Python objects and keep no state between calls: each
 * hands every finished piece to a sink callback of the caller's, with pointers
 * valid only during that call, and never fails on malformed input (what cannot
 * be read is dropped or passed on as plain text). Every call is bounded by its
 * input; none reads past `len` or needs its input terminated. The Python module
 * mimehdr and fetchparse's message rows are built on them, and the fuzz targets
 * drive them on their own. */
#ifndef MIMEHDR_MIMEHDR_H
#define MIMEHDR_MIMEHDR_H

#include <stddef.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
enum {
    MH_OK = 0,
    MH_ESINK = -1,  /* the sink reported a failure; the parse stopped there */
    MH_ENOMEM = -2, /* a working buffer could not grow */
};

/* Space, tab, line feed, vertical tab, form feed, carriage return. Bytes of 128
 * and above are never white space, whatever the locale says. */
static inline int mh_is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static inline int mh_is_blank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

static inline int mh_is_line_end(unsigned char c)
{
    return c == '\r' || c == '\n';
}

/* A byte buffer that grows on demand: the first allocation holds 1024 bytes and
 * every growth doubles the capacity, always with one spare byte so the contents
 * can be terminated. There is no upper limit other than memory. */
typedef struct mh_growbuf {
    char *data;
    size_t len;
    size_t cap; /* usable bytes, not counting the terminator's byte */
} mh_growbuf;

#define MH_GROWBUF_INIT {NULL, 0, 0}

/* Makes room for `extra` more bytes; 0 on success, -1 when memory runs out. */
int mh_growbuf_reserve(mh_growbuf *buf, size_t extra);

/* Appends `n` bytes and keeps the contents terminated; 0 on success, -1 when
 * memory runs out. Inline: folded header values are built from many short
 * pieces. */
static inline int mh_growbuf_append(mh_growbuf *buf, const char *bytes, size_t n)
{
    if ((buf->data == NULL || buf->cap - buf->len < n) && mh_growbuf_reserve(buf, n) != 0)
        return -1;
    if (n)
        memcpy(buf->data + buf->len, bytes, n);
    buf->len += n;
    buf->data[buf->len] = '\0';
    return 0;
}

void mh_growbuf_free(mh_growbuf *buf);

/* Header blocks. The sink receives each completed header in order of
 * appearance. `name` is the name as written (trailing blanks removed), `value`
 * the unfolded value. Neither is terminated. Returns 0 to go on, any other
 * value to stop the parse with MH_ESINK. */
typedef int (*mh_header_sink)(void *ctx, const char *name, size_t name_len,
                              const char *value, size_t value_len);

/* Reads headers from `block` until an empty line, a malformed name or the end
 * of the input. A header still being read when the input ends is completed too,
 * so "Subject: hi" without a line end yields its header. Returns MH_OK, MH_ESINK
 * or MH_ENOMEM; whatever was handed to the sink before a failure stays handed. */
int mh_parse_header_block(const char *block, size_t len, mh_header_sink sink, void *ctx);

/* Address lists. Size of each of the two collection buffers; an address or a
 * display name keeps at most MH_ADDRESS_BUF - 1 bytes. */
#define MH_ADDRESS_BUF 8192

/* Receives each cleaned (display name, address) pair in order; both are 7-bit.
 * Returns 0 to go on, any other value to stop with MH_ESINK. */
typedef int (*mh_address_sink)(void *ctx, const char *name, size_t name_len,
                               const char *address, size_t address_len);

/* Skips everything up to and including the first colon and reads the rest as
 * a list of addresses. What cannot be read is dropped. Returns MH_OK or
 * MH_ESINK. */
int mh_parse_address_list(const char *line, size_t len, mh_address_sink sink, void *ctx);

/* Encoded words. The sink receives each part in order: a plain run with
 * `charset` NULL (its text lies in the value, right after the white-space byte
 * the word before it took, if any), or the decoded text of one encoded word
 * with its charset in lower case (never NULL; empty when the word names none).
 * Returns 0 to go on, any other value to stop with MH_ESINK. */
typedef int (*mh_word_sink)(void *ctx, const char *text, size_t text_len,
                            const char *charset, size_t charset_len);

/* Splits `value` into plain runs and encoded words. Returns MH_OK, MH_ESINK or
 * MH_ENOMEM. */
int mh_decode_words(const char *value, size_t len, mh_word_sink sink, void *ctx);

/* The two decoders of encoded words' text, "B" (lenient Base64) and "Q". Each
 * writes at most `len` bytes to `out` and returns how many it wrote. */
size_t mh_decode_base64(const char *in, size_t len, char *out);
size_t mh_decode_q(const char *in, size_t len, char *out);

#ifdef __cplusplus
}
#endif

#endif
