/* The rowshim extension module: apsw result rows as dictionaries keyed by
 * lower-cased column name.
 *
 * apsw_row keys each value by its column name from the cursor's description,
 * in lower case (ASCII letters) and without anything up to and including the
 * first ".". A str name gives a str key and a bytes name a bytes key; a
 * description entry that does not start with a str or bytes name raises
 * ValueError MSG_NAME_TYPE. A row shorter than the description raises
 * ValueError MSG_SHORT_ROW; values past the end of the description are
 * ignored. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string.h>

#include "key_cache.h"

PyDoc_STRVAR(module_doc, "Native accelerators for SQL database access.");

#define MSG_ARGUMENTS "arguments must be type cursor and type tuple"
#define MSG_NO_DESCRIPTION "failed to get column description from cursor object"
#define MSG_DESCRIPTION_TYPE "column description must be type tuple"
#define MSG_ROW_TYPE "row value must be type tuple"
#define MSG_NAME_TYPE "column name must be type str or bytes"
#define MSG_SHORT_ROW "row is shorter than column description"

typedef struct {
    PyObject *description_name; /* interned "description" */
    key_cache keys;             /* recent column names and their keys */
} rowshim_state;

static PyObject *value_error(const char *message) {
    PyErr_SetString(PyExc_ValueError, message);
    return NULL;
}

/* Offset just past the first "." of name[0..n), or 0 when there is none. */
static Py_ssize_t key_start(const char *name, Py_ssize_t n) {
    const char *dot = memchr(name, '.', (size_t)n);
    return dot ? (Py_ssize_t)(dot - name) + 1 : 0;
}

static int is_upper(unsigned char c) {
    return (unsigned char)(c - 'A') < 26;
}

/* Whether name[0..n) already is its own key: no dot and no upper-case letter. */
static int is_key(const char *name, Py_ssize_t n) {
    for (Py_ssize_t i = 0; i < n; ++i)
        if (name[i] == '.' || is_upper((unsigned char)name[i]))
            return 0;
    return 1;
}

static void copy_lowered(char *dst, const char *src, Py_ssize_t n) {
    for (Py_ssize_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)src[i];
        dst[i] = (char)(c | (is_upper(c) << 5));
    }
}

static PyObject *bytes_key(PyObject *name) {
    const char *text = PyBytes_AS_STRING(name);
    Py_ssize_t n = PyBytes_GET_SIZE(name);
    if (PyBytes_CheckExact(name) && is_key(text, n))
        return Py_NewRef(name);
    Py_ssize_t start = key_start(text, n);
    PyObject *key = PyBytes_FromStringAndSize(NULL, n - start);
    if (key)
        copy_lowered(PyBytes_AS_STRING(key), text + start, n - start);
    return key;
}

static PyObject *str_key(PyObject *name) {
    Py_ssize_t n = PyUnicode_GET_LENGTH(name);
    if (PyUnicode_IS_ASCII(name)) {
        /* Column names are almost always ASCII, and declared ones often are
         * their own key already: then the name itself, whose hash the cursor's
         * description keeps from row to row, serves. */
        const char *text = (const char *)PyUnicode_DATA(name);
        if (PyUnicode_CheckExact(name) && is_key(text, n))
            return Py_NewRef(name);
        Py_ssize_t start = key_start(text, n);
        PyObject *key = PyUnicode_New(n - start, 127);
        if (key)
            copy_lowered((char *)PyUnicode_DATA(key), text + start, n - start);
        return key;
    }
    Py_ssize_t dot = PyUnicode_FindChar(name, '.', 0, n, 1);
    if (dot == -2)
        return NULL;
    /* The substring has the exact width its characters need; lowering ASCII
     * letters keeps that width, so the copy stays a canonical string. */
    PyObject *tail = PyUnicode_Substring(name, dot + 1, n);
    if (!tail)
        return NULL;
    Py_ssize_t length = PyUnicode_GET_LENGTH(tail);
    int kind = PyUnicode_KIND(tail);
    PyObject *key = PyUnicode_New(length, PyUnicode_MAX_CHAR_VALUE(tail));
    if (key) {
        const void *src = PyUnicode_DATA(tail);
        void *dst = PyUnicode_DATA(key);
        for (Py_ssize_t i = 0; i < length; ++i) {
            Py_UCS4 c = PyUnicode_READ(kind, src, i);
            PyUnicode_WRITE(kind, dst, i, c < 128 && is_upper((unsigned char)c) ? c | 0x20 : c);
        }
    }
    Py_DECREF(tail);
    return key;
}

/* The key of one description entry: its first item, lowered and cut. */
static PyObject *column_key(rowshim_state *st, PyObject *entry) {
    PyObject *name = NULL;
    if (PyTuple_Check(entry) && PyTuple_GET_SIZE(entry) > 0)
        name = PyTuple_GET_ITEM(entry, 0);
    else if (PyList_Check(entry) && PyList_GET_SIZE(entry) > 0)
        name = PyList_GET_ITEM(entry, 0);
    if (name && PyUnicode_Check(name))
        return key_cache_key(&st->keys, name, str_key);
    if (name && PyBytes_Check(name))
        return key_cache_key(&st->keys, name, bytes_key);
    return value_error(MSG_NAME_TYPE);
}

/* Stores value under key unless that would replace a value with None. */
static int store(PyObject *dict, PyObject *key, PyObject *value) {
    if (value == Py_None) {
        PyObject *present = PyDict_GetItemWithError(dict, key);
        if (present && present != Py_None)
            return 0;
        if (!present && PyErr_Occurred())
            return -1;
    }
    return PyDict_SetItem(dict, key, value);
}

static PyObject *build_row(rowshim_state *st, PyObject *description, PyObject *row) {
    Py_ssize_t columns = PyTuple_GET_SIZE(description);
    if (PyTuple_GET_SIZE(row) < columns)
        return value_error(MSG_SHORT_ROW);
    PyObject *dict = _PyDict_NewPresized(columns);
    if (!dict)
        return NULL;
    for (Py_ssize_t i = 0; i < columns; ++i) {
        PyObject *key = column_key(st, PyTuple_GET_ITEM(description, i));
        int failed = !key || store(dict, key, PyTuple_GET_ITEM(row, i)) < 0;
        Py_XDECREF(key);
        if (failed) {
            Py_DECREF(dict);
            return NULL;
        }
    }
    return dict;
}

/* A new reference to seq as a tuple (lists are copied), or NULL with `message`
 * as ValueError for anything else. */
static PyObject *as_tuple(PyObject *seq, const char *message) {
    if (PyTuple_Check(seq))
        return Py_NewRef(seq);
    if (PyList_Check(seq))
        return PyList_AsTuple(seq);
    return value_error(message);
}

PyDoc_STRVAR(apsw_row_doc, "apsw_row(object) -> row adaptor for apsw that mimics sqlite3.Row\n");

static PyObject *rowshim_apsw_row(PyObject *module, PyObject *const *args, Py_ssize_t nargs,
                                  PyObject *kwnames) {
    rowshim_state *st = (rowshim_state *)PyModule_GetState(module);
    if (nargs != 2 || (kwnames && PyTuple_GET_SIZE(kwnames)))
        return value_error(MSG_ARGUMENTS);
    PyObject *description = PyObject_GetAttr(args[0], st->description_name);
    if (!description) {
        /* Whatever the cursor raised (apsw raises ExecutionCompleteError once a
         * statement has run out) reads as no description. */
        PyErr_Clear();
        return value_error(MSG_NO_DESCRIPTION);
    }
    PyObject *result = NULL, *row = NULL;
    Py_SETREF(description, as_tuple(description, MSG_DESCRIPTION_TYPE));
    if (description && (row = as_tuple(args[1], MSG_ROW_TYPE)))
        result = build_row(st, description, row);
    Py_XDECREF(row);
    Py_XDECREF(description);
    return result;
}

static PyMethodDef rowshim_methods[] = {
    {"apsw_row", (PyCFunction)(void (*)(void))rowshim_apsw_row, METH_FASTCALL | METH_KEYWORDS,
     apsw_row_doc},
    {NULL, NULL, 0, NULL},
};

static int rowshim_exec(PyObject *module) {
    rowshim_state *st = (rowshim_state *)PyModule_GetState(module);
    st->description_name = PyUnicode_InternFromString("description");
    return st->description_name ? 0 : -1;
}

static int rowshim_traverse(PyObject *module, visitproc visit, void *arg) {
    rowshim_state *st = (rowshim_state *)PyModule_GetState(module);
    Py_VISIT(st->description_name);
    return key_cache_traverse(&st->keys, visit, arg);
}

static int rowshim_clear(PyObject *module) {
    rowshim_state *st = (rowshim_state *)PyModule_GetState(module);
    Py_CLEAR(st->description_name);
    key_cache_clear(&st->keys);
    return 0;
}

static void rowshim_free(void *module) {
    rowshim_clear((PyObject *)module);
}

static PyModuleDef_Slot rowshim_slots[] = {
    {Py_mod_exec, rowshim_exec},
    {0, NULL},
};

static struct PyModuleDef rowshim_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "rowshim",
    .m_doc = module_doc,
    .m_size = sizeof(rowshim_state),
    .m_methods = rowshim_methods,
    .m_slots = rowshim_slots,
    .m_traverse = rowshim_traverse,
    .m_clear = rowshim_clear,
    .m_free = rowshim_free,
};

PyMODINIT_FUNC PyInit_rowshim(void) {
    return PyModuleDef_Init(&rowshim_module);
}
