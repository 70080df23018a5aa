#include "message_row.h"

#include "mimehdr/mimehdr.h"
#include "reply_tree.h"
#include "row_dates.h"
#include "row_structure.h"
#include "row_text.h"

#include <string.h>

/* More recipients or flags than this are left to the general reading. */
#define MAX_RECIPIENTS 64
#define MAX_FLAGS 64
#define MAX_DIGITS 18

typedef struct {
    size_t off, len;
    int have;
} value_span;

/* The header fields a row reads, copied out of the parser's buffer. */
typedef struct {
    mh_growbuf text;
    value_span from, date, message_id, subject;
    value_span recipients[MAX_RECIPIENTS]; /* To, then Cc, each in order */
    size_t n_to, n_cc;
    int too_many;
} fields;

typedef struct {
    const char *s;
    size_t len;
} span;

static int name_is(const char *name, size_t len, const char *lower)
{
    if (strlen(lower) != len)
        return 0;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)name[i];
        if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != (unsigned char)lower[i])
            return 0;
    }
    return 1;
}

static int keep(fields *f, value_span *v, const char *value, size_t len)
{
    v->off = f->text.len;
    v->len = len;
    v->have = 1;
    return mh_growbuf_append(&f->text, value, len);
}

static int add_field(void *ctx, const char *name, size_t name_len, const char *value, size_t value_len)
{
    fields *f = ctx;
    value_span *first = name_is(name, name_len, "from")         ? &f->from
                        : name_is(name, name_len, "date")       ? &f->date
                        : name_is(name, name_len, "message-id") ? &f->message_id
                        : name_is(name, name_len, "subject")    ? &f->subject
                                                                : NULL;
    if (first != NULL)
        return first->have ? 0 : keep(f, first, value, value_len);
    int to = name_is(name, name_len, "to");
    if (!to && !name_is(name, name_len, "cc"))
        return 0;
    if (f->n_to + f->n_cc == MAX_RECIPIENTS) {
        f->too_many = 1;
        return 0;
    }
    /* To values go before every Cc value. */
    size_t at = to ? f->n_to : f->n_to + f->n_cc;
    memmove(&f->recipients[at + 1], &f->recipients[at], (f->n_to + f->n_cc - at) * sizeof(value_span));
    *(to ? &f->n_to : &f->n_cc) += 1;
    return keep(f, &f->recipients[at], value, value_len);
}

static span field(const fields *f, const value_span *v)
{
    return v->have ? (span){f->text.data + v->off, v->len} : (span){"", 0};
}

static span strip(span s)
{
    while (s.len && mh_is_space((unsigned char)s.s[0]))
        s.s++, s.len--;
    while (s.len && mh_is_space((unsigned char)s.s[s.len - 1]))
        s.len--;
    return s;
}

static int is_ascii(const char *s, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if ((unsigned char)s[i] >= 0x80)
            return 0;
    return 1;
}

/* Address lists */

typedef struct {
    mh_growbuf *out;
    size_t count;
} joined_addresses;

static int join_address(void *ctx, const char *name, size_t name_len, const char *address, size_t address_len)
{
    (void)name, (void)name_len;
    joined_addresses *j = ctx;
    if (j->count++ && mh_growbuf_append(j->out, ", ", 2) != 0)
        return -1;
    return mh_growbuf_append(j->out, address, address_len);
}

/* The list's addresses, as mimehdr reads "<label>: value". */
static int read_addresses(const char *label, span value, mh_address_sink sink, void *ctx)
{
    mh_growbuf line = MH_GROWBUF_INIT;
    int rc = mh_growbuf_append(&line, label, strlen(label)) == 0 &&
                     mh_growbuf_append(&line, value.s, value.len) == 0
                 ? mh_parse_address_list(line.data, line.len, sink, ctx)
                 : MH_ENOMEM;
    mh_growbuf_free(&line);
    return rc;
}

/* The addresses of recipient values [from, to) joined by ", " (values without
 * any left out). */
static enum row_result recipients(const fields *f, size_t from, size_t to, PyObject **out)
{
    mh_growbuf all = MH_GROWBUF_INIT, piece = MH_GROWBUF_INIT;
    int rc = 0;
    for (size_t i = from; i < to && rc == 0; i++) {
        piece.len = 0;
        joined_addresses j = {&piece, 0};
        rc = read_addresses("To: ", field(f, &f->recipients[i]), join_address, &j);
        if (rc == 0 && piece.len)
            rc = (all.len && mh_growbuf_append(&all, ", ", 2)) ||
                 mh_growbuf_append(&all, piece.data, piece.len);
    }
    *out = rc == 0 ? row_utf8(all.data ? all.data : "", all.len) : NULL;
    if (rc != 0)
        PyErr_NoMemory();
    mh_growbuf_free(&all);
    mh_growbuf_free(&piece);
    return *out ? ROW_OK : ROW_ERROR;
}

typedef struct {
    mh_growbuf name, address;
    int found, failed;
} first_address;

static int take_first(void *ctx, const char *name, size_t name_len, const char *address, size_t address_len)
{
    first_address *a = ctx;
    a->found = 1;
    a->failed = mh_growbuf_append(&a->name, name, name_len) != 0 ||
                mh_growbuf_append(&a->address, address, address_len) != 0;
    return 1; /* the first address is all a row needs */
}

static int is_fws(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static int is_dot_atom(const char *s, size_t len)
{
    if (len == 0 || s[0] == '.' || s[len - 1] == '.')
        return 0;
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c <= ' ' || c >= 0x7f || strchr("()<>@,:;\"[]\\", c) || (c == '.' && s[i + 1] == '.'))
            return 0;
    }
    return 1;
}

/* An 8-bit value of the one form "words <local@domain>" (raw UTF-8 words, no
 * quotes, comments or specials), read as email.utils.getaddresses reads it:
 * the words joined by single spaces, and the address. 0 for any other form. */
static int plain_8bit_sender(span from, mh_growbuf *name, span *address)
{
    const char *s = from.s, *end = s + from.len;
    while (s < end && *s != '<') {
        if (is_fws(*s)) {
            s++;
            continue;
        }
        const char *word = s;
        while (s < end && !is_fws(*s) && *s != '<') {
            if (strchr("()>@,:;\"[]\\", *s))
                return 0;
            s++;
        }
        if ((name->len && mh_growbuf_append(name, " ", 1)) || mh_growbuf_append(name, word, (size_t)(s - word)))
            return -1;
    }
    const char *close = s < end ? memchr(s, '>', (size_t)(end - s)) : NULL;
    if (close == NULL)
        return 0;
    const char *at = memchr(s + 1, '@', (size_t)(close - s - 1));
    if (at == NULL || !is_dot_atom(s + 1, (size_t)(at - s - 1)) || !is_dot_atom(at + 1, (size_t)(close - at - 1)))
        return 0;
    for (const char *rest = close + 1; rest < end; rest++)
        if (!is_fws(*rest))
            return 0;
    *address = (span){s + 1, (size_t)(close - s - 1)};
    return 1;
}

/* (name, address) of an 8-bit From value, or unhandled. */
static enum row_result sender_8bit(span from, PyObject **name, PyObject **address)
{
    PyObject *valid = PyUnicode_DecodeUTF8(from.s, (Py_ssize_t)from.len, NULL);
    if (valid == NULL) {
        if (PyErr_ExceptionMatches(PyExc_MemoryError))
            return ROW_ERROR;
        PyErr_Clear();
        return ROW_UNHANDLED;
    }
    Py_DECREF(valid);
    mh_growbuf words = MH_GROWBUF_INIT;
    span addr;
    int rc = plain_8bit_sender(from, &words, &addr);
    enum row_result r = rc == 0 ? ROW_UNHANDLED : ROW_ERROR;
    if (rc < 0)
        PyErr_NoMemory();
    if (rc > 0 && (r = row_decode_words(words.data ? words.data : "", words.len, name)) == ROW_OK) {
        *address = row_utf8(addr.s, addr.len);
        if (*address == NULL) {
            Py_CLEAR(*name);
            r = ROW_ERROR;
        }
    }
    mh_growbuf_free(&words);
    return r;
}

static enum row_result sender(span from, PyObject **name, PyObject **address)
{
    *name = *address = NULL;
    if (from.len && !is_ascii(from.s, from.len))
        return sender_8bit(from, name, address);
    first_address a = {MH_GROWBUF_INIT, MH_GROWBUF_INIT, 0, 0};
    int rc = from.len ? read_addresses("From: ", from, take_first, &a) : MH_OK;
    enum row_result r = ROW_ERROR;
    if (rc == MH_ENOMEM || a.failed) {
        PyErr_NoMemory();
    } else if (!a.found) {
        *name = PyUnicode_New(0, 0);
        *address = PyUnicode_New(0, 0);
        r = *name && *address ? ROW_OK : ROW_ERROR;
    } else if ((r = row_decode_words(a.name.data ? a.name.data : "", a.name.len, name)) == ROW_OK) {
        *address = row_utf8(a.address.data ? a.address.data : "", a.address.len);
        r = *address ? ROW_OK : ROW_ERROR;
    }
    if (r != ROW_OK) {
        Py_CLEAR(*name);
        Py_CLEAR(*address);
    }
    mh_growbuf_free(&a.name);
    mh_growbuf_free(&a.address);
    return r;
}

/* Flags */

static int flag_before(const rt_node *a, const rt_node *b)
{
    size_t n = a->len < b->len ? a->len : b->len;
    int c = memcmp(a->bytes, b->bytes, n);
    return c < 0 || (c == 0 && a->len < b->len);
}

/* The flags sorted and joined, without the session's \Recent. */
static enum row_result flags_text(const reply_tree *t, size_t at, PyObject **out)
{
    const rt_node *flags[MAX_FLAGS];
    size_t count = 0;
    const rt_node *list = &t->nodes[at];
    for (size_t i = at + 1; i < list->end; i = t->nodes[i].end) {
        const rt_node *flag = &t->nodes[i];
        if (rt_is_list(flag) || (flag->len == 7 && memcmp(flag->bytes, "\\Recent", 7) == 0))
            continue;
        if (count == MAX_FLAGS)
            return ROW_UNHANDLED;
        size_t j = count++;
        for (; j > 0 && flag_before(flag, flags[j - 1]); j--)
            flags[j] = flags[j - 1];
        flags[j] = flag;
    }
    mh_growbuf text = MH_GROWBUF_INIT;
    int rc = 0;
    for (size_t i = 0; i < count && rc == 0; i++)
        rc = (i && mh_growbuf_append(&text, " ", 1)) || mh_growbuf_append(&text, flags[i]->bytes, flags[i]->len);
    *out = rc == 0 ? row_utf8(text.data ? text.data : "", text.len) : PyErr_NoMemory();
    mh_growbuf_free(&text);
    return *out ? ROW_OK : ROW_ERROR;
}

/* The FETCH items */

typedef struct {
    const rt_node *uid, *flags, *size, *internal_date, *structure, *header;
    size_t flags_at, structure_at;
} items;

static int is_string(const rt_node *n)
{
    return n != NULL && !rt_is_list(n);
}

static int bytes_are(const rt_node *n, const char *text)
{
    size_t len = strlen(text);
    return is_string(n) && n->len == len && memcmp(n->bytes, text, len) == 0;
}

/* The items of "* n FETCH (...)" when the names are upper case and only the
 * last one is a section, as fetchitems reads them in bulk. */
static int read_items(const reply_tree *t, items *it)
{
    memset(it, 0, sizeof *it);
    size_t verb = rt_child(t, 0, 2), list = rt_child(t, 0, 3);
    if (list == (size_t)-1 || !rt_is_list(&t->nodes[list]) || !is_string(&t->nodes[verb]) ||
        !name_is(t->nodes[verb].bytes, t->nodes[verb].len, "fetch"))
        return 0;
    size_t count = t->nodes[list].len;
    if (count % 2)
        return 0;
    size_t tokens[count ? count : 1];
    for (size_t i = 0, at = list + 1; i < count; i++, at = t->nodes[at].end)
        tokens[i] = at;
    if (count >= 4 && bytes_are(&t->nodes[tokens[count - 2]], "]")) {
        const rt_node *section = &t->nodes[tokens[count - 4]];
        if (!is_string(section) || !memchr(section->bytes, '[', section->len) ||
            section->bytes[section->len - 1] == ']')
            return 0;
        if (name_is(section->bytes, section->len, "body[header.fields"))
            it->header = &t->nodes[tokens[count - 1]];
        count -= 4;
    }
    int upper = 0;
    for (size_t i = 0; i < count; i += 2) {
        const rt_node *key = &t->nodes[tokens[i]];
        if (!is_string(key))
            return 0;
        for (size_t k = 0; k < key->len; k++) {
            char c = key->bytes[k];
            if (c == '[' || (c >= 'a' && c <= 'z'))
                return 0;
            upper |= c >= 'A' && c <= 'Z';
        }
    }
    if (!upper && count)
        return 0;
    for (size_t i = 0; i < count; i += 2) {
        const rt_node *key = &t->nodes[tokens[i]], *value = &t->nodes[tokens[i + 1]];
        if (bytes_are(key, "UID"))
            it->uid = value;
        else if (bytes_are(key, "FLAGS"))
            it->flags = value, it->flags_at = tokens[i + 1];
        else if (bytes_are(key, "RFC822.SIZE"))
            it->size = value;
        else if (bytes_are(key, "INTERNALDATE"))
            it->internal_date = value;
        else if (bytes_are(key, "BODYSTRUCTURE"))
            it->structure = value, it->structure_at = tokens[i + 1];
    }
    return 1;
}

/* A number of up to MAX_DIGITS digits: 1; not digits: 0; longer: -1. */
static int digits_of(const rt_node *n, long long *out)
{
    if (!is_string(n) || n->len == 0)
        return 0;
    long long v = 0;
    for (size_t i = 0; i < n->len; i++) {
        if (n->bytes[i] < '0' || n->bytes[i] > '9')
            return 0;
        if (i == MAX_DIGITS)
            return -1;
        v = v * 10 + (n->bytes[i] - '0');
    }
    *out = v;
    return 1;
}

/* A BODYSTRUCTURE without these words has no named part and no attachment:
 * the row keeps no structure then. Case is ignored, as in the Python reading;
 * "name* and "filename* begin every RFC 2231 form (name*, name*0, name*0*). */
static int has_part_markers(const char *s, size_t len)
{
    static const char *const markers[] = {"\"attachment\"", "\"name\"", "\"name*", "\"filename\"",
                                          "\"filename*", "\"message\" \"rfc822\""};
    for (const char *q = memchr(s, '"', len); q != NULL;
         q = memchr(q + 1, '"', len - (size_t)(q + 1 - s))) {
        size_t left = len - (size_t)(q - s);
        for (size_t m = 0; m < sizeof markers / sizeof *markers; m++) {
            size_t n = strlen(markers[m]);
            if (n <= left && name_is(q, n, markers[m]))
                return 1;
        }
    }
    return 0;
}

static enum row_result structure_texts(const char *data, size_t len, const reply_tree *t, const items *it,
                                       PyObject **attachments, PyObject **structure)
{
    const char *start = memmem(data, len, "BODYSTRUCTURE", 13);
    if (start != NULL) {
        size_t from = (size_t)(start - data);
        const char *end = memmem(start, len - from, "BODY[", 5);
        size_t window = (end != NULL && end > data ? (size_t)(end - data) : len) - from;
        if (has_part_markers(start, window)) {
            *attachments = Py_NewRef(Py_None);
            enum row_result r = row_structure(t, it->structure_at, structure);
            if (r != ROW_OK)
                Py_CLEAR(*attachments);
            return r;
        }
    }
    *attachments = PyUnicode_FromStringAndSize("[]", 2);
    *structure = Py_NewRef(Py_None);
    return *attachments ? ROW_OK : ROW_ERROR;
}

/* The unix time of the Date field, or of INTERNALDATE when that gives none. */
static enum row_result row_time(span date, const rt_node *internal_date, PyObject **out)
{
    long long stamp = 0;
    enum rd_result r = rd_unix_time(date.s, date.len, &stamp);
    if (r == RD_UNHANDLED)
        return ROW_UNHANDLED;
    if (r != RD_TIME || stamp == 0) {
        if (internal_date == NULL || (rt_is_list(internal_date) && internal_date->len == 0))
            r = RD_NONE;
        else if (rt_is_list(internal_date))
            return ROW_UNHANDLED;
        else if ((r = rd_unix_time(internal_date->bytes, internal_date->len, &stamp)) == RD_UNHANDLED)
            return ROW_UNHANDLED;
    }
    *out = r == RD_TIME ? PyLong_FromLongLong(stamp) : Py_NewRef(Py_None);
    return *out ? ROW_OK : ROW_ERROR;
}

PyObject *fp_row_fields(void)
{
#define FP_ROW_NAME(id, name) name,
    static const char *const names[] = {FP_ROW_FIELDS(FP_ROW_NAME)};
#undef FP_ROW_NAME
    PyObject *fields = PyTuple_New(F_COUNT);
    for (Py_ssize_t i = 0; fields != NULL && i < F_COUNT; i++) {
        PyObject *name = PyUnicode_InternFromString(names[i]);
        if (name == NULL)
            Py_CLEAR(fields);
        else
            PyTuple_SET_ITEM(fields, i, name);
    }
    return fields;
}

static enum row_result fill_row(const char *data, size_t len, const reply_tree *t, PyObject *row)
{
    items it;
    if (!read_items(t, &it) || it.structure == NULL)
        return ROW_UNHANDLED;
    long long uid, size = 0;
    if (digits_of(it.uid, &uid) != 1)
        return ROW_UNHANDLED;
    if (it.size != NULL && (rt_is_list(it.size) ? it.size->len > 0 : digits_of(it.size, &size) < 0))
        return ROW_UNHANDLED;
    if (it.flags != NULL && !rt_is_list(it.flags) && it.flags->len > 0)
        return ROW_UNHANDLED;
    if (it.header != NULL && (rt_is_list(it.header) || memchr(it.header->bytes, '\0', it.header->len)))
        return ROW_UNHANDLED;

    enum row_result r = ROW_ERROR;
    fields f;
    memset(&f, 0, sizeof f);
    if (it.header != NULL && it.header->len) {
        int rc = mh_parse_header_block(it.header->bytes, it.header->len, add_field, &f);
        if (rc != MH_OK) {
            PyErr_NoMemory();
            goto done;
        }
    }
    if (f.too_many) {
        r = ROW_UNHANDLED;
        goto done;
    }
#define SET(i, value) PyTuple_SET_ITEM(row, i, value)
    PyObject *value;
    if ((r = it.flags && rt_is_list(it.flags) ? flags_text(t, it.flags_at, &value)
                                              : ((value = PyUnicode_New(0, 0)) ? ROW_OK : ROW_ERROR)) != ROW_OK)
        goto done;
    SET(F_FLAGS, value);
    Py_ssize_t flags_len;
    const char *flags = PyUnicode_AsUTF8AndSize(value, &flags_len);
    if (flags == NULL)
        goto done;
    SET(F_SEEN, PyBool_FromLong(memmem(flags, (size_t)flags_len, "\\Seen", 5) != NULL));
    SET(F_FLAGGED, PyBool_FromLong(memmem(flags, (size_t)flags_len, "\\Flagged", 8) != NULL));

    span message_id = strip(field(&f, &f.message_id)), subject = strip(field(&f, &f.subject));
    span date = strip(field(&f, &f.date));
    PyObject *name, *address;
    r = ROW_ERROR;
    if ((value = row_header_text(message_id.s, message_id.len)) == NULL)
        goto done;
    SET(F_MESSAGE_ID, value);
    if ((r = row_decode_words(subject.s, subject.len, &value)) != ROW_OK)
        goto done;
    SET(F_SUBJECT, value);
    if ((r = sender(field(&f, &f.from), &name, &address)) != ROW_OK)
        goto done;
    SET(F_SENDER_NAME, name);
    SET(F_SENDER_ADDRESS, address);
    if ((r = recipients(&f, 0, f.n_to, &value)) != ROW_OK)
        goto done;
    SET(F_TO, value);
    if ((r = recipients(&f, f.n_to, f.n_to + f.n_cc, &value)) != ROW_OK)
        goto done;
    SET(F_CC, value);
    r = ROW_ERROR;
    if ((value = row_header_text(date.s, date.len)) == NULL)
        goto done;
    SET(F_DATE, value);
    if ((r = row_time(date, it.internal_date, &value)) != ROW_OK)
        goto done;
    SET(F_TIME, value);
    r = ROW_ERROR;
    if ((value = PyLong_FromLongLong(uid)) == NULL)
        goto done;
    SET(F_UID, value);
    if ((value = PyLong_FromLongLong(size)) == NULL)
        goto done;
    SET(F_SIZE, value);
    PyObject *attachments, *structure;
    if ((r = structure_texts(data, len, t, &it, &attachments, &structure)) != ROW_OK)
        goto done;
    SET(F_ATTACHMENTS, attachments);
    SET(F_STRUCTURE, structure);
#undef SET
done:
    mh_growbuf_free(&f.text);
    return r;
}

PyObject *fp_message_row(const char *data, size_t len, PyObject *account, PyObject *folder)
{
    reply_tree tree;
    if (rt_build(&tree, data, len) != 0) {
        rt_free(&tree);
        Py_RETURN_NONE; /* deeper than the usual shape, or out of memory: the general reading decides */
    }
    PyObject *row = PyTuple_New(F_COUNT);
    if (row == NULL) {
        rt_free(&tree);
        return NULL;
    }
    PyTuple_SET_ITEM(row, F_ACCOUNT, Py_NewRef(account));
    PyTuple_SET_ITEM(row, F_FOLDER, Py_NewRef(folder));
    enum row_result r = fill_row(data, len, &tree, row);
    rt_free(&tree);
    if (r == ROW_OK)
        return row;
    Py_DECREF(row);
    if (r == ROW_ERROR)
        return NULL;
    Py_RETURN_NONE;
}
