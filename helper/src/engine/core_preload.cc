#include "engine/core_preload.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "corelocation/zennocore.h"
#include "engine/core_script.h"
#include "engine/core_thread.h"
#include "engine/embedded_python.h"
#include "engine/engine_log.h"
#include "orvellib/osutil.h"

namespace {

void preloadCore() {
  std::string coreDirectory;
  if (!zenno::getCoreDirectory(coreDirectory, true) ||
      interpreterIsForAnotherCore(coreDirectory, nullptr)) {
    return;
  }
  std::string script = zenno::findStartupScript();
  if (script.empty()) return;
  CORE_OBJECT_LOG_IN("preload")("Preparing the Core in %s ahead of the first connection.",
                                coreDirectory.c_str());
  std::string error;
  if (!zenno::embed::startInterpreter(interpreterHomeFor(coreDirectory), &error)) return;
  std::string directory, name;
  orvellib::osutil::splitPath(script, directory, name);
  zenno::embed::InterpreterScope interpreter;
  zenno::embed::preloadStartup(directory);
}

}  // namespace

bool coreWantedAtOnce() {
  const char* wanted = std::getenv("ZENNO_PRELOAD_CORE");
  return wanted != nullptr && std::strcmp(wanted, "1") == 0;
}

void preloadCoreInBackground() {
  static std::once_flag once;
  std::call_once(once, [] { std::thread(preloadCore).detach(); });
}
