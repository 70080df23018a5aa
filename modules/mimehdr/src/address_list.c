#include "mimehdr/mimehdr.h"

#include <string.h>

/* White space inside a quoted string is stored with its high bit set, which
 * shields it from the white-space removal of the cleaning step; that step then
 * clears the high bit of every byte. */
#define MH_PROTECT 0x80u

enum base_state { BETWEEN, PLAIN, ANGLE };
enum mode { NORMAL, QUOTED, COMMENT };

typedef struct collector {
    unsigned char addr[MH_ADDRESS_BUF];
    size_t addr_len;
    unsigned char name[MH_ADDRESS_BUF];
    size_t name_len;
    mh_address_sink sink;
    void *ctx;
} collector;

static void collect(collector *c, unsigned char byte)
{
    if (c->addr_len < MH_ADDRESS_BUF - 1)
        c->addr[c->addr_len++] = byte;
}

/* What has been collected becomes the display name. */
static void take_as_name(collector *c)
{
    memcpy(c->name, c->addr, c->addr_len);
    c->name_len = c->addr_len;
    c->addr_len = 0;
}

static size_t clean_name(unsigned char *s, size_t len, unsigned char **start)
{
    size_t b = 0, e = len;
    while (b < e && mh_is_space(s[b]))
        b++;
    while (e > b && mh_is_space(s[e - 1]))
        e--;
    if (b < e && s[b] == '"')
        b++;
    if (e > b && s[e - 1] == '"')
        e--;
    for (size_t i = b; i < e; i++)
        s[i] &= 0x7f;
    *start = s + b;
    return e - b;
}

/* Drops white space, except next to the edges of encoded words ("?=" before
 * it, "=?" after it), and reduces every byte to seven bits. In place. */
static size_t clean_address(unsigned char *s, size_t len)
{
    size_t w = 0;
    unsigned char before2 = 0, before1 = 0;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = s[i];
        int keep = !mh_is_space(c) || (before2 == '?' && before1 == '=') ||
                   (i + 2 < len && s[i + 1] == '=' && s[i + 2] == '?');
        before2 = before1;
        before1 = c;
        if (keep)
            s[w++] = c & 0x7f;
    }
    return w;
}

static int complete(collector *c)
{
    unsigned char *name;
    size_t name_len = clean_name(c->name, c->name_len, &name);
    size_t addr_len = clean_address(c->addr, c->addr_len);
    c->name_len = c->addr_len = 0;
    return c->sink(c->ctx, (const char *)name, name_len, (const char *)c->addr, addr_len);
}

int mh_parse_address_list(const char *line, size_t len, mh_address_sink sink, void *ctx)
{
    const unsigned char *s = (const unsigned char *)line;
    collector c;
    c.addr_len = c.name_len = 0;
    c.sink = sink;
    c.ctx = ctx;

    size_t i = 0;
    for (;;) {
        if (i >= len)
            return MH_OK;
        if (s[i] == '\\') {
            i += 2;
            continue;
        }
        /* The name is skipped whole, line ends included: the list starts
         * after the first colon wherever it stands. */
        if (s[i] == ':')
            break;
        i++;
    }
    i++;

    enum base_state base = BETWEEN;
    enum mode mode = NORMAL;
    size_t depth = 0;
    for (; i < len; i++) {
        unsigned char ch = s[i];
        /* A line end that does not fold ends the list; inside a quoted string
         * line breaks are kept like any other white space. */
        if (ch == '\n' && mode != QUOTED && !(i + 1 < len && mh_is_blank(s[i + 1]))) {
            while (c.addr_len > 0 && mh_is_space(c.addr[c.addr_len - 1]))
                c.addr_len--;
            if (c.addr_len > 0 && complete(&c) != 0)
                return MH_ESINK;
            return MH_OK;
        }
        if (mode == COMMENT) {
            if (ch == '\\')
                i++;
            else if (ch == '(')
                depth++;
            else if (ch == ')' && --depth == 0)
                mode = NORMAL;
            continue;
        }
        if (ch == '\\') {
            if (++i >= len)
                break;
            unsigned char escaped = s[i];
            if (mode == QUOTED) {
                collect(&c, mh_is_space(escaped) ? escaped | MH_PROTECT : escaped);
            } else {
                if (base == BETWEEN) {
                    take_as_name(&c);
                    base = PLAIN;
                }
                collect(&c, escaped);
            }
            continue;
        }
        if (mode == QUOTED) {
            if (ch == '"')
                mode = NORMAL;
            else
                collect(&c, mh_is_space(ch) ? ch | MH_PROTECT : ch);
            continue;
        }
        /* Inside an address a quote is kept and opens a quoted string; a comment
         * opens the same way in every state. */
        if (ch == '(') {
            mode = COMMENT;
            depth = 1;
            continue;
        }
        if (ch == '"') {
            if (base != BETWEEN)
                collect(&c, ch);
            mode = QUOTED;
            continue;
        }
        switch (base) {
        case BETWEEN:
            if (mh_is_space(ch) || ch == ',') {
            } else if (ch == '<') {
                take_as_name(&c);
                base = ANGLE;
            } else {
                /* Quoted text pending from before becomes this address's name. */
                take_as_name(&c);
                base = PLAIN;
                collect(&c, ch);
            }
            break;
        case PLAIN:
            if (ch == '<') {
                take_as_name(&c);
                base = ANGLE;
            } else if (ch == ',') {
                if (c.addr_len > 0 && complete(&c) != 0)
                    return MH_ESINK;
                c.name_len = 0;
                base = BETWEEN;
            } else {
                collect(&c, ch);
            }
            break;
        case ANGLE:
            if (ch == '>') {
                if (complete(&c) != 0)
                    return MH_ESINK;
                base = BETWEEN;
                i++; /* the byte after ">" goes with it, unexamined */
            } else if (ch == '<') {
                c.addr_len = 0;
            } else {
                collect(&c, ch);
            }
            break;
        }
    }
    /* Only a plain address completes at the end of the input, also when a
     * comment after it is still open (comments are dropped anyway, as at a
     * line end); an open quoted string or angle address is dropped. */
    if (mode != QUOTED && base == PLAIN && c.addr_len > 0 && complete(&c) != 0)
        return MH_ESINK;
    return MH_OK;
}
