/* The sync's store row of one FETCH reply, built natively for the usual reply
 * shape: the same tuple the Core's Python reading gives, value for value. */
#ifndef FETCHPARSE_MESSAGE_ROW_H
#define FETCHPARSE_MESSAGE_ROW_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* The row's fields in the order of its values, named as the Core's rowfields
 * and the store's columns name them. */
#define FP_ROW_FIELDS(X)                                                                              \
    X(ACCOUNT, "account") X(FOLDER, "folder") X(UID, "uid") X(FLAGS, "flags") X(SEEN, "seen")          \
    X(FLAGGED, "flagged") X(MESSAGE_ID, "message_id") X(SUBJECT, "subject")                           \
    X(SENDER_NAME, "from_name") X(SENDER_ADDRESS, "from_addr") X(TO, "to_addrs") X(CC, "cc")          \
    X(DATE, "date") X(TIME, "sent_at") X(SIZE, "size") X(ATTACHMENTS, "attachments")                  \
    X(STRUCTURE, "structure")

#define FP_ROW_INDEX(id, name) F_##id,
enum { FP_ROW_FIELDS(FP_ROW_INDEX) F_COUNT };
#undef FP_ROW_INDEX

/* A new tuple of the field names. */
PyObject *fp_row_fields(void);

/* A new reference to the row tuple of the fields above: the texts decoded, the
 * flags sorted, To and Cc as their addresses; a message without named parts
 * has attachments "[]" and structure None, any other attachments None (the
 * Core decides them from the parts when it reads the row) and its parts as
 * JSON. Py_None when the reply is anything but the usual
 * shape, so that the caller reads it the general way; NULL with an exception
 * only when memory runs out. */
PyObject *fp_message_row(const char *data, size_t len, PyObject *account, PyObject *folder);

#endif
