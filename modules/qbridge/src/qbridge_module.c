/* qbridge: the Core's end of the helper's message queues.
 *
 * The module carries its own copy of the queue library, built with hidden
 * symbols so that its allocator context stays separate from the helper's:
 * `init` adopts the helper's context, after which both copies allocate and
 * free the shared queues' messages through it. */
#include "qbridge_state.h"

#include "queues/a_context.h"

PyDoc_STRVAR(qbridge_init__doc__, "Initialize the qbridge library.");

static PyObject *qbridge_init_impl(PyObject *Py_UNUSED(module), PyObject *args)
{
    Py_ssize_t address = 0;
    if (!PyArg_ParseTuple(args, "|n:init", &address))
        return NULL;
    /* A refused context is no error: the caller sees 0. */
    return PyLong_FromVoidPtr(qbridge_init(address == 0 ? NULL : (a_context_t *)address));
}

static PyMethodDef qbridge_methods[] = {
    {"init", qbridge_init_impl, METH_VARARGS, qbridge_init__doc__},
    {NULL, NULL, 0, NULL},
};

static int qbridge_exec(PyObject *module)
{
    qbridge_state *state = PyModule_GetState(module);

    state->json_msg_queue_type = json_msg_queue_type_create(module);
    if (state->json_msg_queue_type == NULL || PyModule_AddType(module, state->json_msg_queue_type) < 0)
        return -1;
    /* The qualified names keep the form the Core's error handling expects. */
    state->not_initialized_error = PyErr_NewException("json_msg_queue.NotInitializedError", NULL, NULL);
    if (state->not_initialized_error == NULL ||
        PyModule_AddObjectRef(module, "NotInitializedError", state->not_initialized_error) < 0)
        return -1;
    state->comm_error = PyErr_NewException("json_msg_queue.CommError", NULL, NULL);
    if (state->comm_error == NULL || PyModule_AddObjectRef(module, "CommError", state->comm_error) < 0)
        return -1;
    return 0;
}

static int qbridge_traverse(PyObject *module, visitproc visit, void *arg)
{
    qbridge_state *state = PyModule_GetState(module);
    Py_VISIT(state->json_msg_queue_type);
    Py_VISIT(state->not_initialized_error);
    Py_VISIT(state->comm_error);
    return 0;
}

static int qbridge_clear(PyObject *module)
{
    qbridge_state *state = PyModule_GetState(module);
    Py_CLEAR(state->json_msg_queue_type);
    Py_CLEAR(state->not_initialized_error);
    Py_CLEAR(state->comm_error);
    return 0;
}

static void qbridge_free(void *module)
{
    qbridge_clear(module);
}

static PyModuleDef_Slot qbridge_slots[] = {
    {Py_mod_exec, qbridge_exec},
    {0, NULL},
};

PyDoc_STRVAR(qbridge__doc__, "Python bindings for qbridge inter-thread messaging library.");

PyModuleDef qbridge_module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "qbridge",
    .m_doc = qbridge__doc__,
    .m_size = sizeof(qbridge_state),
    .m_methods = qbridge_methods,
    .m_slots = qbridge_slots,
    .m_traverse = qbridge_traverse,
    .m_clear = qbridge_clear,
    .m_free = qbridge_free,
};

PyMODINIT_FUNC PyInit_qbridge(void)
{
    return PyModuleDef_Init(&qbridge_module);
}
