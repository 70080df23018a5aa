/* The fastclone extension module: a deep copy restricted to the plain data the
 * Core passes around, without the memo and dispatch of copy.deepcopy.
 *
 * Immutable objects (None, bool, int, float, bytes, str and their subclasses)
 * are shared with the original. Lists, tuples and dictionaries (and their
 * subclasses) are copied into plain containers; dictionary keys are shared. An
 * object with a _fields attribute is copied as that attribute's value.
 * Anything else raises fastclone.Error.
 *
 * There is no memo: shared sub-objects are copied once per occurrence, and a
 * structure that contains itself ends in RecursionError, raised by the
 * interpreter's recursion guard (or by a fixed depth bound of MAX_DEPTH levels
 * when the recursion limit is set higher), never in a crash. An object whose
 * _fields cannot be read is unsupported content like any other: the error
 * raised while reading it (other than AttributeError, which means there is no
 * _fields) becomes fastclone.Error with that error as its cause; exceptions
 * that are not Exceptions (KeyboardInterrupt, SystemExit) pass unchanged. A
 * container that changes size while it is being copied raises RuntimeError. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

PyDoc_STRVAR(module_doc, "Very fast deepcopy function for a restricted set of types.");

/* Bounds the C stack whatever sys.setrecursionlimit allows; each level costs one
 * small frame of copy_object. */
#define MAX_DEPTH 10000

typedef struct {
    PyObject *error;       /* fastclone.Error */
    PyObject *fields_name; /* interned "_fields" */
} fastclone_state;

static fastclone_state *get_state(PyObject *module) {
    return (fastclone_state *)PyModule_GetState(module);
}

static PyObject *copy_object(fastclone_state *st, PyObject *obj, int depth);

static const char unsupported_message[] = "deepcopy failed; not all object types are supported";

static PyObject *unsupported(fastclone_state *st) {
    PyErr_SetString(st->error, unsupported_message);
    return NULL;
}

/* Turns the pending error into Error, chained to it as its cause. */
static PyObject *unreadable_fields(fastclone_state *st) {
    if (!PyErr_ExceptionMatches(PyExc_Exception))
        return NULL;
    return _PyErr_FormatFromCause(st->error, "%s", unsupported_message);
}

static PyObject *changed_size(const char *kind) {
    PyErr_Format(PyExc_RuntimeError, "%s changed size during deepcopy", kind);
    return NULL;
}

/* Items are held by a reference of their own while they are copied: reading a
 * nested object's _fields can run Python code that changes the source. */
static PyObject *copy_list(fastclone_state *st, PyObject *src, int depth) {
    Py_ssize_t n = PyList_GET_SIZE(src);
    PyObject *copy = PyList_New(n);
    if (!copy)
        return NULL;
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (i >= PyList_GET_SIZE(src)) {
            Py_DECREF(copy);
            return changed_size("list");
        }
        PyObject *item = PyList_GET_ITEM(src, i);
        Py_INCREF(item);
        PyObject *item_copy = copy_object(st, item, depth);
        Py_DECREF(item);
        if (!item_copy) {
            Py_DECREF(copy);
            return NULL;
        }
        PyList_SET_ITEM(copy, i, item_copy);
    }
    if (PyList_GET_SIZE(src) != n) {
        Py_DECREF(copy);
        return changed_size("list");
    }
    return copy;
}

static PyObject *copy_tuple(fastclone_state *st, PyObject *src, int depth) {
    Py_ssize_t n = PyTuple_GET_SIZE(src);
    PyObject *copy = PyTuple_New(n);
    if (!copy)
        return NULL;
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject *item_copy = copy_object(st, PyTuple_GET_ITEM(src, i), depth);
        if (!item_copy) {
            Py_DECREF(copy);
            return NULL;
        }
        PyTuple_SET_ITEM(copy, i, item_copy);
    }
    return copy;
}

static PyObject *copy_dict(fastclone_state *st, PyObject *src, int depth) {
    Py_ssize_t n = PyDict_GET_SIZE(src);
    PyObject *copy = _PyDict_NewPresized(n);
    if (!copy)
        return NULL;
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(src, &pos, &key, &value)) {
        Py_INCREF(key);
        Py_INCREF(value);
        PyObject *value_copy = copy_object(st, value, depth);
        int failed = !value_copy || PyDict_SetItem(copy, key, value_copy) < 0;
        Py_XDECREF(value_copy);
        Py_DECREF(value);
        Py_DECREF(key);
        if (failed) {
            Py_DECREF(copy);
            return NULL;
        }
    }
    if (PyDict_GET_SIZE(src) != n || PyDict_GET_SIZE(copy) != n) {
        Py_DECREF(copy);
        return changed_size("dictionary");
    }
    return copy;
}

/* Copies the contents of a container one level below `depth`. */
static PyObject *copy_container(fastclone_state *st, PyObject *obj, int depth,
                                PyObject *(*copy)(fastclone_state *, PyObject *, int)) {
    if (depth >= MAX_DEPTH) {
        PyErr_SetString(PyExc_RecursionError, "maximum recursion depth exceeded in deepcopy");
        return NULL;
    }
    if (Py_EnterRecursiveCall(" in deepcopy"))
        return NULL;
    PyObject *result = copy(st, obj, depth + 1);
    Py_LeaveRecursiveCall();
    return result;
}

static PyObject *copy_object(fastclone_state *st, PyObject *obj, int depth) {
    /* Kinds are told apart by type flags, most frequent first. None, True and
     * False are immutable like the rest of this group. */
    if (PyUnicode_Check(obj) || PyLong_Check(obj) || PyBytes_Check(obj) || obj == Py_None ||
        PyFloat_Check(obj))
        return Py_NewRef(obj);
    if (PyDict_CheckExact(obj))
        return copy_container(st, obj, depth, copy_dict);
    if (PyList_Check(obj))
        return copy_container(st, obj, depth, copy_list);
    if (PyTuple_Check(obj))
        return copy_container(st, obj, depth, copy_tuple);

    /* A message object stands for its _fields. Builtin dicts have no such
     * attribute, which is why they were taken above without looking. */
    PyObject *fields;
    if (_PyObject_LookupAttr(obj, st->fields_name, &fields) < 0)
        return unreadable_fields(st);
    if (fields) {
        PyObject *result = PyDict_Check(fields)
                               ? copy_container(st, fields, depth, copy_dict)
                               : unsupported(st);
        Py_DECREF(fields);
        return result;
    }
    if (PyDict_Check(obj))
        return copy_container(st, obj, depth, copy_dict);
    return unsupported(st);
}

PyDoc_STRVAR(deepcopy_doc,
"deepcopy(object) -> \n"
"Make a recursive copy of the provided object. Only objects of these\n"
"types are supported: dict, list, tuple, string, int, long, messaging.Message\n"
"Returns the newly allocated object.\n");

static PyObject *fastclone_deepcopy(PyObject *module, PyObject *obj) {
    return copy_object(get_state(module), obj, 0);
}

static PyMethodDef fastclone_methods[] = {
    {"deepcopy", fastclone_deepcopy, METH_O, deepcopy_doc},
    {NULL, NULL, 0, NULL},
};

static int fastclone_exec(PyObject *module) {
    fastclone_state *st = get_state(module);
    st->fields_name = PyUnicode_InternFromString("_fields");
    if (!st->fields_name)
        return -1;
    st->error = PyErr_NewException("fastclone.Error", PyExc_Exception, NULL);
    if (!st->error)
        return -1;
    return PyModule_AddObjectRef(module, "Error", st->error);
}

static int fastclone_traverse(PyObject *module, visitproc visit, void *arg) {
    fastclone_state *st = get_state(module);
    Py_VISIT(st->error);
    return 0;
}

static int fastclone_clear(PyObject *module) {
    fastclone_state *st = get_state(module);
    Py_CLEAR(st->error);
    Py_CLEAR(st->fields_name);
    return 0;
}

static void fastclone_free(void *module) {
    fastclone_clear((PyObject *)module);
}

static PyModuleDef_Slot fastclone_slots[] = {
    {Py_mod_exec, fastclone_exec},
    {0, NULL},
};

static struct PyModuleDef fastclone_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "fastclone",
    .m_doc = module_doc,
    .m_size = sizeof(fastclone_state),
    .m_methods = fastclone_methods,
    .m_slots = fastclone_slots,
    .m_traverse = fastclone_traverse,
    .m_clear = fastclone_clear,
    .m_free = fastclone_free,
};

PyMODINIT_FUNC PyInit_fastclone(void) {
    return PyModuleDef_Init(&fastclone_module);
}
