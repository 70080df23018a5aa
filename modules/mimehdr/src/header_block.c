#include "header_block.h"

#include "growbuf.h"
#include "mimehdr_core.h"

/* Length of the line end at `p`: CR LF and LF CR count as one line end. */
static size_t line_end_len(const unsigned char *s, size_t len, size_t p)
{
    if (p + 1 < len && mh_is_line_end(s[p + 1]) && s[p + 1] != s[p])
        return 2;
    return 1;
}

/* Scans a header name starting at `*pos`. On a colon, stores the name's length
 * without trailing blanks, moves past the colon and returns 1; returns 0 when
 * the name is malformed or the input ends, which stops the whole parse. */
static int read_name(const unsigned char *s, size_t len, size_t *pos, size_t *name_len)
{
    size_t start = *pos, p = *pos, end = *pos;
    int saw_blank = 0;
    for (; p < len; p++) {
        unsigned char c = s[p];
        if (c == ':') {
            *name_len = end - start;
            *pos = p + 1;
            return 1;
        }
        if (mh_is_blank(c)) {
            saw_blank = 1;
        } else if (c >= '!' && c <= '~' && !saw_blank) {
            end = p + 1;
        } else {
            /* A second word, a control byte, a line end, DEL or an 8-bit byte. */
            return 0;
        }
    }
    return 0;
}

int mh_parse_header_block(const char *block, size_t len, mh_header_sink sink, void *ctx)
{
    const unsigned char *s = (const unsigned char *)block;
    mh_growbuf folded = MH_GROWBUF_INIT;
    int rc = MH_OK;
    size_t p = 0;

    /* A block that begins with a line end is an empty header block. */
    if (len == 0 || mh_is_line_end(s[0]))
        return MH_OK;

    for (;;) {
        size_t name_start = p, name_len;
        if (!read_name(s, len, &p, &name_len))
            break;
        /* An empty name or one of blanks only: the line and its continuations
         * are skipped, nothing of them reaches any value. */
        int skipping = name_len == 0;
        if (!skipping)
            while (p < len && mh_is_blank(s[p]))
                p++;

        /* The value is handed over straight from the input unless the header is
         * folded; only then is it assembled in `folded`. */
        size_t value_start = p, value_len = 0;
        int is_folded = 0;
        int at_end = 0;
        folded.len = 0;
        for (;;) {
            size_t q = p;
            while (q < len && !mh_is_line_end(s[q]))
                q++;
            if (!skipping) {
                if (is_folded) {
                    if (mh_growbuf_append(&folded, (const char *)s + p, q - p) != 0) {
                        rc = MH_ENOMEM;
                        goto out;
                    }
                } else {
                    value_len = q - value_start;
                }
            }
            if (q >= len) {
                at_end = 1;
                break;
            }
            q += line_end_len(s, len, q);
            if (q >= len) {
                at_end = 1;
                break;
            }
            p = q;
            if (!mh_is_blank(s[p]))
                break;
            /* A continuation line: its leading blanks become one space. */
            while (p < len && mh_is_blank(s[p]))
                p++;
            if (!skipping) {
                if (!is_folded) {
                    is_folded = 1;
                    if (mh_growbuf_append(&folded, (const char *)s + value_start, value_len) != 0) {
                        rc = MH_ENOMEM;
                        goto out;
                    }
                }
                if (mh_growbuf_append(&folded, " ", 1) != 0) {
                    rc = MH_ENOMEM;
                    goto out;
                }
            }
        }

        if (!skipping) {
            const char *value = is_folded ? folded.data : (const char *)s + value_start;
            size_t vlen = is_folded ? folded.len : value_len;
            if (sink(ctx, (const char *)s + name_start, name_len, value, vlen) != 0) {
                rc = MH_ESINK;
                goto out;
            }
        }
        /* The end of the input, or an empty line: the header block is over. */
        if (at_end || mh_is_line_end(s[p]))
            break;
    }
out:
    mh_growbuf_free(&folded);
    return rc;
}
