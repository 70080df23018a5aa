// What a core thread does with the interpreter for one connection: the output
// file, the import of the Core's `startup` module and the call of its
// `launch_main`. Every function needs the interpreter held (InterpreterScope).
#pragma once

#include <cstdint>
#include <string>

#include "corehost/embedded_python.h"

namespace zenno {
namespace embed {

// Points sys.stdout and sys.stderr at `path`, truncated, with every write
// reaching the file at once. The file of the previous run is closed.
bool redirectOutput(const std::string& path);

enum class StartupStatus {
  kImported,
  kImportFailed,  // the import raised; the traceback went to sys.stderr
  kNoModule,      // "startup" is not in sys.modules after the import
  kNoFunction,    // it has no `launch_main`
  kNotCallable,
};

// Puts `directory` first on sys.path and imports `startup` afresh (a module of
// that name from an earlier run is removed from sys.modules first). On
// kImported `launchMain` holds the module's `launch_main`.
StartupStatus importStartup(const std::string& directory, PyRef& launchMain);

// Imports `startup` from `directory` as importStartup does and calls its
// `preload()` when it has one, so that the first connection finds the Core's
// modules imported. Quiet: whatever fails is cleared, for that connection's
// own start to meet and report.
void preloadStartup(const std::string& directory);

// The twelve values of `launch_main`, in their order.
struct LaunchValues {
  std::string scriptPath;
  std::string pluginDirectory;
  std::string firstText;
  std::string secondText;
  std::string baseUrl;
  bool firstFlag = false;   // "d", else "p"
  bool secondFlag = false;  // "c", else "n"
  std::string componentsDirectory;
  const void* allocatorContext = nullptr;
  const void* uiToCoreQueue = nullptr;
  const void* coreToUiQueue = nullptr;
  int signalDescriptor = -1;
};

// Calls `launchMain` with the values; lasts as long as the Core runs. False
// when it raised (the traceback went to sys.stderr); its result is not used.
bool callLaunchMain(PyObject* launchMain, const LaunchValues& values);

}  // namespace embed
}  // namespace zenno
