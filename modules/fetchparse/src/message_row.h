/* The sync's store row of one FETCH reply, built natively for the usual reply
 * shape: the same tuple the Core's Python reading gives, value for value. */
#ifndef FETCHPARSE_MESSAGE_ROW_H
#define FETCHPARSE_MESSAGE_ROW_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* A new reference to the row tuple (account, folder, uid, flags, seen, flagged,
 * message id, subject, sender name, sender address, recipients, date, unix
 * time, size, attachments JSON, structure JSON or None); Py_None when the reply
 * is anything but the usual shape, so that the caller reads it the general
 * way; NULL with an exception only when memory runs out. */
PyObject *fp_message_row(const char *data, size_t len, PyObject *account, PyObject *folder);

#endif
