/*
 * Warms up the interpreter in the order a core thread uses: find the Core, start the interpreter,
 * import its startup module.
 */
#include "corehost/core_preload.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "corehost/core_script.h"
#include "corehost/core_thread.h"
#include "corehost/corehost_log.h"
#include "corehost/embedded_python.h"
#include "orvellib/osutil.h"

namespace {

void preloadCore() {
  CoreToRun core;
  // The lookup also fixes the process's Python home, even when it then finds no startup script.
  if (findCoreToRun(&core) != CoreLookup::kFound) return;
  CORE_OBJECT_LOG_IN("preload")
  ("Preparing the Core in %s ahead of the first connection.", core.directory.c_str());
  std::string error;
  if (!zenno::embed::startInterpreter(core.home, &error)) return;
  std::string directory, name;
  orvellib::osutil::splitPath(core.script, directory, name);
  zenno::embed::InterpreterScope interpreter;
  zenno::embed::preloadStartup(directory);
}

}  // namespace

bool coreWantedAtOnce() {
  const char* wanted = std::getenv("ZENNO_PRELOAD_CORE");
  // Only the exact text "1" counts; "true" or an empty value does not.
  return wanted != nullptr && std::strcmp(wanted, "1") == 0;
}

void preloadCoreInBackground() {
  static std::once_flag once;
  // Detached, so nothing waits for it or learns its outcome.
  std::call_once(once, [] { std::thread(preloadCore).detach(); });
}
