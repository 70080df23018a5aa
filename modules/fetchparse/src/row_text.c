#include "row_text.h"

#include "mimehdr/mimehdr.h"
#include "windows1252.h"

#include <string.h>

#define ROW_CHARSET_MAX 64

typedef struct {
    const char *raw;
    PyObject *parts;
    PyObject *gap; /* white space after an encoded word: text unless more follows */
    enum row_result result;
} words_ctx;

PyObject *row_header_text(const char *s, size_t len)
{
    PyObject *text = PyUnicode_DecodeUTF8(s, (Py_ssize_t)len, NULL);
    if (text != NULL || !PyErr_ExceptionMatches(PyExc_UnicodeDecodeError))
        return text;
    PyErr_Clear();
    return w1252_decode(s, len);
}

static int all_space(const char *s, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (!mh_is_space((unsigned char)s[i]))
            return 0;
    return 1;
}

static PyObject *decode_part(const char *text, size_t len, const char *charset, size_t charset_len,
                             enum row_result *result)
{
    if (charset == NULL || charset_len == 0)
        return row_header_text(text, len);
    char name[ROW_CHARSET_MAX + 1];
    if (charset_len > ROW_CHARSET_MAX) {
        *result = ROW_UNHANDLED;
        return NULL;
    }
    for (size_t i = 0; i < charset_len; i++) {
        unsigned char c = (unsigned char)charset[i];
        if (c == 0 || c >= 0x80) {
            *result = ROW_UNHANDLED;
            return NULL;
        }
        name[i] = (char)c;
    }
    name[charset_len] = '\0';
    PyObject *decoded = PyUnicode_Decode(text, (Py_ssize_t)len, name, "replace");
    if (decoded != NULL)
        return decoded;
    if (PyErr_ExceptionMatches(PyExc_LookupError)) {
        PyErr_Clear();
        return PyUnicode_DecodeLatin1(text, (Py_ssize_t)len, NULL);
    }
    if (!PyErr_ExceptionMatches(PyExc_MemoryError)) {
        PyErr_Clear();
        *result = ROW_UNHANDLED;
    }
    return NULL;
}

/* Display text: a plain run after an encoded word keeps the white-space byte
 * the word took, as mail readers show it ("=?utf-8?q?caf=C3=A9?= bar" is
 * "café bar"); white space between two encoded words is no text (RFC 2047).
 * A plain run lies in the value, and only the first starts at its beginning:
 * any other follows a word (one that decoded to nothing gives no part). */
static int add_part(void *arg, const char *text, size_t text_len, const char *charset,
                    size_t charset_len)
{
    words_ctx *ctx = arg;
    enum row_result result = ROW_ERROR;
    int after_word = charset == NULL && text > ctx->raw;
    if (after_word && mh_is_space((unsigned char)text[-1]))
        text--, text_len++;
    PyObject *part = decode_part(text, text_len, charset, charset_len, &result);
    if (part == NULL) {
        ctx->result = result;
        return -1;
    }
    Py_CLEAR(ctx->gap); /* a word came after it */
    if (after_word && all_space(text, text_len)) {
        ctx->gap = part;
        return 0;
    }
    int rc = PyList_Append(ctx->parts, part);
    Py_DECREF(part);
    return rc;
}

enum row_result row_decode_words(const char *raw, size_t len, PyObject **out)
{
    if (len < 2 || memmem(raw, len, "=?", 2) == NULL) {
        *out = row_header_text(raw, len);
        return *out ? ROW_OK : ROW_ERROR;
    }
    if (memchr(raw, '\0', len) != NULL)
        return ROW_UNHANDLED;
    words_ctx ctx = {raw, PyList_New(0), NULL, ROW_ERROR};
    if (ctx.parts == NULL)
        return ROW_ERROR;
    int rc = mh_decode_words(raw, len, add_part, &ctx);
    if (rc == MH_OK && ctx.gap != NULL && PyList_Append(ctx.parts, ctx.gap) != 0)
        rc = MH_ESINK;
    Py_XDECREF(ctx.gap);
    if (rc != MH_OK) {
        Py_DECREF(ctx.parts);
        if (rc == MH_ENOMEM && !PyErr_Occurred())
            PyErr_NoMemory();
        return ctx.result;
    }
    PyObject *empty = PyUnicode_New(0, 0);
    *out = empty ? PyUnicode_Join(empty, ctx.parts) : NULL;
    Py_XDECREF(empty);
    Py_DECREF(ctx.parts);
    return *out ? ROW_OK : ROW_ERROR;
}
