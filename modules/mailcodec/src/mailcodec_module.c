/* The mailcodec extension module: Python argument handling around the codecs. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string.h>

#include "mailcodec/codecs.h"
#include "mailcodec/paths.h"

PyDoc_STRVAR(module_doc, "Base64 and related decoders.");

/* Allocates the result bytes object for an output of at most `size` bytes. */
static PyObject *new_result(size_t size) {
    /* A larger size would turn negative in the cast below. PyErr_NoMemory sets MemoryError and
       returns NULL, so callers need only test for NULL. */
    if (size > (size_t)PY_SSIZE_T_MAX)
        return PyErr_NoMemory();
    /* With a NULL source the bytes are left uninitialised: the caller has to fill them all or cut
       the result down with finish_result. */
    return PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size);
}

/* Gives the result its final length (no copy when nothing changes). */
static PyObject *finish_result(PyObject *result, size_t length) {
    /* Takes over the caller's reference. When _PyBytes_Resize fails it frees the object and sets
       MemoryError, so nothing is left to release. An empty result skips the resize, its length
       being 0 already. */
    if ((Py_ssize_t)length != PyBytes_GET_SIZE(result) &&
        _PyBytes_Resize(&result, (Py_ssize_t)length) < 0)
        return NULL;
    return result;
}

PyDoc_STRVAR(b64encode_doc,
"b64encode(string, urlsafe=False, line_length=0) -> \n"
"Encode a byte string into base64. If urlsafe is True, use _ and - characters in place "
"of / and + characters. If line_length is nonzero, insert a newline after every "
"line_length output characters.\n");

static PyObject *mailcodec_b64encode(PyObject *module, PyObject *args, PyObject *kwargs) {
    static char *keywords[] = {"s", "urlsafe", "line_length", NULL};
    Py_buffer data;
    PyObject *urlsafe = Py_False;
    unsigned int line_length = 0;
    (void)module;
    /* The s* format takes str (as UTF-8) or a bytes-like object and holds its buffer, which every
       path after a successful parse must release. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s*|OI:b64encode", keywords, &data,
                                     &urlsafe, &line_length))
        return NULL;
    /* The result is never shortened here, so mc_b64encode_size has to give the exact output
       length, newlines included, and not merely a bound. */
    PyObject *result = new_result(mc_b64encode_size((size_t)data.len, line_length));
    /* The comparison is by identity: only the True object selects the URL-safe alphabet, while 1
       gives the standard one. */
    if (result)
        mc_b64encode(data.buf, (size_t)data.len, urlsafe == Py_True, line_length,
                     (uint8_t *)PyBytes_AS_STRING(result));
    PyBuffer_Release(&data);
    return result;
}

PyDoc_STRVAR(json32encode_doc,
"json32encode(string, swizzle=False) -> \n"
"Encode a binary string into JSON notation.\n");

static PyObject *mailcodec_json32encode(PyObject *module, PyObject *args, PyObject *kwargs) {
    static char *keywords[] = {"s", "swizzle", NULL};
    Py_buffer data;
    PyObject *swizzle = Py_False;
    (void)module;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s*|O:json32encode", keywords, &data,
                                     &swizzle))
        return NULL;
    /* As in b64encode, this size is final: no finish_result follows. */
    PyObject *result = new_result(mc_json32encode_size((size_t)data.len));
    if (result)
        mc_json32encode(data.buf, (size_t)data.len, swizzle == Py_True,
                        (uint8_t *)PyBytes_AS_STRING(result));
    PyBuffer_Release(&data);
    return result;
}

/* The decoders read their input as a C string, so a zero byte anywhere is an
 * argument error, as for the interpreter's own zero-terminated formats. */
static PyObject *embedded_null(void) {
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    return NULL;
}

PyDoc_STRVAR(b64decode_doc,
"b64decode(string) -> \n"
"Decode a base64-encoded string. More resilient to badly encoded data than the standard "
"Python version.\n");

/* METH_O hands over the single argument itself and not a tuple, hence PyArg_Parse. */
static PyObject *mailcodec_b64decode(PyObject *module, PyObject *arg) {
    Py_buffer data;
    (void)module;
    if (!PyArg_Parse(arg, "s*:b64decode", &data))
        return NULL;
    const uint8_t *in = data.buf;
    size_t n = (size_t)data.len;
    PyObject *result = new_result(mc_b64decode_bound(n));
    if (result) {
        size_t stop;
        /* stop receives how much input was read, length how much output was written. The zero-byte
           check has to come after this call because it starts from stop. */
        size_t length = mc_b64decode(in, n, (uint8_t *)PyBytes_AS_STRING(result), &stop);
        /* A zero byte stops the decoder, so only the unread rest can hold one. */
        if (memchr(in + stop, 0, n - stop)) {
            /* Clearing leaves result NULL, so the shared exit below releases the buffer and
               reports the error; embedded_null's own return value is not needed. */
            Py_CLEAR(result);
            embedded_null();
        } else {
            result = finish_result(result, length);
        }
    }
    PyBuffer_Release(&data);
    return result;
}

PyDoc_STRVAR(qpdecode_doc,
"qpdecode(string) -> \n"
"Decode a quopri-encoded string. More resilient to badly encoded data than the standard "
"Python version.\n");

static PyObject *mailcodec_qpdecode(PyObject *module, PyObject *arg) {
    Py_buffer data;
    (void)module;
    if (!PyArg_Parse(arg, "s*:qpdecode", &data))
        return NULL;
    PyObject *result = NULL;
    /* Unlike the Base64 decoder, mc_qpdecode copies a zero byte like any ordinary one, so the
       whole input is searched before anything is allocated. */
    if (memchr(data.buf, 0, (size_t)data.len)) {
        embedded_null();
    } else {
        /* Decoding never lengthens the text, so n bytes suffice: "=41" gets three bytes, decodes
           to "A" and is cut to one. */
        result = new_result(mc_qpdecode_bound((size_t)data.len));
        if (result)
            result = finish_result(
                result, mc_qpdecode(data.buf, (size_t)data.len,
                                    (uint8_t *)PyBytes_AS_STRING(result)));
    }
    PyBuffer_Release(&data);
    return result;
}

/* The flags must match each function's real signature, since the interpreter calls by them. The
   keyword functions take three arguments, so they are cast to PyCFunction by way of a generic
   function pointer. */
static PyMethodDef mailcodec_methods[] = {
    {"b64encode", (PyCFunction)(void (*)(void))mailcodec_b64encode, METH_VARARGS | METH_KEYWORDS,
     b64encode_doc},
    {"b64decode", mailcodec_b64decode, METH_O, b64decode_doc},
    {"qpdecode", mailcodec_qpdecode, METH_O, qpdecode_doc},
    {"json32encode", (PyCFunction)(void (*)(void))mailcodec_json32encode,
     METH_VARARGS | METH_KEYWORDS, json32encode_doc},
    {NULL, NULL, 0, NULL},
};

/* The module keeps no state; multi-phase initialisation still gives each
 * interpreter its own module object. _path names the codecs' instruction-set
 * path, fixed when the library was loaded. */
static int mailcodec_exec(PyObject *module) {
    /* Returns 0, or -1 with an exception set, which makes the import fail. */
    return PyModule_AddStringConstant(module, "_path", mc_path_name(mc_path_active()));
}

static PyModuleDef_Slot mailcodec_slots[] = {
    {Py_mod_exec, mailcodec_exec},
    {0, NULL},
};

/* Multi-phase initialisation requires m_size to be zero or more. */
static struct PyModuleDef mailcodec_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "mailcodec",
    .m_doc = module_doc,
    .m_size = 0,
    .m_methods = mailcodec_methods,
    .m_slots = mailcodec_slots,
};

PyMODINIT_FUNC PyInit_mailcodec(void) {
    /* This returns the definition, not a finished module: the import machinery creates the module
       from it and then runs mailcodec_exec. */
    return PyModuleDef_Init(&mailcodec_module);
}
