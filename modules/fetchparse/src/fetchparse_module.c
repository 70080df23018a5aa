/* The fetchparse extension module: ParenReplyParser turns an IMAP FETCH reply
 * into nested lists of bytes. The tokenizer (paren_reply.c) is plain C; this
 * file builds the Python objects. Open lists are kept on an explicit stack, so
 * a reply nested a million levels deep costs memory, not the thread's stack. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "paren_reply.h"

typedef struct {
    PyObject *error;
    PyObject *parser_type;
} fetchparse_state;

static fetchparse_state *get_state(PyObject *module)
{
    return (fetchparse_state *)PyModule_GetState(module);
}

/* Building the result */

typedef struct {
    PyObject **open;  /* open[0] is the top-level list; the others are borrowed
                         from the list that holds them */
    size_t depth;     /* index of the innermost open list */
    size_t capacity;
} builder;

static int append_new(builder *b, PyObject *item)
{
    if (item == NULL)
        return -1;
    int rc = PyList_Append(b->open[b->depth], item);
    Py_DECREF(item);
    return rc;
}

static int open_list(void *arg)
{
    builder *b = arg;
    if (b->depth + 1 == b->capacity) {
        size_t capacity = b->capacity * 2;
        PyObject **open = PyMem_Resize(b->open, PyObject *, capacity);
        if (open == NULL) {
            PyErr_NoMemory();
            return -1;
        }
        b->open = open;
        b->capacity = capacity;
    }
    /* The nested list takes its place in the enclosing one now: nothing else can
     * be appended there before it ends, so the order is the same. */
    PyObject *list = PyList_New(0);
    if (list == NULL)
        return -1;
    int rc = PyList_Append(b->open[b->depth], list);
    Py_DECREF(list);
    if (rc != 0)
        return -1;
    b->open[++b->depth] = list;
    return 0;
}

static void close_list(void *arg)
{
    builder *b = arg;
    b->depth--;
}

static int add_string(void *arg, const char *bytes, size_t len)
{
    return append_new(arg, PyBytes_FromStringAndSize(bytes, (Py_ssize_t)len));
}

static int add_quoted(void *arg, const char *raw, size_t raw_len, size_t len)
{
    if (raw_len == len)
        return add_string(arg, raw, len);
    PyObject *text = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)len);
    if (text != NULL)
        fp_unescape(raw, raw_len, PyBytes_AS_STRING(text));
    return append_new(arg, text);
}

static const fp_sink list_builder = {open_list, close_list, add_string, add_quoted};

/* ParenReplyParser */

PyDoc_STRVAR(parse_doc, "Parse an IMAP FETCH response.");

static PyObject *parser_parse(PyObject *self, PyObject *args)
{
    Py_buffer data;
    PyObject *context;
    (void)self;
    if (!PyArg_ParseTuple(args, "s*O:parse", &data, &context))
        return NULL;
    builder b = {PyMem_New(PyObject *, 32), 0, 32};
    PyObject *result = PyList_New(0);
    if (b.open == NULL || result == NULL) {
        if (b.open == NULL)
            PyErr_NoMemory();
        PyMem_Free(b.open);
        Py_XDECREF(result);
        PyBuffer_Release(&data);
        return NULL;
    }
    b.open[0] = result;
    int rc = fp_parse(data.buf, (size_t)data.len, &list_builder, &b);
    PyMem_Free(b.open);
    PyBuffer_Release(&data);
    if (rc != 0) {
        Py_DECREF(result);
        return NULL;
    }
    return result;
}

static PyObject *parser_new(PyTypeObject *type, PyObject *args, PyObject *kwargs)
{
    (void)args;
    (void)kwargs;
    return type->tp_alloc(type, 0);
}

/* Construction accepts and ignores any arguments. */
static int parser_init(PyObject *self, PyObject *args, PyObject *kwargs)
{
    (void)self;
    (void)args;
    (void)kwargs;
    return 0;
}

static PyMethodDef parser_methods[] = {
    {"parse", parser_parse, METH_VARARGS, parse_doc},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot parser_slots[] = {
    {Py_tp_doc, "ParenReplyParser objects"},
    {Py_tp_new, parser_new},
    {Py_tp_init, parser_init},
    {Py_tp_methods, parser_methods},
    {0, NULL},
};

static PyType_Spec parser_spec = {
    .name = "fetchparse.ParenReplyParser",
    .basicsize = sizeof(PyObject),
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_IMMUTABLETYPE,
    .slots = parser_slots,
};

/* The module */

static int fetchparse_exec(PyObject *module)
{
    fetchparse_state *state = get_state(module);
    state->error = PyErr_NewException("fetchparse.Error", PyExc_Exception, NULL);
    if (state->error == NULL || PyModule_AddObjectRef(module, "Error", state->error) != 0)
        return -1;
    state->parser_type = PyType_FromModuleAndSpec(module, &parser_spec, NULL);
    if (state->parser_type == NULL)
        return -1;
    return PyModule_AddObjectRef(module, "ParenReplyParser", state->parser_type);
}

static int fetchparse_traverse(PyObject *module, visitproc visit, void *arg)
{
    fetchparse_state *state = get_state(module);
    Py_VISIT(state->error);
    Py_VISIT(state->parser_type);
    return 0;
}

static int fetchparse_clear(PyObject *module)
{
    fetchparse_state *state = get_state(module);
    Py_CLEAR(state->error);
    Py_CLEAR(state->parser_type);
    return 0;
}

static void fetchparse_free(void *module)
{
    fetchparse_clear(module);
}

static PyModuleDef_Slot fetchparse_slots[] = {
    {Py_mod_exec, fetchparse_exec},
    {0, NULL},
};

static struct PyModuleDef fetchparse_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "fetchparse",
    .m_doc = "Native accelerators for the IMAP protocol.",
    .m_size = sizeof(fetchparse_state),
    .m_slots = fetchparse_slots,
    .m_traverse = fetchparse_traverse,
    .m_clear = fetchparse_clear,
    .m_free = fetchparse_free,
};

PyMODINIT_FUNC PyInit_fetchparse(void)
{
    return PyModuleDef_Init(&fetchparse_module);
}
