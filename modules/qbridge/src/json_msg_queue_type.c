/* qbridge.json_msg_queue: a Python object over one JSON message queue.
 *
 * The object either creates and owns its queue or wraps one at an address it
 * is given (the helper's queues), which it then leaves alone when it goes
 * away. Every call holds the interpreter lock; none waits: receiving takes
 * only what is already queued, and the Core waits on its signal socket. */
#include <stdint.h>

#include "qbridge_state.h"
#include "queues/a_context.h"
#include "queues/json_msg.h"

typedef struct {
    PyObject_HEAD
    a_squeue_t *queue; /* null when there is none */
    int owned;         /* 1 when this object created the queue */
} json_msg_queue_object;

#define QUEUE(op) ((json_msg_queue_object *)(op))

static const char not_initialized_text[] = "qbridge used before being initialized";

static int raise_if_not_initialized(PyTypeObject *type)
{
    qbridge_state *state;
    if (a_ctx != NULL)
        return 0;
    state = qbridge_state_of_type(type);
    if (state != NULL)
        PyErr_SetString(state->not_initialized_error, not_initialized_text);
    return -1;
}

static PyObject *raise_comm_error(PyObject *self, const char *text)
{
    qbridge_state *state = qbridge_state_of_type(Py_TYPE(self));
    if (state != NULL)
        PyErr_SetString(state->comm_error, text);
    return NULL;
}

/* Lets go of the queue, destroying it when this object created it. */
static void release_queue(json_msg_queue_object *self)
{
    if (self->queue != NULL && self->owned)
        json_msg_queue_destroy(self->queue);
    self->queue = NULL;
    self->owned = 0;
}

static PyObject *json_msg_queue_new(PyTypeObject *type, PyObject *Py_UNUSED(args),
                                    PyObject *Py_UNUSED(kwargs))
{
    if (raise_if_not_initialized(type) < 0)
        return NULL;
    /* tp_alloc zeroes the object: no queue, not owned. */
    return type->tp_alloc(type, 0);
}

static int json_msg_queue_init(PyObject *op, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"qptr", NULL};
    json_msg_queue_object *self = QUEUE(op);
    Py_ssize_t address = 0;
    a_squeue_t *queue;

    if (raise_if_not_initialized(Py_TYPE(op)) < 0)
        return -1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|n:json_msg_queue", keywords, &address))
        return -1;
    if (address != 0) {
        queue = (a_squeue_t *)address;
    } else {
        queue = json_msg_queue_create();
        if (queue == NULL) {
            PyErr_NoMemory();
            return -1;
        }
    }
    /* __init__ called again must not lose a queue this object created. */
    release_queue(self);
    self->queue = queue;
    self->owned = address == 0;
    return 0;
}

static void json_msg_queue_dealloc(PyObject *op)
{
    PyTypeObject *type = Py_TYPE(op);
    release_queue(QUEUE(op));
    type->tp_free(op);
    Py_DECREF(type);
}

PyDoc_STRVAR(is_open__doc__,
             "is_open() -> bool\n\n"
             "Whether the queue still accepts messages. False once it is closed, and\n"
             "also after destroy(), when there is no queue left.");

static PyObject *json_msg_queue_is_open(PyObject *op, PyObject *Py_UNUSED(ignored))
{
    a_squeue_t *queue = QUEUE(op)->queue;
    return PyBool_FromLong(queue != NULL && a_squeue_is_open(queue));
}

PyDoc_STRVAR(close__doc__,
             "close() -> None\n\n"
             "Closes the queue: sending fails from now on, receiving drains what is\n"
             "queued. Closing again, or after destroy(), does nothing.");

static PyObject *json_msg_queue_close_impl(PyObject *op, PyObject *Py_UNUSED(ignored))
{
    a_squeue_t *queue = QUEUE(op)->queue;
    if (queue != NULL)
        json_msg_queue_close(queue);
    Py_RETURN_NONE;
}

PyDoc_STRVAR(destroy__doc__,
             "destroy() -> None\n\n"
             "Frees the queue, whether or not this object created it, with the\n"
             "messages it still holds. Sending and receiving then raise CommError.");

static PyObject *json_msg_queue_destroy_impl(PyObject *op, PyObject *Py_UNUSED(ignored))
{
    json_msg_queue_object *self = QUEUE(op);
    if (self->queue != NULL)
        json_msg_queue_destroy(self->queue);
    self->queue = NULL;
    self->owned = 0;
    Py_RETURN_NONE;
}

/* "O&" converter for a message number: an int from 0 to 2**32 - 1. Unlike
 * the "I" format it refuses what does not fit instead of truncating it. */
static int convert_number(PyObject *arg, void *out)
{
    unsigned long value;
    PyObject *index = PyNumber_Index(arg);
    if (index == NULL)
        return 0;
    value = PyLong_AsUnsignedLong(index);
    Py_DECREF(index);
    if (value == (unsigned long)-1 && PyErr_Occurred())
        return 0;
    if (value > UINT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "unsigned int is greater than maximum");
        return 0;
    }
    *(uint32_t *)out = (uint32_t)value;
    return 1;
}

PyDoc_STRVAR(sendMessage__doc__,
             "sendMessage(first, second, number) -> bool\n\n"
             "Queues a message; the texts are str (sent as UTF-8) or bytes. Returns\n"
             "False when the queue is closed or memory is short.");

static PyObject *json_msg_queue_send(PyObject *op, PyObject *args)
{
    char *first = NULL, *second = NULL;
    uint32_t number;
    PyObject *result = NULL;

    if (!PyArg_ParseTuple(args, "etetO&:sendMessage", "utf-8", &first, "utf-8", &second,
                          convert_number, &number))
        goto done;
    if (QUEUE(op)->queue == NULL) {
        raise_comm_error(op, "attempt to send on closed message queue");
        goto done;
    }
    /* The library's order is (number, second, first): receivers present part 2
     * first. */
    result = PyBool_FromLong(json_msg_send(QUEUE(op)->queue, number, second, first));
done:
    PyMem_Free(first);
    PyMem_Free(second);
    return result;
}

PyDoc_STRVAR(receiveMessage__doc__,
             "receiveMessage() -> (bytes, bytes, int) or None\n\n"
             "The next message as (first, second, number), or None when nothing is\n"
             "queued. Never waits.");

static PyObject *json_msg_queue_receive(PyObject *op, PyObject *Py_UNUSED(ignored))
{
    uint32_t number;
    const char *text1, *text2;
    mmsg_queue_elem_t *elem;
    PyObject *result;

    if (QUEUE(op)->queue == NULL)
        return raise_comm_error(op, "attempt to receive from closed message queue");
    elem = json_msg_receive_nowait(QUEUE(op)->queue, &number, &text1, &text2);
    if (elem == NULL)
        Py_RETURN_NONE;
    result = Py_BuildValue("(yyI)", text2, text1, (unsigned int)number);
    json_msg_free(elem);
    return result;
}

static PyMethodDef json_msg_queue_methods[] = {
    {"is_open", json_msg_queue_is_open, METH_NOARGS, is_open__doc__},
    {"close", json_msg_queue_close_impl, METH_NOARGS, close__doc__},
    {"destroy", json_msg_queue_destroy_impl, METH_NOARGS, destroy__doc__},
    {"sendMessage", json_msg_queue_send, METH_VARARGS, sendMessage__doc__},
    {"receiveMessage", json_msg_queue_receive, METH_NOARGS, receiveMessage__doc__},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot json_msg_queue_slots[] = {
    {Py_tp_doc, (void *)"json_msg_queue objects"},
    {Py_tp_new, json_msg_queue_new},
    {Py_tp_init, json_msg_queue_init},
    {Py_tp_dealloc, json_msg_queue_dealloc},
    {Py_tp_methods, json_msg_queue_methods},
    {0, NULL},
};

static PyType_Spec json_msg_queue_spec = {
    .name = "qbridge.json_msg_queue",
    .basicsize = sizeof(json_msg_queue_object),
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    .slots = json_msg_queue_slots,
};

PyTypeObject *json_msg_queue_type_create(PyObject *module)
{
    return (PyTypeObject *)PyType_FromModuleAndSpec(module, &json_msg_queue_spec, NULL);
}
