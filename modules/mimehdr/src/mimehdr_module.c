/* The mimehdr extension module: Python glue around the plain-C parsers of header
 * blocks, address lists and encoded words. Every text in a result is bytes. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string.h>

#include "address_list.h"
#include "encoded_words.h"
#include "header_block.h"
#include "mimehdr_core.h"

typedef struct {
    PyObject *error;
} mimehdr_state;

static mimehdr_state *get_state(PyObject *module)
{
    return (mimehdr_state *)PyModule_GetState(module);
}

/* Text arguments are parsed with "s*": any bytes-like object, or a str taken as
 * UTF-8. A zero byte is then refused the way the "y" and "s" formats refuse it. */
static int refuse_zero_byte(Py_buffer *text)
{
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
    PyObject *spare; /* an empty list ready to become a new name's list */
    int lowercase;
} header_ctx;

static int add_header(void *arg, const char *name, size_t name_len, const char *value, size_t value_len)
{
    header_ctx *ctx = arg;
    PyObject *key = PyBytes_FromStringAndSize(ctx->lowercase ? NULL : name, (Py_ssize_t)name_len);
    if (key == NULL)
        return -1;
    if (ctx->lowercase) {
        char *out = PyBytes_AS_STRING(key);
        for (size_t i = 0; i < name_len; i++) {
            unsigned char c = (unsigned char)name[i];
            out[i] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
    if (ctx->spare == NULL && (ctx->spare = PyList_New(0)) == NULL) {
        Py_DECREF(key);
        return -1;
    }
    /* One dictionary look-up per header: the spare list is stored if the name
     * is new, and the existing list comes back otherwise. */
    PyObject *list = PyDict_SetDefault(ctx->dict, key, ctx->spare);
    Py_DECREF(key);
    if (list == NULL)
        return -1;
    if (list == ctx->spare)
        Py_CLEAR(ctx->spare);
    PyObject *item = PyBytes_FromStringAndSize(value, (Py_ssize_t)value_len);
    if (item == NULL)
        return -1;
    int rc = PyList_Append(list, item);
    Py_DECREF(item);
    return rc;
}

static PyObject *mimehdr_parse_header(PyObject *module, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"header", "lowercase_keys", NULL};
    Py_buffer text;
    PyObject *lowercase = NULL;
    (void)module;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s*|O:parse_header", keywords, &text, &lowercase) ||
        refuse_zero_byte(&text) != 0)
        return NULL;
    header_ctx ctx = {PyDict_New(), NULL, lowercase == Py_True};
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
    PyObject *cs = charset ? PyBytes_FromStringAndSize(charset, (Py_ssize_t)charset_len) : Py_NewRef(Py_None);
    return append_pair(list, PyBytes_FromStringAndSize(text, (Py_ssize_t)text_len), cs);
}

/* Both pair readers share one sink signature. */
typedef int (*pair_reader)(const char *text, size_t len, mh_address_sink sink, void *ctx);

static PyObject *read_pairs(PyObject *args, const char *format, pair_reader reader, mh_address_sink sink)
{
    Py_buffer text;
    if (!PyArg_ParseTuple(args, format, &text) || refuse_zero_byte(&text) != 0)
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

static PyObject *mimehdr_parse_addresses(PyObject *module, PyObject *args)
{
    (void)module;
    return read_pairs(args, "s*:parse_addresses", mh_parse_address_list, add_address);
}

static PyObject *mimehdr_decode_header(PyObject *module, PyObject *args)
{
    (void)module;
    return read_pairs(args, "s*:decode_header", mh_decode_words, add_word);
}

/* The module */

static PyMethodDef mimehdr_methods[] = {
    {"parse_header", (PyCFunction)(void (*)(void))mimehdr_parse_header, METH_VARARGS | METH_KEYWORDS,
     "parse_header(header_string, lowercase_keys=False) -> \n"
     "Parse an RFC822-format header. Returns a dict where the keys are header names and the values "
     "are lists of strings.\n"},
    {"parse_addresses", mimehdr_parse_addresses, METH_VARARGS,
     "parse_addresses(header_string) -> \n"
     "Parse an RFC822-format header line and return a list of addresses\n"},
    {"decode_header", mimehdr_decode_header, METH_VARARGS,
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
    Py_CLEAR(get_state(module)->error);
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
