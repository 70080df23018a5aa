/* Store rows of FETCH replies: message_row never fails on any input, and a
 * row it builds is the row the Core's item-by-item reading builds, value for
 * value and type for type. The reading runs in the embedded interpreter from
 * the assembled Core. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "message_row.h"

static PyObject *reference_row;
static PyObject *account, *folder;

static void fail(const char *what)
{
    fprintf(stderr, "fuzz_message_row: %s\n", what);
    if (PyErr_Occurred())
        PyErr_Print();
    abort();
}

static void start_interpreter(void)
{
    Py_InitializeEx(0);
    PyObject *mailsync = PyImport_ImportModule("zennocore.mailsync");
    if (mailsync == NULL)
        fail("the Core's mailsync cannot be imported (PYTHONPATH)");
    reference_row = PyObject_GetAttrString(mailsync, "python_row");
    account = PyUnicode_FromString("acct");
    folder = PyUnicode_FromString("INBOX");
    if (reference_row == NULL || account == NULL || folder == NULL)
        fail("set-up");
    Py_DECREF(mailsync);
}

static int same_row(PyObject *a, PyObject *b)
{
    if (!PyTuple_Check(b) || PyTuple_GET_SIZE(a) != PyTuple_GET_SIZE(b))
        return 0;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(a); i++) {
        PyObject *x = PyTuple_GET_ITEM(a, i), *y = PyTuple_GET_ITEM(b, i);
        if (Py_TYPE(x) != Py_TYPE(y) || PyObject_RichCompareBool(x, y, Py_EQ) != 1)
            return 0;
    }
    return 1;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (reference_row == NULL)
        start_interpreter();
    /* A private copy, so any read past the input is a read past a heap block. */
    char *reply = malloc(size ? size : 1);
    memcpy(reply, data, size);
    PyObject *row = fp_message_row(reply, size, account, folder);
    if (row == NULL)
        fail("message_row raised");
    if (row != Py_None) {
        PyObject *bytes = PyBytes_FromStringAndSize(reply, (Py_ssize_t)size);
        PyObject *expected = bytes ? PyObject_CallFunctionObjArgs(reference_row, account, folder, bytes, NULL) : NULL;
        if (expected == NULL)
            fail("a row was built for a reply the reference cannot read");
        if (!same_row(row, expected)) {
            PyObject_Print(row, stderr, 0);
            fputc('\n', stderr);
            PyObject_Print(expected, stderr, 0);
            fputc('\n', stderr);
            fail("the row differs from the reference row");
        }
        Py_DECREF(expected);
        Py_DECREF(bytes);
    }
    Py_DECREF(row);
    free(reply);
    return 0;
}
