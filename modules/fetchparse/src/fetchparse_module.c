/* The fetchparse extension module: ParenReplyParser turns an IMAP FETCH reply
 * into nested lists of bytes, split_responses cuts a server's byte stream
 * into whole responses in the form it reads, and message_row makes the sync's
 * store row of one response without building the lists. The tokenizer (paren_reply.c) and
 * the framing (response_split.c) are plain C; this file builds the Python
 * objects. Open lists are kept on explicit stacks, so a
 * reply nested a million levels deep costs memory, not the thread's stack. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "message_row.h"
#include "paren_reply.h"
#include "response_split.h"

#include <string.h>

/* Strong references, made in fetchparse_exec and dropped in fetchparse_clear. They live in the
   module object rather than in statics, so every module instance has its own exception and parser
   types. */
typedef struct {
    PyObject *error;
    PyObject *limit_error;
    PyObject *parser_type;
} fetchparse_state;

static fetchparse_state *get_state(PyObject *module)
{
    return (fetchparse_state *)PyModule_GetState(module);
}

/* Building the result
 *
 * Items of the lists still open wait on one stack; a list is made when it ends,
 * at its exact size, from the items above its start. The starts of the open
 * lists are a second stack. Both live on the heap, so nesting depth is bounded
 * by memory only. */

typedef struct {
    /* Owned references until take_list moves them into a list. The starts are indexes into this
       array, not pointers, so they stay right when grow moves it. */
    PyObject **items;
    size_t n_items, items_cap;
    size_t *starts;
    size_t depth, starts_cap;
} builder;

/* Doubles the capacity, from 64 elements at first, so pushes cost constant time on average. On
   failure the array and its capacity stay as they were, and builder_free can still release them. */
static int grow(void **array, size_t *cap, size_t size)
{
    size_t new_cap = *cap ? *cap * 2 : 64;
    void *grown = new_cap <= PY_SSIZE_T_MAX / size ? PyMem_Realloc(*array, new_cap * size) : NULL;
    if (grown == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    *array = grown;
    *cap = new_cap;
    return 0;
}

/* Takes over the reference to `item`, also when it fails. A NULL item means its maker has already
   raised, which lets callers pass a constructor's result straight in. */
static int push_item(builder *b, PyObject *item)
{
    if (item == NULL)
        return -1;
    if (b->n_items == b->items_cap && grow((void **)&b->items, &b->items_cap, sizeof *b->items) != 0) {
        Py_DECREF(item);
        return -1;
    }
    b->items[b->n_items++] = item;
    return 0;
}

/* The items from `start` up become one new list, which owns them. */
static PyObject *take_list(builder *b, size_t start)
{
    PyObject *list = PyList_New((Py_ssize_t)(b->n_items - start));
    if (list == NULL)
        return NULL;
    /* PyList_SET_ITEM takes over the reference, so lowering n_items afterwards is enough; a
       Py_DECREF here would free items the list still holds. */
    for (size_t i = start; i < b->n_items; i++)
        PyList_SET_ITEM(list, (Py_ssize_t)(i - start), b->items[i]);
    b->n_items = start;
    return list;
}

static void builder_free(builder *b)
{
    while (b->n_items > 0)
        Py_DECREF(b->items[--b->n_items]);
    PyMem_Free(b->items);
    PyMem_Free(b->starts);
}

static int open_list(void *arg)
{
    builder *b = arg;
    if (b->depth == b->starts_cap && grow((void **)&b->starts, &b->starts_cap, sizeof *b->starts) != 0)
        return -1;
    b->starts[b->depth++] = b->n_items;
    return 0;
}

/* Needs an open list, since it pops the last start. For the calls add a, open, add b, add c, close
   the items go from [a, b, c] with start 1 to [a, [b, c]]. */
static int close_list(void *arg)
{
    builder *b = arg;
    return push_item(b, take_list(b, b->starts[--b->depth]));
}

static int add_string(void *arg, const char *bytes, size_t len)
{
    return push_item(arg, PyBytes_FromStringAndSize(bytes, (Py_ssize_t)len));
}

static int add_quoted(void *arg, const char *raw, size_t raw_len, size_t len)
{
    /* Equal lengths mean nothing was escaped and the raw bytes can be copied as they are.
       Otherwise the object is made at the unescaped length and filled in place: a\"b is 4 raw
       bytes and 3 in the result. */
    if (raw_len == len)
        return add_string(arg, raw, len);
    PyObject *text = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)len);
    if (text != NULL)
        fp_unescape(raw, raw_len, PyBytes_AS_STRING(text));
    return push_item(arg, text);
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
    builder b = {NULL, 0, 0, NULL, 0, 0};
    /* The sink copies the strings into bytes objects, so the buffer can be released before the
       outermost list is made. */
    int rc = fp_parse(data.buf, (size_t)data.len, &list_builder, &b);
    PyBuffer_Release(&data);
    /* Items outside any inner list start at index 0, so this makes the outermost list, empty if
       nothing was added. */
    PyObject *result = rc == 0 ? take_list(&b, 0) : NULL;
    builder_free(&b);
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

/* Instances carry no data of their own, as a parse keeps its state in a local builder, so one
   parser can be used again. Python code may subclass the type but not change its attributes. */
static PyType_Spec parser_spec = {
    .name = "fetchparse.ParenReplyParser",
    .basicsize = sizeof(PyObject),
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_IMMUTABLETYPE,
    .slots = parser_slots,
};

/* split_responses */

/* A response is read twice: once to learn that it is whole and how long it is
 * (a literal costs nothing then), once to copy it into its bytes object. */
typedef struct {
    char *out; /* NULL while measuring */
    size_t len;
} joined;

/* Runs in both passes and advances len the same way in each, so the copy fills exactly the size
   that was measured. */
static int join_piece(void *arg, const char *bytes, size_t len)
{
    joined *j = arg;
    if (j->out != NULL)
        memcpy(j->out + j->len, bytes, len);
    j->len += len;
    return 0;
}

static const fp_piece_sink join_sink = {join_piece};

PyDoc_STRVAR(split_responses_doc,
"split_responses(data, start=0, literal_limit=-1, response_limit=-1, /)\n"
"    -> (responses, end)\n\n"
"The whole responses in data from start on: each without its final CRLF, a\n"
"literal's marker written \"{n}\" and its data directly after the \"}\" (the\n"
"form ParenReplyParser.parse reads). end is where the first incomplete\n"
"response starts, or len(data). A literal longer than literal_limit, or a\n"
"response (its pieces joined) longer than response_limit, raises LimitError\n"
"(\"literal\" or \"response\", the length, the limit) as soon as the data at\n"
"hand shows it, complete or not; -1 is no limit.");

static PyObject *split_responses(PyObject *module, PyObject *args)
{
    Py_buffer data;
    Py_ssize_t start = 0, literal_limit = -1, response_limit = -1;
    if (!PyArg_ParseTuple(args, "y*|nnn:split_responses", &data, &start, &literal_limit,
                          &response_limit))
        return NULL;
    PyObject *responses = NULL;
    /* A start equal to the length is allowed, so a caller can pass back the end it got when no
       data was left over. */
    if (start < 0 || start > data.len) {
        PyErr_SetString(PyExc_ValueError, "start lies outside the data");
        goto done;
    }
    if (literal_limit < -1 || response_limit < -1) {
        PyErr_SetString(PyExc_ValueError, "a limit is a length, or -1 for none");
        goto done;
    }
    fp_limits limits = {literal_limit < 0 ? SIZE_MAX : (size_t)literal_limit,
                        response_limit < 0 ? SIZE_MAX : (size_t)response_limit};
    responses = PyList_New(0);
    if (responses == NULL)
        goto done;
    size_t pos = (size_t)start;
    /* pos moves on only after a response is in the list. When the data runs out it therefore still
       marks the start of the incomplete response, which the caller can pass as `start` once more
       data has come. */
    for (;;) {
        size_t end = 0;
        joined j = {NULL, 0};
        enum fp_split_result rc = fp_next_response(data.buf, (size_t)data.len, pos, &limits,
                                                   &join_sink, &j, &end);
        if (rc == FP_INCOMPLETE)
            break;
        /* For these two results `end` is the offending length, not a position. It is capped at
           PY_SSIZE_T_MAX because the exception carries a signed number. */
        if (rc == FP_LITERAL_LIMIT || rc == FP_RESPONSE_LIMIT) {
            int literal = rc == FP_LITERAL_LIMIT;
            PyObject *error = Py_BuildValue("(snn)", literal ? "literal" : "response",
                                            (Py_ssize_t)(end > PY_SSIZE_T_MAX ? PY_SSIZE_T_MAX : end),
                                            literal ? literal_limit : response_limit);
            if (error != NULL)
                PyErr_SetObject(get_state(module)->limit_error, error);
            Py_XDECREF(error);
            Py_CLEAR(responses);
            goto done;
        }
        if (rc != FP_COMPLETE || j.len > PY_SSIZE_T_MAX) {
            PyErr_SetString(get_state(module)->error, "a literal is too large");
            Py_CLEAR(responses);
            goto done;
        }
        PyObject *one = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)j.len);
        /* The same data, position and limits give the same pieces, so the second result is not
           looked at; len must restart at 0 because it is also the write offset. */
        if (one != NULL) {
            j.out = PyBytes_AS_STRING(one);
            j.len = 0;
            fp_next_response(data.buf, (size_t)data.len, pos, &limits, &join_sink, &j, &end);
        }
        if (one == NULL || PyList_Append(responses, one) != 0) {
            Py_XDECREF(one);
            Py_CLEAR(responses);
            goto done;
        }
        Py_DECREF(one);
        pos = end;
    }
    /* "N" hands the list to the tuple without a new reference, so nothing is released here. On the
       error paths `responses` is NULL, which tells Python to raise. */
    responses = Py_BuildValue("(Nn)", responses, (Py_ssize_t)pos);
done:
    PyBuffer_Release(&data);
    return responses;
}

/* message_row */

PyDoc_STRVAR(message_row_doc,
"message_row(reply, account, folder, /) -> tuple or None\n\n"
"The store's row of one whole \"* n FETCH (...)\" response in the form\n"
"split_responses gives: (account, folder, uid, flags, seen, flagged,\n"
"message id, subject, sender name, sender address, recipients, date text,\n"
"unix time, size, attachments JSON, structure JSON or None). None when the\n"
"reply is not of the usual shape (no BODYSTRUCTURE, lower-case names, 8-bit\n"
"sender names, RFC 2231 file names, dates in other forms, ...): the caller\n"
"then reads it item by item.");

static PyObject *message_row(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    (void)module;
    if (nargs != 3) {
        PyErr_SetString(PyExc_TypeError, "message_row expects reply, account and folder");
        return NULL;
    }
    Py_buffer reply;
    if (PyObject_GetBuffer(args[0], &reply, PyBUF_SIMPLE) != 0)
        return NULL;
    PyObject *row = fp_message_row(reply.buf, (size_t)reply.len, args[1], args[2]);
    PyBuffer_Release(&reply);
    return row;
}

/* message_row has the METH_FASTCALL signature, which differs from PyCFunction; the cast through
   void (*)(void) keeps compilers from warning about it, and the flag tells Python how to call it. */
static PyMethodDef fetchparse_functions[] = {
    {"split_responses", split_responses, METH_VARARGS, split_responses_doc},
    {"message_row", (PyCFunction)(void (*)(void))message_row, METH_FASTCALL, message_row_doc},
    {NULL, NULL, 0, NULL},
};

/* The module */

static int fetchparse_exec(PyObject *module)
{
    /* A failure part-way leaves the later fields NULL, as the state starts zeroed, and
       fetchparse_clear accepts that. */
    fetchparse_state *state = get_state(module);
    state->error = PyErr_NewException("fetchparse.Error", PyExc_Exception, NULL);
    if (state->error == NULL || PyModule_AddObjectRef(module, "Error", state->error) != 0)
        return -1;
    /* A subclass, so that callers that catch Error keep failing the same way. */
    state->limit_error = PyErr_NewExceptionWithDoc(
        "fetchparse.LimitError",
        "A literal or a response longer than the limit split_responses was given; its\n"
        "arguments are the kind (\"literal\" or \"response\"), the length and the limit.",
        state->error, NULL);
    if (state->limit_error == NULL ||
        PyModule_AddObjectRef(module, "LimitError", state->limit_error) != 0)
        return -1;
    state->parser_type = PyType_FromModuleAndSpec(module, &parser_spec, NULL);
    if (state->parser_type == NULL)
        return -1;
    return PyModule_AddObjectRef(module, "ParenReplyParser", state->parser_type);
}

static int fetchparse_traverse(PyObject *module, visitproc visit, void *arg)
{
    /* The parser type refers to its module and the module's state to the type; the collector can
       break that cycle only if these references are visited. */
    fetchparse_state *state = get_state(module);
    Py_VISIT(state->error);
    Py_VISIT(state->limit_error);
    Py_VISIT(state->parser_type);
    return 0;
}

static int fetchparse_clear(PyObject *module)
{
    fetchparse_state *state = get_state(module);
    /* Py_CLEAR sets the fields to NULL, so the second run from fetchparse_free after a collection
       does nothing. */
    Py_CLEAR(state->error);
    Py_CLEAR(state->limit_error);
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
    .m_methods = fetchparse_functions,
    .m_slots = fetchparse_slots,
    .m_traverse = fetchparse_traverse,
    .m_clear = fetchparse_clear,
    .m_free = fetchparse_free,
};

PyMODINIT_FUNC PyInit_fetchparse(void)
{
    /* Returns the definition, not a module: the import system creates the module and then runs
       fetchparse_exec from the slots. */
    return PyModuleDef_Init(&fetchparse_module);
}
