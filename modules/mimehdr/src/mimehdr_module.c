/* The mimehdr extension module: Python glue around the plain-C parsers of header
 * blocks, address lists and encoded words. Every text in a result is bytes. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <string.h>

#include "mimehdr/mimehdr.h"

/* Header names repeat from message to message, so recent name objects are kept
 * for reuse: a reused bytes object brings its hash along, and saves making and
 * freeing one per header. Bytes are immutable, so sharing them changes no
 * result. */
#define MH_NAME_SLOTS 128
#define MH_NAME_MAX 40

typedef struct {
    PyObject *error;
    PyObject *names[MH_NAME_SLOTS];
} mimehdr_state;

static mimehdr_state *get_state(PyObject *module)
{
    return (mimehdr_state *)PyModule_GetState(module);
}

/* Reads a text argument as the "s*" format does (any bytes-like object, or a
 * str taken as UTF-8), with a shortcut for bytes, the common case. A zero byte
 * is then refused the way the "y" and "s" formats refuse it. */
static int get_text(PyObject *arg, const char *format, Py_buffer *text)
{
    if (PyBytes_CheckExact(arg)) {
        if (PyObject_GetBuffer(arg, text, PyBUF_SIMPLE) != 0)
            return -1;
    } else if (!PyArg_Parse(arg, format, text)) {
        return -1;
    }
    if (memchr(text->buf, '\0', (size_t)text->len) == NULL)
        return 0;
    PyBuffer_Release(text);
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    return -1;
}

/* Turns a parser's failure code into the pending Python exception. */
static PyObject *finish(int rc, PyObject *result)
{
    if (rc == MH_OK)
        return result;
    if (rc == MH_ENOMEM && !PyErr_Occurred())
        PyErr_NoMemory();
    Py_DECREF(result);
    return NULL;
}

/* parse_header */

typedef struct {
    PyObject *dict;
    PyObject *spare; /* a one-item list ready to become a new name's list */
    int lowercase;
    mimehdr_state *state;
} header_ctx;

static void ascii_lower(char *out, const char *in, size_t len)
{
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)in[i];
        out[i] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
}

/* A new reference to a bytes object holding the name, lower-cased on request. */
static PyObject *name_object(header_ctx *ctx, const char *name, size_t len)
{
    if (len == 0 || len > MH_NAME_MAX) {
        PyObject *key = PyBytes_FromStringAndSize(name, (Py_ssize_t)len);
        if (key != NULL && ctx->lowercase)
            ascii_lower(PyBytes_AS_STRING(key), name, len);
        return key;
    }
    char lowered[MH_NAME_MAX];
    if (ctx->lowercase) {
        ascii_lower(lowered, name, len);
        name = lowered;
    }
    /* A cheap slot choice is enough: a collision only costs a new object. */
    const unsigned char *u = (const unsigned char *)name;
    size_t hash = len * 31u + u[0] * 7u + u[len / 2] * 3u + u[len - 1];
    PyObject **slot = &ctx->state->names[hash % MH_NAME_SLOTS];
    PyObject *cached = *slot;
    if (cached != NULL && (size_t)PyBytes_GET_SIZE(cached) == len &&
        memcmp(PyBytes_AS_STRING(cached), name, len) == 0)
        return Py_NewRef(cached);
    PyObject *key = PyBytes_FromStringAndSize(name, (Py_ssize_t)len);
    if (key != NULL)
        Py_XSETREF(*slot, Py_NewRef(key));
    return key;
}

static int add_header(void *arg, const char *name, size_t name_len, const char *value, size_t value_len)
{
    header_ctx *ctx = arg;
    PyObject *item = PyBytes_FromStringAndSize(value, (Py_ssize_t)value_len);
    if (item == NULL)
        return -1;
    /* The value goes into the spare list first, so a new name's list is made
     * at its final size. */
    if (ctx->spare == NULL) {
        if ((ctx->spare = PyList_New(1)) == NULL) {
            Py_DECREF(item);
            return -1;
        }
        PyList_SET_ITEM(ctx->spare, 0, item);
    } else {
        Py_SETREF(PyList_GET_ITEM(ctx->spare, 0), item);
    }

    PyObject *key = name_object(ctx, name, name_len);
    if (key == NULL)
        return -1;
    /* One dictionary look-up per header: the spare list is stored if the name
     * is new, and the existing list comes back otherwise. */
    PyObject *list = PyDict_SetDefault(ctx->dict, key, ctx->spare);
    Py_DECREF(key);
    if (list == NULL)
        return -1;
    if (list == ctx->spare) {
        Py_CLEAR(ctx->spare);
        return 0;
    }
    return PyList_Append(list, item);
}

static PyObject *mimehdr_parse_header(PyObject *module, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"header", "lowercase_keys", NULL};
    PyObject *header, *lowercase = NULL;
    Py_buffer text;
    /* Plain positional calls skip the general argument parser. */
    Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    if (kwargs == NULL && nargs >= 1 && nargs <= 2) {
        header = PyTuple_GET_ITEM(args, 0);
        lowercase = nargs == 2 ? PyTuple_GET_ITEM(args, 1) : NULL;
    } else if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|O:parse_header", keywords, &header, &lowercase)) {
        return NULL;
    }
    if (get_text(header, "s*:parse_header", &text) != 0)
        return NULL;
    header_ctx ctx = {PyDict_New(), NULL, lowercase == Py_True, get_state(module)};
    if (ctx.dict == NULL) {
        PyBuffer_Release(&text);
        return NULL;
    }
    int rc = mh_parse_header_block(text.buf, (size_t)text.len, add_header, &ctx);
    Py_XDECREF(ctx.spare);
    PyBuffer_Release(&text);
    return finish(rc, ctx.dict);
}

/* parse_addresses and decode_header: lists of 2-tuples */

static int append_pair(PyObject *list, PyObject *first, PyObject *second)
{
    if (first == NULL || second == NULL) {
        Py_XDECREF(first);
        Py_XDECREF(second);
        return -1;
    }
    PyObject *pair = PyTuple_New(2);
    if (pair == NULL) {
        Py_DECREF(first);
        Py_DECREF(second);
        return -1;
    }
    PyTuple_SET_ITEM(pair, 0, first);
    PyTuple_SET_ITEM(pair, 1, second);
    int rc = PyList_Append(list, pair);
    Py_DECREF(pair);
    return rc;
}

static int add_address(void *list, const char *name, size_t name_len, const char *address, size_t address_len)
{
    return append_pair(list, PyBytes_FromStringAndSize(name, (Py_ssize_t)name_len),
                       PyBytes_FromStringAndSize(address, (Py_ssize_t)address_len));
}

static int add_word(void *list, const char *text, size_t text_len, const char *charset, size_t charset_len)
{
    PyObject *cs = charset_len ? PyBytes_FromStringAndSize(charset, (Py_ssize_t)charset_len) : Py_NewRef(Py_None);
    return append_pair(list, PyBytes_FromStringAndSize(text, (Py_ssize_t)text_len), cs);
}

/* Both pair readers share one sink signature. */
typedef int (*pair_reader)(const char *text, size_t len, mh_address_sink sink, void *ctx);

static PyObject *read_pairs(PyObject *arg, const char *format, pair_reader reader, mh_address_sink sink)
{
    Py_buffer text;
    if (get_text(arg, format, &text) != 0)
        return NULL;
    PyObject *list = PyList_New(0);
    if (list == NULL) {
        PyBuffer_Release(&text);
        return NULL;
    }
    int rc = reader(text.buf, (size_t)text.len, sink, list);
    PyBuffer_Release(&text);
    return finish(rc, list);
}

static PyObject *mimehdr_parse_addresses(PyObject *module, PyObject *arg)
{
    (void)module;
    return read_pairs(arg, "s*:parse_addresses", mh_parse_address_list, add_address);
}

static PyObject *mimehdr_decode_header(PyObject *module, PyObject *arg)
{
    (void)module;
    return read_pairs(arg, "s*:decode_header", mh_decode_words, add_word);
}

/* The module */

static PyMethodDef mimehdr_methods[] = {
    {"parse_header", (PyCFunction)(void (*)(void))mimehdr_parse_header, METH_VARARGS | METH_KEYWORDS,
     "parse_header(header_string, lowercase_keys=False) -> \n"
     "Parse an RFC822-format header. Returns a dict where the keys are header names and the values "
     "are lists of strings.\n"},
    {"parse_addresses", mimehdr_parse_addresses, METH_O,
     "parse_addresses(header_string) -> \n"
     "Parse an RFC822-format header line and return a list of addresses\n"},
    {"decode_header", mimehdr_decode_header, METH_O,
     "decode_header(header_string) -> \n"
     "Parse an RFC822-format header line and return a list of (decoded_string, charset) pairs. "
     "This is just like email.utils.decode_header, only faster.\n"},
    {NULL, NULL, 0, NULL},
};

static int mimehdr_exec(PyObject *module)
{
    mimehdr_state *state = get_state(module);
    state->error = PyErr_NewException("mimehdr.Error", PyExc_Exception, NULL);
    if (state->error == NULL)
        return -1;
    return PyModule_AddObjectRef(module, "Error", state->error);
}

static int mimehdr_traverse(PyObject *module, visitproc visit, void *arg)
{
    Py_VISIT(get_state(module)->error);
    return 0;
}

static int mimehdr_clear(PyObject *module)
{
    mimehdr_state *state = get_state(module);
    Py_CLEAR(state->error);
    for (size_t i = 0; i < MH_NAME_SLOTS; i++)
        Py_CLEAR(state->names[i]);
    return 0;
}

static void mimehdr_free(void *module)
{
    mimehdr_clear(module);
}

static PyModuleDef_Slot mimehdr_slots[] = {
    {Py_mod_exec, mimehdr_exec},
    {0, NULL},
};

static struct PyModuleDef mimehdr_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "mimehdr",
    .m_doc = "Native accelerators for RFC 822 header, address and encoded-word parsing.",
    .m_size = sizeof(mimehdr_state),
    .m_methods = mimehdr_methods,
    .m_slots = mimehdr_slots,
    .m_traverse = mimehdr_traverse,
    .m_clear = mimehdr_clear,
    .m_free = mimehdr_free,
};

PyMODINIT_FUNC PyInit_mimehdr(void)
{
    return PyModuleDef_Init(&mimehdr_module);
}
