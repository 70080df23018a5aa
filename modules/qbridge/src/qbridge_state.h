/* Per-module state of qbridge, shared by the module and its queue type. */
#ifndef ZENNO_QBRIDGE_STATE_H
#define ZENNO_QBRIDGE_STATE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

typedef struct {
    PyTypeObject *json_msg_queue_type;
    PyObject *not_initialized_error;
    PyObject *comm_error;
} qbridge_state;

extern PyModuleDef qbridge_module;

/* The state of the qbridge module that defined `type` or one of its bases. */
static inline qbridge_state *qbridge_state_of_type(PyTypeObject *type)
{
    PyObject *module = PyType_GetModuleByDef(type, &qbridge_module);
    return module == NULL ? NULL : PyModule_GetState(module);
}

/* Creates the json_msg_queue type for `module`. */
PyTypeObject *json_msg_queue_type_create(PyObject *module);

#endif
