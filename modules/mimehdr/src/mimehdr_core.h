/* Shared vocabulary of the plain-C header parsers: result codes and the byte
 * classes every parser uses. The parsers never touch Python objects; they hand
 * each finished piece to a sink callback, so they can be driven on their own. */
#ifndef MIMEHDR_CORE_H
#define MIMEHDR_CORE_H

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

#endif
