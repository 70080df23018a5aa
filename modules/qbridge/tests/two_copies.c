/* The two copies of the queue library in one process, as in the helper: this
 * program links the library and exports its symbols like the helper does,
 * creates the context and the queues, and hands their addresses to Python
 * code that binds them with qbridge. Messages made by one copy are freed by
 * the other, all through the one counting context.
 *
 * usage: qbridge_two_copies DIRECTORY_OF_two_copies_core.py */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdio.h>
#include <string.h>

#include "counting_context.h"
#include "queues/json_msg.h"

#define MESSAGES 50

static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "qbridge_two_copies: %s\n", what);
        failures++;
    }
}

/* Runs two_copies_core.run in the embedded interpreter; -1 when it fails. */
static long run_core(const char *script_dir, a_squeue_t *to_core, a_squeue_t *to_ui)
{
    PyConfig config;
    PyStatus status;
    PyObject *sys_path, *dir, *module, *result;
    long handled = -1;

    PyConfig_InitPythonConfig(&config);
    status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
        return -1;

    sys_path = PySys_GetObject("path");
    dir = PyUnicode_DecodeFSDefault(script_dir);
    if (sys_path == NULL || dir == NULL || PyList_Insert(sys_path, 0, dir) < 0)
        goto done;
    module = PyImport_ImportModule("two_copies_core");
    if (module == NULL)
        goto done;
    result = PyObject_CallMethod(module, "run", "NNN", PyLong_FromVoidPtr(counting_context()),
                                 PyLong_FromVoidPtr(to_core), PyLong_FromVoidPtr(to_ui));
    Py_DECREF(module);
    if (result != NULL) {
        handled = PyLong_AsLong(result);
        Py_DECREF(result);
    }
done:
    Py_XDECREF(dir);
    if (PyErr_Occurred())
        PyErr_Print();
    if (Py_FinalizeEx() < 0)
        handled = -1;
    return handled;
}

int main(int argc, char **argv)
{
    a_squeue_t *to_core, *to_ui;
    char text[64];
    uint32_t number;
    const char *text1, *text2;
    mmsg_queue_elem_t *elem;
    long handled;

    if (argc != 2) {
        fprintf(stderr, "usage: qbridge_two_copies DIRECTORY\n");
        return 2;
    }
    counting_context_install();
    to_core = json_msg_queue_create();
    to_ui = json_msg_queue_create();
    if (to_core == NULL || to_ui == NULL)
        return 1;
    for (uint32_t i = 0; i < MESSAGES; i++) {
        snprintf(text, sizeof text, "message %u", i);
        check(json_msg_send(to_core, i, "from-ui", text), "send to the Core refused");
    }

    handled = run_core(argv[1], to_core, to_ui);
    check(handled == MESSAGES, "the Core did not answer every message");
    check(!a_squeue_is_open(to_core), "the Core's close is not seen by the helper");

    /* Answers made by the module's copy, read and freed by this one. */
    for (uint32_t i = 0; i < MESSAGES; i++) {
        elem = json_msg_receive_nowait(to_ui, &number, &text1, &text2);
        check(elem != NULL, "answer missing");
        if (elem == NULL)
            break;
        snprintf(text, sizeof text, "re: message %u", i);
        check(number == i + 1 && strcmp(text1, "from-ui") == 0 && strcmp(text2, text) == 0,
              "answer damaged or out of order");
        json_msg_free(elem);
    }
    check(json_msg_receive_nowait(to_ui, &number, &text1, &text2) == NULL, "unexpected answer");

    /* The Python objects are gone; the queue they wrapped still works. */
    check(json_msg_send(to_ui, 1, "a", "b"), "wrapped queue was destroyed with its object");
    json_msg_free(json_msg_receive_nowait(to_ui, &number, &text1, &text2));

    json_msg_queue_destroy(to_core);
    json_msg_queue_destroy(to_ui);
    /* Two queue records, two allocations per message each way, and the last
     * message: all through the one context, and all released once. */
    check(counting_allocations() == 2 + 4 * MESSAGES + 2,
          "an allocation bypassed the shared context");
    check(counting_releases() == counting_allocations(), "memory leaked or freed twice");
    if (failures == 0)
        printf("qbridge_two_copies: %ld messages each way, %ld allocations, all released\n",
               handled, counting_allocations());
    return failures == 0 ? 0 : 1;
}
