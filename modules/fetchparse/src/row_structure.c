/*
 * Walks the BODYSTRUCTURE list of a reply tree and writes its leaf parts as a JSON array.
 * add_leaves descends through multiparts, building part numbers in one shared prefix; add_leaf
 * gathers a part's fields from their positions and put_leaf appends the object to a common buffer,
 * which json_list finally wraps in brackets. ROW_UNHANDLED passes up through all levels and gives
 * up the whole structure, not one part, so that the general reading can take over; ROW_ERROR is
 * for failures such as lack of memory.
 */
#include "row_structure.h"

#include "mimehdr/mimehdr.h"

#include <stdio.h>
#include <string.h>

/* Deeper part numbers than a reply can nest never occur. */
#define PREFIX_MAX (RT_MAX_DEPTH * 21 + 1)

/* `prefix` holds the part number of the current path, each level writing behind its parent's text.
   The 21 bytes a level is allowed take a 20-digit number and its dot. */
typedef struct {
    const reply_tree *tree;
    mh_growbuf all; /* the JSON objects, comma-separated */
    char prefix[PREFIX_MAX];
} walk;

/* Borrowed bytes with no terminating NUL; whoever uses a span must keep its source alive and go by
   `len`. */
typedef struct {
    const char *s;
    size_t len;
} span;

/* Turns rt_child's -1 for a missing child into NULL, which the string tests below accept as "no
   string". Optional fields thus need no check of their own. */
static const rt_node *node_at(const walk *w, size_t i)
{
    return i == (size_t)-1 ? NULL : &w->tree->nodes[i];
}

static int is_string(const rt_node *n)
{
    return n != NULL && !rt_is_list(n);
}

/* Whether the string begins with `lower` (len bytes), case ignored. */
static int starts_lower(const rt_node *n, const char *lower, size_t len)
{
    if (n->len < len)
        return 0;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)n->bytes[i];
        /* Folds only the 26 ASCII letters, independent of the locale. `lower` has to be lower case
           already. */
        if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != (unsigned char)lower[i])
            return 0;
    }
    return 1;
}

static int equals_lower(const rt_node *n, const char *lower)
{
    size_t len = strlen(lower);
    /* The test for a string comes first because `n` may be NULL or a list. */
    return is_string(n) && n->len == len && starts_lower(n, lower, len);
}

/* A token as text, lower-cased: "" for a list or NIL; unhandled when it is
 * not ASCII (Unicode lower-casing would differ). */
static enum row_result lower_text(const rt_node *n, char *out, size_t cap, span *text)
{
    *text = (span){out, 0};
    if (!is_string(n) || equals_lower(n, "nil"))
        return ROW_OK;
    /* No NUL is added, so text of exactly `cap` bytes still fits. */
    if (n->len > cap)
        return ROW_UNHANDLED;
    for (size_t i = 0; i < n->len; i++) {
        unsigned char c = (unsigned char)n->bytes[i];
        if (c >= 0x80)
            return ROW_UNHANDLED;
        out[i] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    text->len = n->len;
    return ROW_OK;
}

/* Segments of an RFC 2231 value: name*0, name*1*, ... A number past these is
 * left to the general reading. */
#define SEGMENTS_MAX 64

/* Must start zeroed: a NULL entry marks a missing segment. The nodes are the tree's own and are
   not copied. */
typedef struct {
    const rt_node *single;                 /* name* */
    const rt_node *plain[SEGMENTS_MAX];    /* name*N */
    const rt_node *encoded[SEGMENTS_MAX];  /* name*N* */
    int overflow;
} extended;

/* The parameters a part's row reads; later pairs win, as in a dictionary. */
typedef struct {
    const rt_node *charset, *filename, *name;
    extended ext_filename, ext_name;
} params;

/* Notes `value` when the name after `base` ("filename*", "name*") is "",
 * "N" or "N*" (N without leading zeros); other names are no segment. */
static void note_extended(extended *e, const rt_node *name, size_t base_len, const rt_node *value)
{
    /* The callers have matched the first `base_len` bytes, so what is left may be empty but the
       subtraction cannot wrap. */
    const char *s = name->bytes + base_len;
    size_t len = name->len - base_len;
    if (len == 0) {
        e->single = value;
        return;
    }
    /* A star at the end marks a percent-encoded segment. For "filename*1*" the rest is "1*", which
       gives digits 1 and number 1. */
    int encoded = s[len - 1] == '*';
    size_t digits = len - (size_t)encoded;
    /* A lone "*" has no digits, and "01" is refused while "0" is a valid number. */
    if (digits == 0 || (s[0] == '0' && digits > 1))
        return;
    size_t number = 0;
    for (size_t i = 0; i < digits; i++) {
        if (s[i] < '0' || s[i] > '9')
            return;
        /* Once the number has reached the limit it stops growing, so a long row of digits cannot
           overflow it. "640" becomes 6, then 64, and stays there, while the remaining digits are
           still checked. */
        if (number < SEGMENTS_MAX)
            number = number * 10 + (size_t)(s[i] - '0');
    }
    if (number >= SEGMENTS_MAX)
        e->overflow = 1;
    else if (encoded)
        e->encoded[number] = value;
    else
        e->plain[number] = value;
}

/* Reads a flat list of alternating names and values. add_leaf calls it twice with the same
   `params`, first for the part's own parameters and then for the disposition's, so the latter
   replace the former where both are given. */
static void read_params(const walk *w, size_t at, params *p)
{
    const rt_node *list = node_at(w, at);
    if (list == NULL || !rt_is_list(list))
        return;
    size_t i = at + 1, end = list->end;
    while (i < end) {
        const rt_node *name = &w->tree->nodes[i];
        /* Stepping by `end` passes a nested list as one item, so names and values stay in pairs. */
        i = name->end;
        /* A last name without a value is dropped. */
        if (i >= end)
            break;
        const rt_node *value = &w->tree->nodes[i];
        i = value->end;
        if (!is_string(name) || !is_string(value))
            continue;
        if (equals_lower(name, "charset"))
            p->charset = value;
        else if (equals_lower(name, "filename"))
            p->filename = value;
        else if (equals_lower(name, "name"))
            p->name = value;
        else if (starts_lower(name, "filename*", 9))
            note_extended(&p->ext_filename, name, 9, value);
        else if (starts_lower(name, "name*", 5))
            note_extended(&p->ext_name, name, 5, value);
    }
}

static int put(mh_growbuf *b, const char *s, size_t len)
{
    return mh_growbuf_append(b, s, len);
}

static int put_str(mh_growbuf *b, const char *s)
{
    return put(b, s, strlen(s));
}

/* A JSON string as json.dumps(ensure_ascii=False) writes it, from UTF-8. */
static int put_json_string(mh_growbuf *b, const char *s, size_t len)
{
    static const char hex[] = "0123456789abcdef";
    if (put(b, "\"", 1) != 0)
        return -1;
    /* `run` is the start of the bytes not yet written; they are copied in one go when an escape or
       the end comes. For a"b the "a" is written at index 1, then the escape, and `run` becomes 2. */
    size_t run = 0;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        if (put(b, s + run, i - run) != 0)
            return -1;
        run = i + 1;
        char esc[6] = {'\\', 0};
        size_t n = 2;
        switch (c) {
        case '"': esc[1] = '"'; break;
        case '\\': esc[1] = '\\'; break;
        case '\n': esc[1] = 'n'; break;
        case '\r': esc[1] = 'r'; break;
        case '\t': esc[1] = 't'; break;
        case '\b': esc[1] = 'b'; break;
        case '\f': esc[1] = 'f'; break;
        default:
            memcpy(esc + 1, "u00", 3);
            esc[4] = hex[c >> 4];
            esc[5] = hex[c & 15];
            n = 6;
        }
        if (put(b, esc, n) != 0)
            return -1;
    }
    return put(b, s + run, len - run) != 0 || put(b, "\"", 1) != 0 ? -1 : 0;
}

static int hex_digit(unsigned char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

/* Appends `value`, percent-decoded when `encoded` (as urllib's
 * unquote_to_bytes: a "%" without two hex digits stays). */
static size_t append_segment(char *out, const char *s, size_t len, int encoded)
{
    size_t n = 0;
    for (size_t i = 0; i < len; i++) {
        int high, low;
        /* Both digits must lie within this segment, so an escape cut in two by a segment border
           stays as it is. "%41" gives 4 * 16 + 1 = 65, an "A". */
        if (encoded && s[i] == '%' && len - i >= 3 && (high = hex_digit((unsigned char)s[i + 1])) >= 0 &&
            (low = hex_digit((unsigned char)s[i + 2])) >= 0) {
            out[n++] = (char)(high * 16 + low);
            i += 2;
        } else {
            /* Each input byte yields at most one output byte, so a buffer of the input's length is
               enough. */
            out[n++] = s[i];
        }
    }
    return n;
}

/* An RFC 2231 value as zennocore/rfc2231.py reads it: name* alone, else the
 * segments from 0 up to the first missing one (an encoded one wins over a
 * plain one); the first encoded segment may begin "charset'language'". No
 * segments, or only empty ones, give *found 0. A charset Python does not
 * know is left to the general reading. */
static enum row_result extended_value(const extended *e, PyObject **out, int *found)
{
    const rt_node *segments[SEGMENTS_MAX];
    int encoded[SEGMENTS_MAX];
    size_t count = 0, total = 0;
    *found = 0;
    /* An empty name* does not count, and the numbered segments are tried instead. */
    if (e->single != NULL && e->single->len) {
        segments[0] = e->single, encoded[0] = 1, count = 1;
    } else {
        for (; count < SEGMENTS_MAX && (e->encoded[count] || e->plain[count]); count++) {
            encoded[count] = e->encoded[count] != NULL;
            segments[count] = encoded[count] ? e->encoded[count] : e->plain[count];
        }
        /* A run that fills the table may go on beyond it, and a noted overflow may belong to the
           run. With segment 0 missing there is no value anyway, so an overflow is then ignored. */
        if (count == SEGMENTS_MAX || (count && e->overflow))
            return ROW_UNHANDLED;
    }
    /* The undecoded lengths added up are an upper limit for the joined value, and size the buffer
       below. */
    for (size_t i = 0; i < count; i++)
        total += segments[i]->len;
    if (total == 0)
        return ROW_OK;
    *found = 1;
    const char *first = segments[0]->bytes;
    size_t first_len = segments[0]->len, charset_len = 0;
    /* Quotes are looked for only when the first segment is encoded; in a plain one they are part
       of the value. With fewer than two quotes nothing is cut off. */
    const char *quote = encoded[0] ? memchr(first, '\'', first_len) : NULL;
    const char *second = quote ? memchr(quote + 1, '\'', first_len - (size_t)(quote + 1 - first)) : NULL;
    char charset[65];
    if (second != NULL) {
        charset_len = (size_t)(quote - first);
        if (charset_len > 64)
            return ROW_UNHANDLED;
        for (size_t i = 0; i < charset_len; i++) {
            /* A NUL would end the charset's name early when it is passed on as a C string. */
            if (first[i] == 0 || (unsigned char)first[i] >= 0x80)
                return ROW_UNHANDLED;
            charset[i] = first[i];
        }
        charset[charset_len] = '\0';
        /* In "utf-8'en'%41" the quotes are at 5 and 8, so the charset takes 5 bytes and 12 - 9 = 3
           bytes of data remain. */
        first_len -= (size_t)(second + 1 - first);
        first = second + 1;
    }
    char *bytes = PyMem_Malloc(total + 1);
    if (bytes == NULL) {
        PyErr_NoMemory();
        return ROW_ERROR;
    }
    /* All segments are joined as bytes before the charset is applied, because a character of
       several bytes may be split between two segments. */
    size_t len = append_segment(bytes, first, first_len, encoded[0]);
    for (size_t i = 1; i < count; i++)
        len += append_segment(bytes + len, segments[i]->bytes, segments[i]->len, encoded[i]);
    *out = charset_len ? PyUnicode_Decode(bytes, (Py_ssize_t)len, charset, "replace")
                       : row_header_text(bytes, len);
    PyMem_Free(bytes);
    if (*out != NULL)
        return ROW_OK;
    /* Lack of memory is reported as an error. Any other exception, such as the one for an unknown
       charset, has to be cleared here, since ROW_UNHANDLED must not leave it pending. */
    if (PyErr_ExceptionMatches(PyExc_MemoryError))
        return ROW_ERROR;
    PyErr_Clear();
    return ROW_UNHANDLED;
}

/* filename* or name* (RFC 2231, continuations joined), else filename or name
 * with encoded words decoded. */
static enum row_result filename_of(const params *p, PyObject **out)
{
    int found;
    enum row_result r = extended_value(&p->ext_filename, out, &found);
    /* `found` is set as soon as there is data, so an extended value ends the search even if it
       decodes to little. An unhandled one ends it too, rather than letting a lesser name take its
       place. */
    if (r != ROW_OK || found)
        return r;
    if ((r = extended_value(&p->ext_name, out, &found)) != ROW_OK || found)
        return r;
    const rt_node *raw = p->filename && p->filename->len ? p->filename
                         : p->name && p->name->len      ? p->name
                                                        : NULL;
    /* No name gives an empty string object instead of NULL, so on ROW_OK the caller has a
       reference to release in this case too. */
    if (raw == NULL) {
        *out = PyUnicode_New(0, 0);
        return *out ? ROW_OK : ROW_ERROR;
    }
    return row_decode_words(raw->bytes, raw->len, out);
}

/* Filled by add_leaf for a single call of put_leaf. Its spans point into that function's local
   buffers, the walk's prefix and the tree, and `filename` into a Python string, so it must not
   outlive them. */
typedef struct {
    span part, kind, charset, encoding;
    long long size;
    const char *filename;
    Py_ssize_t filename_len;
    span id, disposition;
    int related; /* in a multipart/related */
} leaf;

/* A Content-ID as a cid: URL names it, without its angle brackets; unhandled
 * when it is not ASCII (the Core reads it with UTF-8 replacement). */
static enum row_result content_id(const rt_node *n, span *id)
{
    *id = (span){"", 0};
    if (!is_string(n) || equals_lower(n, "nil"))
        return ROW_OK;
    for (size_t i = 0; i < n->len; i++) {
        if ((unsigned char)n->bytes[i] >= 0x80)
            return ROW_UNHANDLED;
    }
    *id = (span){n->bytes, n->len};
    /* "<a@b>" with 5 bytes becomes "a@b" with 3; an id without both brackets is kept whole. */
    if (id->len >= 2 && id->s[0] == '<' && id->s[id->len - 1] == '>')
        *id = (span){id->s + 1, id->len - 2};
    return ROW_OK;
}

static int put_leaf(walk *w, const leaf *l)
{
    char size[24];
    int size_len = snprintf(size, sizeof size, "%lld", l->size);
    mh_growbuf *b = &w->all;
    /* The first append that fails ends the chain and leaves half an object in the buffer. That
       does no harm because the failure makes row_structure throw the whole buffer away. */
    if ((b->len && put(b, ",", 1)) || put_str(b, "{\"part\":") ||
        put_json_string(b, l->part.s, l->part.len) || put_str(b, ",\"type\":") ||
        put_json_string(b, l->kind.s, l->kind.len) || put_str(b, ",\"charset\":") ||
        put_json_string(b, l->charset.s, l->charset.len) || put_str(b, ",\"encoding\":") ||
        put_json_string(b, l->encoding.s, l->encoding.len) || put_str(b, ",\"size\":") ||
        put(b, size, (size_t)size_len) || put_str(b, ",\"filename\":") ||
        put_json_string(b, l->filename, (size_t)l->filename_len) ||
        put_str(b, ",\"id\":") || put_json_string(b, l->id.s, l->id.len) ||
        put_str(b, ",\"disposition\":") ||
        put_json_string(b, l->disposition.s, l->disposition.len) ||
        put_str(b, l->related ? ",\"related\":true}" : ",\"related\":false}"))
        return -1;
    return 0;
}

#define TEXT_MAX 256

/* Fields are found by position: type 0, subtype 1, parameters 2, id 3, encoding 5 and size 6.
   add_leaves calls this only for lists of at least seven items, but each item may still be NIL or
   a list, which reads as empty. */
static enum row_result add_leaf(walk *w, size_t at, size_t prefix_len, int in_related)
{
    const reply_tree *t = w->tree;
    char type[TEXT_MAX], subtype[TEXT_MAX], kind_buf[2 * TEXT_MAX + 1], charset[TEXT_MAX],
        encoding[TEXT_MAX], disposition_kind[TEXT_MAX];
    span type_text, subtype_text;
    /* The prefix ends in a dot that is not part of the number: "1.2." has length 4 and is shown as
       "1.2". */
    leaf l = {{w->prefix, prefix_len ? prefix_len - 1 : 0}, {kind_buf, 0}, {charset, 0},
              {encoding, 0}, 0, NULL, 0, {"", 0}, {disposition_kind, 0}, 0};
    /* A message that is not multipart has no number from above; its one part is "1". */
    if (prefix_len == 0)
        l.part = (span){"1", 1};
    enum row_result r;
    if ((r = lower_text(node_at(w, rt_child(t, at, 0)), type, TEXT_MAX, &type_text)) != ROW_OK ||
        (r = lower_text(node_at(w, rt_child(t, at, 1)), subtype, TEXT_MAX, &subtype_text)) != ROW_OK ||
        (r = lower_text(node_at(w, rt_child(t, at, 5)), encoding, TEXT_MAX, &l.encoding)) != ROW_OK ||
        (r = content_id(node_at(w, rt_child(t, at, 3)), &l.id)) != ROW_OK)
        return r;
    /* `kind_buf` holds two texts of TEXT_MAX bytes and the slash, so the longest pair just fits.
       Both are lower case by now, as the comparisons below need. */
    memcpy(kind_buf, type_text.s, type_text.len);
    kind_buf[type_text.len] = '/';
    memcpy(kind_buf + type_text.len + 1, subtype_text.s, subtype_text.len);
    l.kind.len = type_text.len + 1 + subtype_text.len;
    if (l.encoding.len == 0)
        l.encoding = (span){"7bit", 4};

    int is_message = l.kind.len == 14 && memcmp(kind_buf, "message/rfc822", 14) == 0;
    /* Where the disposition sits depends on the type: text has a line count,
     * message/rfc822 an envelope, a body and a line count before the MD5. */
    size_t disposition_at = l.kind.len >= 5 && memcmp(kind_buf, "text/", 5) == 0 ? 9
                            : is_message                                       ? 11
                                                                               : 8;
    params p = {0};
    read_params(w, rt_child(t, at, 2), &p);
    size_t disposition = rt_child(t, at, disposition_at);
    /* A disposition of NIL is a string node, not a list, and so leaves the field empty. */
    if (disposition != (size_t)-1 && rt_is_list(&t->nodes[disposition]) &&
        t->nodes[disposition].len > 0) {
        const rt_node *kind = node_at(w, rt_child(t, disposition, 0));
        if ((r = lower_text(kind, disposition_kind, TEXT_MAX, &l.disposition)) != ROW_OK)
            return r;
        read_params(w, rt_child(t, disposition, 1), &p);
    }
    if ((r = lower_text(p.charset && p.charset->len ? p.charset : NULL, charset, TEXT_MAX,
                        &l.charset)) != ROW_OK)
        return r;
    const rt_node *size = node_at(w, rt_child(t, at, 6));
    /* A size that is missing or not all digits stays 0. */
    if (is_string(size) && size->len > 0) {
        int digits = 1;
        for (size_t i = 0; i < size->len && digits; i++)
            digits = size->bytes[i] >= '0' && size->bytes[i] <= '9';
        /* 18 digits fit a long long whatever they are, so the sum below cannot overflow. */
        if (digits && size->len > 18)
            return ROW_UNHANDLED;
        for (size_t i = 0; digits && i < size->len; i++)
            l.size = l.size * 10 + (size->bytes[i] - '0');
    }
    PyObject *filename;
    if ((r = filename_of(&p, &filename)) != ROW_OK)
        return r;
    /* The UTF-8 bytes belong to the string object, so the reference is kept until put_leaf has
       copied them. The call fails for text with lone surrogates, which is then left to the general
       reading. */
    l.filename = PyUnicode_AsUTF8AndSize(filename, &l.filename_len);
    if (l.filename == NULL) {
        Py_DECREF(filename);
        if (PyErr_ExceptionMatches(PyExc_MemoryError))
            return ROW_ERROR;
        PyErr_Clear();
        return ROW_UNHANDLED;
    }
    l.related = in_related;
    int rc = put_leaf(w, &l);
    Py_DECREF(filename);
    if (rc != 0) {
        PyErr_NoMemory();
        return ROW_ERROR;
    }
    return ROW_OK;
}

/* A list whose first item is a list is a multipart, any other is a leaf; message/rfc822 starts
   with a string and so is not descended into. RT_MAX_DEPTH bounds the recursion, as rt_build
   accepts no deeper tree. */
static enum row_result add_leaves(walk *w, size_t at, size_t prefix_len, int in_related)
{
    const rt_node *n = node_at(w, at);
    if (n == NULL || !rt_is_list(n) || n->len == 0)
        return ROW_OK;
    /* The list is not empty, so its first child is the very next node. */
    if (rt_is_list(&w->tree->nodes[at + 1])) {
        /* A multipart's subtype follows its parts. */
        size_t after = at + 1;
        while (after < n->end && rt_is_list(&w->tree->nodes[after]))
            after = w->tree->nodes[after].end;
        int related = after < n->end && equals_lower(&w->tree->nodes[after], "related");
        size_t number = 0;
        for (size_t child = at + 1; child < after; child = w->tree->nodes[child].end) {
            number++;
            /* Each sibling writes over the one before it: behind "1." the second child makes
               "1.2.". `prefix_len` is passed by value, so returning from a child restores the
               parent's prefix. */
            int len = snprintf(w->prefix + prefix_len, PREFIX_MAX - prefix_len, "%zu.", number);
            if (len < 0 || (size_t)len >= PREFIX_MAX - prefix_len)
                return ROW_UNHANDLED;
            /* The flag tells about the nearest multipart only: parts of an alternative inside a
               related one get false. */
            enum row_result r = add_leaves(w, child, prefix_len + (size_t)len, related);
            if (r != ROW_OK)
                return r;
        }
        return ROW_OK;
    }
    /* With fewer than seven items there is no size field; such a part is left out without failing
       the rest, though it has used up its number. */
    return n->len < 7 ? ROW_OK : add_leaf(w, at, prefix_len, in_related);
}

static PyObject *json_list(const mh_growbuf *items)
{
    mh_growbuf b = MH_GROWBUF_INIT;
    /* `data` may still be NULL when no part was written, and the result is then "[]". */
    if (put(&b, "[", 1) || put(&b, items->data ? items->data : "", items->len) || put(&b, "]", 1)) {
        mh_growbuf_free(&b);
        return PyErr_NoMemory();
    }
    PyObject *text = PyUnicode_DecodeUTF8(b.data, (Py_ssize_t)b.len, NULL);
    mh_growbuf_free(&b);
    return text;
}

enum row_result row_structure(const reply_tree *tree, size_t at, PyObject **structure)
{
    walk w = {tree, MH_GROWBUF_INIT, {0}};
    enum row_result r = add_leaves(&w, at, 0, 0);
    /* *structure is written only when the walk succeeded, and then holds a new reference or NULL
       with the exception set. */
    if (r == ROW_OK && (*structure = json_list(&w.all)) == NULL)
        r = ROW_ERROR;
    /* Reached on every outcome, as the buffer may hold parts from before a failure. */
    mh_growbuf_free(&w.all);
    return r;
}
