// The render process's embedded CPython.
//
// The interpreter is started once, by the first core thread that needs it, and
// kept for the life of the process: CPython 3 cannot be finalised and started
// again reliably (extension modules such as gevent's fail to import a second
// time). Each core thread attaches to it for the length of its run.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

namespace zenno {
namespace embed {

// Starts the interpreter with `home` as its home directory: optimisation level
// 2, no bytecode written, no environment variables, no `site`, no signal
// handlers of its own; sets the `sys` attributes the Core expects and lets
// ".pyo" files be imported as compiled modules. The caller does not hold the
// interpreter afterwards. Later calls return true at once. On failure returns
// false with `error` set, and so do all later calls: an interpreter whose start
// failed half-way cannot be started again.
bool startInterpreter(const std::string& home, std::string* error);
// Whether startInterpreter has succeeded in this process.
bool interpreterStarted();

// The calling thread holds the interpreter (its lock and a thread state of its
// own) for the lifetime of the object.
class InterpreterScope {
 public:
  InterpreterScope() : state_(PyGILState_Ensure()) {}
  ~InterpreterScope() { PyGILState_Release(state_); }
  InterpreterScope(const InterpreterScope&) = delete;
  InterpreterScope& operator=(const InterpreterScope&) = delete;

 private:
  PyGILState_STATE state_;
};

// An owned reference.
class PyRef {
 public:
  PyRef() {}
  explicit PyRef(PyObject* object) : object_(object) {}  // takes the reference
  ~PyRef() { Py_XDECREF(object_); }
  PyRef(PyRef&& other) : object_(other.object_) { other.object_ = nullptr; }
  PyRef& operator=(PyRef&& other) {
    if (this != &other) {
      Py_XDECREF(object_);
      object_ = other.object_;
      other.object_ = nullptr;
    }
    return *this;
  }
  PyRef(const PyRef&) = delete;
  PyRef& operator=(const PyRef&) = delete;

  PyObject* get() const { return object_; }
  // Gives the reference up to the caller.
  PyObject* release() {
    PyObject* object = object_;
    object_ = nullptr;
    return object;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PyObject* object_ = nullptr;
};

// A path as a Python str, decoded the way the interpreter decodes file names.
PyRef pathObject(const std::string& path);

// Writes the pending exception with its traceback to sys.stderr and clears
// it. Unlike PyErr_Print, a SystemExit does not end the process: a Core must
// not be able to end the render process.
void printPendingError();

}  // namespace embed
}  // namespace zenno
