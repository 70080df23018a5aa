#include "mimehdr/mimehdr.h"

#include <stdint.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

/* Length of the line end at `p`: CR LF and LF CR count as one line end. */
static size_t line_end_len(const unsigned char *s, size_t len, size_t p)
{
    if (p + 1 < len && mh_is_line_end(s[p + 1]) && s[p + 1] != s[p])
        return 2;
    return 1;
}

/* Position of the first CR or LF at or after `p`, or `len`. Header lines are
 * long and line ends rare, so many bytes are tested at a time. */
static size_t find_line_end(const unsigned char *s, size_t len, size_t p)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (len - p >= 16) {
        __m128i chunk = _mm_loadu_si128((const __m128i *)(s + p));
        int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (hits)
            return p + (size_t)__builtin_ctz((unsigned)hits);
        p += 16;
    }
#else
    const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    while (len - p >= 8) {
        uint64_t word;
        memcpy(&word, s + p, 8);
        uint64_t cr = word ^ (ones * '\r'), lf = word ^ (ones * '\n');
        if (((cr - ones) & ~cr & highs) | ((lf - ones) & ~lf & highs))
            break;
        p += 8;
    }
#endif
    while (p < len && !mh_is_line_end(s[p]))
        p++;
    return p;
}

/* Position of the first byte at or after `p` that is not a printable byte other
 * than ":", or `len`: the common header name runs straight up to its colon. */
static size_t skip_name_bytes(const unsigned char *s, size_t len, size_t p)
{
#ifdef __SSE2__
    /* As signed bytes, 8-bit ones are negative, so "below '!'" covers them. */
    const __m128i bang = _mm_set1_epi8('!'), del = _mm_set1_epi8(0x7f), colon = _mm_set1_epi8(':');
    while (len - p >= 16) {
        __m128i chunk = _mm_loadu_si128((const __m128i *)(s + p));
        __m128i stop = _mm_or_si128(_mm_cmplt_epi8(chunk, bang),
                                    _mm_or_si128(_mm_cmpeq_epi8(chunk, del), _mm_cmpeq_epi8(chunk, colon)));
        int hits = _mm_movemask_epi8(stop);
        if (hits)
            return p + (size_t)__builtin_ctz((unsigned)hits);
        p += 16;
    }
#endif
    while (p < len && s[p] > ' ' && s[p] <= '~' && s[p] != ':')
        p++;
    return p;
}

/* Scans a header name starting at `*pos`. On a colon, stores the name's length
 * without trailing blanks, moves past the colon and returns 1; returns 0 when
 * the name is malformed or the input ends, which stops the whole parse. */
static int read_name(const unsigned char *s, size_t len, size_t *pos, size_t *name_len)
{
    size_t start = *pos, end = skip_name_bytes(s, len, start), p = end;
    while (p < len && mh_is_blank(s[p]))
        p++;
    if (p >= len || s[p] != ':')
        return 0; /* a second word, a control byte, a line end, DEL or an 8-bit byte */
    *name_len = end - start;
    *pos = p + 1;
    return 1;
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
        /* Reads the line and its continuations. When the input ends inside
         * them, or right after a line end, the header is still completed
         * below: a block handed over without its empty line loses nothing. */
        for (;;) {
            size_t q = find_line_end(s, len, p);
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
