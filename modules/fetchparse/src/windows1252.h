/* Raw 8-bit header bytes that are not UTF-8, read as WHATWG windows-1252:
 * the table of zennocore/windows1252.py. */
#ifndef FETCHPARSE_WINDOWS1252_H
#define FETCHPARSE_WINDOWS1252_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* The bytes as windows-1252 text: every byte maps, so only memory fails. */
PyObject *w1252_decode(const char *s, size_t len);

#endif
