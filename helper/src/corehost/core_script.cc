#include "corehost/core_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "orvellib/osutil.h"

namespace zenno {
namespace embed {

namespace {

// The output file installed by the last run; touched only with the
// interpreter held.
PyObject* s_output = nullptr;

void closeOutput() {
  if (s_output == nullptr) return;
  PyRef result(PyObject_CallMethod(s_output, "close", nullptr));
  if (!result) PyErr_Clear();
  Py_CLEAR(s_output);
}

// The stream CPython itself makes for unbuffered standard output: a text layer
// that passes each write straight to an unbuffered file.
// The file is made, or truncated, owner-only here rather than by io.open: it
// holds the Core's tracebacks, which may quote mail and account names.
PyRef openUnbuffered(const std::string& path) {
  PyRef io(PyImport_ImportModule("io"));
  if (!io) return PyRef();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd == -1) return PyRef();
  // An older run's file keeps its mode through O_TRUNC.
  orvellib::osutil::restrictToOwner(fd);
  // The raw file owns the descriptor from here on.
  PyRef raw(PyObject_CallMethod(io.get(), "open", "isi", fd, "wb", 0));
  if (!raw) {
    ::close(fd);
    return PyRef();
  }
  PyRef wrapper(PyObject_GetAttrString(io.get(), "TextIOWrapper"));
  PyRef args(Py_BuildValue("(O)", raw.get()));
  PyRef kwargs(Py_BuildValue("{s:s,s:s,s:O,s:O}", "encoding", "utf-8", "errors", "backslashreplace",
                             "line_buffering", Py_True, "write_through", Py_True));
  if (!wrapper || !args || !kwargs) return PyRef();
  return PyRef(PyObject_Call(wrapper.get(), args.get(), kwargs.get()));
}

}  // namespace

bool redirectOutput(const std::string& path) {
  // Closed first: the new file truncates the same path.
  closeOutput();
  PyRef output = openUnbuffered(path);
  if (!output || PySys_SetObject("stdout", output.get()) != 0 ||
      PySys_SetObject("stderr", output.get()) != 0) {
    PyErr_Clear();
    PySys_SetObject("stdout", PySys_GetObject("__stdout__"));
    PySys_SetObject("stderr", PySys_GetObject("__stderr__"));
    PyErr_Clear();
    return false;
  }
  s_output = output.release();
  return true;
}

namespace {

// `directory` first on sys.path, once: a directory given again by a later run
// moves to the front instead of piling up.
bool putFirstOnPath(const std::string& directory) {
  PyObject* path = PySys_GetObject("path");  // borrowed
  PyRef entry = pathObject(directory);
  if (path == nullptr || !PyList_Check(path) || !entry) return false;
  for (Py_ssize_t i = PyList_GET_SIZE(path) - 1; i >= 0; --i) {
    int same = PyObject_RichCompareBool(PyList_GET_ITEM(path, i), entry.get(), Py_EQ);
    if (same < 0) return false;
    if (same == 1 && PySequence_DelItem(path, i) != 0) return false;
  }
  return PyList_Insert(path, 0, entry.get()) == 0;
}

// Earlier runs may have imported another `startup`, and the finders cache
// directory listings: both are dropped so the import reads the files as they
// are now.
bool forgetStartup() {
  PyObject* modules = PyImport_GetModuleDict();  // borrowed
  if (PyDict_GetItemString(modules, "startup") != nullptr &&
      PyDict_DelItemString(modules, "startup") != 0) {
    return false;
  }
  PyRef importlib(PyImport_ImportModule("importlib"));
  if (!importlib) return false;
  PyRef result(PyObject_CallMethod(importlib.get(), "invalidate_caches", nullptr));
  return static_cast<bool>(result);
}

// `startup` from `directory`, imported afresh; null with the error pending.
PyRef importFresh(const std::string& directory) {
  if (!putFirstOnPath(directory) || !forgetStartup()) return PyRef();
  return PyRef(PyImport_ImportModule("startup"));
}

}  // namespace

StartupStatus importStartup(const std::string& directory, PyRef& launchMain) {
  PyRef imported = importFresh(directory);
  if (!imported) {
    printPendingError();
    return StartupStatus::kImportFailed;
  }
  PyRef name(PyUnicode_FromString("startup"));
  PyRef module(name ? PyImport_GetModule(name.get()) : nullptr);
  if (!module) {
    PyErr_Clear();
    return StartupStatus::kNoModule;
  }
  PyRef function(PyObject_GetAttrString(module.get(), "launch_main"));
  if (!function) {
    PyErr_Clear();
    return StartupStatus::kNoFunction;
  }
  if (!PyCallable_Check(function.get())) return StartupStatus::kNotCallable;
  launchMain = std::move(function);
  return StartupStatus::kImported;
}

void preloadStartup(const std::string& directory) {
  PyRef module = importFresh(directory);
  PyRef preload(module ? PyObject_GetAttrString(module.get(), "preload") : nullptr);
  PyRef result(preload && PyCallable_Check(preload.get()) ? PyObject_CallNoArgs(preload.get())
                                                          : nullptr);
  PyErr_Clear();
}

bool callLaunchMain(PyObject* launchMain, const LaunchValues& values) {
  // "(ssssssssnnni)": the paths decoded as the interpreter decodes file
  // names, so that a path that is not UTF-8 still arrives.
  PyRef args(
      Py_BuildValue("(NNsssssNnnni)", pathObject(values.scriptPath).release(),
                    pathObject(values.pluginDirectory).release(), values.firstText.c_str(),
                    values.secondText.c_str(), values.baseUrl.c_str(), values.firstFlag ? "d" : "p",
                    values.secondFlag ? "c" : "n", pathObject(values.componentsDirectory).release(),
                    static_cast<Py_ssize_t>(reinterpret_cast<intptr_t>(values.allocatorContext)),
                    static_cast<Py_ssize_t>(reinterpret_cast<intptr_t>(values.uiToCoreQueue)),
                    static_cast<Py_ssize_t>(reinterpret_cast<intptr_t>(values.coreToUiQueue)),
                    values.signalDescriptor));
  if (!args) {
    printPendingError();
    return false;
  }
  PyRef result(PyObject_CallObject(launchMain, args.get()));
  if (!result) {
    printPendingError();
    return false;
  }
  return true;
}

}  // namespace embed
}  // namespace zenno
