#include "mimehdr/mimehdr.h"

#include <string.h>

static int base64_value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

static int hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Lenient Base64: anything outside the alphabet (padding included) is ignored,
 * and a short final group yields what it can. */
size_t mh_decode_base64(const char *in, size_t len, char *out)
{
    const unsigned char *s = (const unsigned char *)in;
    unsigned long acc = 0;
    int have = 0;
    size_t n = 0;
    for (size_t i = 0; i < len; i++) {
        int v = base64_value(s[i]);
        if (v < 0)
            continue;
        acc = (acc << 6) | (unsigned long)v;
        if (++have == 4) {
            out[n++] = (char)((acc >> 16) & 0xff);
            out[n++] = (char)((acc >> 8) & 0xff);
            out[n++] = (char)(acc & 0xff);
            acc = 0;
            have = 0;
        }
    }
    if (have == 2) {
        out[n++] = (char)((acc >> 4) & 0xff);
    } else if (have == 3) {
        out[n++] = (char)((acc >> 10) & 0xff);
        out[n++] = (char)((acc >> 2) & 0xff);
    }
    return n;
}

/* The header form of quoted-printable: "_" is a space, "=XX" a byte. */
size_t mh_decode_q(const char *in, size_t len, char *out)
{
    const unsigned char *s = (const unsigned char *)in;
    size_t n = 0;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = s[i];
        if (c == '_') {
            out[n++] = ' ';
        } else if (c == '=' && i + 2 < len && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out[n++] = (char)(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out[n++] = (char)c;
        }
    }
    return n;
}

/* Position of the first `a` `b` pair at or after `from`, or `len`. */
static size_t find_pair(const char *s, size_t len, size_t from, char a, char b)
{
    while (from + 1 < len) {
        const char *hit = memchr(s + from, a, len - 1 - from);
        if (hit == NULL)
            return len;
        size_t at = (size_t)(hit - s);
        if (s[at + 1] == b)
            return at;
        from = at + 1;
    }
    return len;
}

static size_t find_byte(const char *s, size_t len, size_t from, char c)
{
    const char *hit = from < len ? memchr(s + from, c, len - from) : NULL;
    return hit ? (size_t)(hit - s) : len;
}

/* Decodes one encoded word's text and hands it to the sink. The buffer holds
 * the lower-cased charset followed by the decoded text. */
static int emit_word(mh_growbuf *buf, const char *charset, size_t charset_len,
                     const char *encoding, size_t encoding_len,
                     const char *text, size_t text_len, mh_word_sink sink, void *ctx)
{
    if (text_len == 0)
        return MH_OK;
    buf->len = 0;
    if (mh_growbuf_reserve(buf, charset_len + text_len) != 0)
        return MH_ENOMEM;
    for (size_t i = 0; i < charset_len; i++) {
        unsigned char c = (unsigned char)charset[i];
        buf->data[i] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    char *out = buf->data + charset_len;
    size_t out_len;
    char kind = encoding_len == 1 ? encoding[0] : '\0';
    if (kind == 'B' || kind == 'b') {
        out_len = mh_decode_base64(text, text_len, out);
    } else if (kind == 'Q' || kind == 'q') {
        out_len = mh_decode_q(text, text_len, out);
    } else {
        memcpy(out, text, text_len);
        out_len = text_len;
    }
    if (sink(ctx, out, out_len, buf->data, charset_len) != 0)
        return MH_ESINK;
    return MH_OK;
}

int mh_decode_words(const char *value, size_t len, mh_word_sink sink, void *ctx)
{
    mh_growbuf buf = MH_GROWBUF_INIT;
    int rc = MH_OK;
    size_t run = 0, p = 0;

    for (;;) {
        size_t start = find_pair(value, len, p, '=', '?');
        if (start > run && sink(ctx, value + run, start - run, NULL, 0) != 0) {
            rc = MH_ESINK;
            break;
        }
        if (start >= len)
            break;
        size_t charset = start + 2;
        size_t charset_end = find_byte(value, len, charset, '?');
        if (charset_end >= len)
            break; /* cut off inside the charset: dropped */
        size_t encoding = charset_end + 1;
        size_t encoding_end = find_byte(value, len, encoding, '?');
        if (encoding_end >= len)
            break; /* cut off inside the encoding: dropped */
        size_t text = encoding_end + 1;
        size_t text_end = find_pair(value, len, text, '?', '=');
        rc = emit_word(&buf, value + charset, charset_end - charset, value + encoding,
                       encoding_end - encoding, value + text, text_end - text, sink, ctx);
        if (rc != MH_OK || text_end >= len)
            break; /* an unclosed word was decoded as if closed */
        p = text_end + 2;
        /* One white-space byte after a word belongs to it, so words separated by
         * a single space come out side by side. */
        if (p < len && mh_is_space((unsigned char)value[p]))
            p++;
        run = p;
    }
    mh_growbuf_free(&buf);
    return rc;
}
