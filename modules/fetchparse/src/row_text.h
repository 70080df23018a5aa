/* Texts of a row as the Core's Python reading makes them: header values with
 * encoded words decoded, and the outcome every row step reports. */
#ifndef FETCHPARSE_ROW_TEXT_H
#define FETCHPARSE_ROW_TEXT_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

enum row_result {
    ROW_OK = 0,
    ROW_UNHANDLED = 1, /* not the usual shape: the general reading takes it */
    ROW_ERROR = -1,    /* an exception is set */
};

/* bytes.decode("utf-8", "replace") */
static inline PyObject *row_utf8(const char *s, size_t len)
{
    return PyUnicode_DecodeUTF8(s, (Py_ssize_t)len, "replace");
}

/* A raw header value: UTF-8, else windows-1252 (it never holds U+FFFD for
 * bytes that are no UTF-8). */
PyObject *row_header_text(const char *s, size_t len);

/* The value as one text for display, as headers.decode_words reads it: its
 * encoded words decoded in their charsets (a charset Python does not know is
 * read as Latin-1), its plain runs as raw header text, a plain run after a
 * word with the white space between them, none between two words. */
enum row_result row_decode_words(const char *raw, size_t len, PyObject **out);

#endif
