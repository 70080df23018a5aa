#include "corehost/embedded_python.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace zenno {
namespace embed {

namespace {

std::mutex s_startMutex;
std::atomic<bool> s_started(false);
// Why the start failed: a half-started interpreter cannot be started again,
// so later calls give the same answer.
std::string s_failure;

// The attributes of `sys` the Core reads, with the lines the `sys` module's
// documentation gives them.
const struct {
  const char* name;
  const char* value;
  const char* doc;
} kSysAttributes[] = {
    {"darwinver", "osx", "darwinver -- [Darwin only] name of Darwin host ('osx' or 'ios')"},
    {"orvel_target", "osx", "orvel_target -- target this python was built for"},
    {"orvel_arch", "i386", "orvel_arch -- arch this python was built for"},
};

bool setSysAttributes() {
  PyObject* sys = PyImport_AddModule("sys");  // borrowed
  if (sys == nullptr) return false;
  std::string doc;
  for (const auto& attribute : kSysAttributes) {
    PyRef value(PyUnicode_FromString(attribute.value));
    if (!value || PySys_SetObject(attribute.name, value.get()) != 0) return false;
    doc += "\n";
    doc += attribute.doc;
  }
  PyRef oldDoc(PyObject_GetAttrString(sys, "__doc__"));
  if (oldDoc && PyUnicode_Check(oldDoc.get())) {
    PyRef extra(PyUnicode_FromString(doc.c_str()));
    PyRef newDoc(extra ? PyUnicode_Concat(oldDoc.get(), extra.get()) : nullptr);
    if (newDoc) PyObject_SetAttrString(sys, "__doc__", newDoc.get());
  }
  PyErr_Clear();  // the documentation is a courtesy
  return true;
}

// Python 2 imported "x.pyo" at optimisation level 2; Python 3 knows only
// "x.pyc". A path hook in front of the standard one adds ".pyo" as a compiled
// form, after the sources and ".pyc", so a Core shipped compiled only still
// imports. Fixed source text: nothing from outside goes into it.
const char kPyoHook[] =
    "import sys\n"
    "import importlib.machinery as _m\n"
    "sys.path_hooks.insert(0, _m.FileFinder.path_hook(\n"
    "    (_m.ExtensionFileLoader, _m.EXTENSION_SUFFIXES),\n"
    "    (_m.SourceFileLoader, _m.SOURCE_SUFFIXES),\n"
    "    (_m.SourcelessFileLoader, _m.BYTECODE_SUFFIXES + ['.pyo'])))\n"
    "sys.path_importer_cache.clear()\n"
    "del _m\n";

bool installPyoHook() {
  PyRef globals(PyDict_New());
  if (!globals) return false;
  if (PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) != 0) return false;
  PyRef result(PyRun_String(kPyoHook, Py_file_input, globals.get(), globals.get()));
  return static_cast<bool>(result);
}

// CPython 3.11 installs its own SIGINT handler whenever the signal module is
// first imported, whatever the configuration says (gevent imports it). The
// module is imported here once, and the disposition the process had before is
// put back, so the runtime keeps its signals.
void keepSignalDispositions() {
  struct sigaction saved;
  sigaction(SIGINT, nullptr, &saved);
  PyRef module(PyImport_ImportModule("_signal"));
  if (!module) PyErr_Clear();
  sigaction(SIGINT, &saved, nullptr);
}

std::string statusText(const PyStatus& status) {
  std::string text = status.err_msg ? status.err_msg : "unknown error";
  if (status.func) text = std::string(status.func) + ": " + text;
  return text;
}

}  // namespace

bool startInterpreter(const std::string& home, std::string* error) {
  std::lock_guard<std::mutex> lock(s_startMutex);
  if (s_started.load(std::memory_order_acquire)) return true;
  if (!s_failure.empty()) {
    if (error) *error = s_failure;
    return false;
  }

  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.optimization_level = 2;
  config.write_bytecode = 0;
  config.use_environment = 0;
  config.site_import = 0;
  config.user_site_directory = 0;
  // The render process's signals belong to the runtime.
  config.install_signal_handlers = 0;
  config.parse_argv = 0;
  config.configure_c_stdio = 0;
  // A Core home without a standard library is reported by the failing import,
  // not by lines on the process's standard error.
  config.pathconfig_warnings = 0;
  PyStatus status = PyConfig_SetBytesString(&config, &config.home, home.c_str());
  if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status)) {
    s_failure = statusText(status);
    if (error) *error = s_failure;
    return false;
  }

  // Neither fails short of memory exhaustion; the Core would then report
  // what it misses, so the interpreter is kept either way.
  keepSignalDispositions();
  if (!setSysAttributes() || !installPyoHook()) printPendingError();
  // The thread that started the interpreter gives it up like every other core
  // thread; each run attaches with InterpreterScope.
  PyEval_SaveThread();
  s_started.store(true, std::memory_order_release);
  return true;
}

bool interpreterStarted() { return s_started.load(std::memory_order_acquire); }

PyRef pathObject(const std::string& path) {
  return PyRef(PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size())));
}

void printPendingError() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (type == nullptr) return;
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
  PyErr_Display(type, value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  PyErr_Clear();
}

}  // namespace embed
}  // namespace zenno

#if defined(__SANITIZE_ADDRESS__)
// The interpreter is kept for the life of the process and never finalised, so
// what it holds at exit is not a leak. Exported, as the sanitizer runtime looks
// it up by name, also where the rest of the helper is hidden.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libpython3.11.so\n";
}
#endif
