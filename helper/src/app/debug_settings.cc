/*
 * Works out debug mode and the start page from an optional file in the home directory. Both
 * getters go through ensureDebugInited, which calls initDebug once and keeps the result, so later
 * changes to the file go unnoticed until the process restarts.
 */
#include "app/debug_settings.h"

#include <cstdio>

#include "app/appfuncs.h"
#include "orvellib/code_logger.h"
#include "orvellib/exceptions.h"
#include "orvellib/log.h"
#include "orvellib/osutil.h"
#include "orvellib/textutil.h"

namespace {

const char kDebugFileName[] = "zenno.url";

bool s_debugInited = false;
bool s_isDebug = false;
std::string s_startPage;

void ensureDebugInited() {
  if (s_debugInited) return;
  DebugSettings settings = initDebug(ZENNO_DEFAULT_START_PAGE);
  s_isDebug = settings.isDebug;
  s_startPage = settings.startPage;
  // Set last, so that an exception on the way here leaves the next call to try again.
  s_debugInited = true;
}

}  // namespace

DebugSettings initDebug(const std::string& defaultStartPage) {
  DebugSettings settings;
  settings.startPage = defaultStartPage;
  try {
    std::string path =
        orvellib::osutil::joinPath(orvellib::osutil::getEnv("HOME"), kDebugFileName);
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return settings;
    // Opening the file is enough: an empty or blank one turns debug mode on and keeps the default
    // page.
    settings.isDebug = true;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file)) {
      std::string line = orvellib::textutil::strip(buffer, orvellib::textutil::WHITESPACE_CHARS);
      if (!line.empty()) {
        settings.startPage = line;
        break;
      }
    }
    std::fclose(file);
  } catch (const orvellib::exception_base& e) {
    ORVELLIB_LOG(orvellib::dlog)("Unable to get home drive/directory, exception: %s", e.what());
    // Drops whatever was set before the exception, including isDebug.
    settings = DebugSettings();
    settings.startPage = defaultStartPage;
  }
  return settings;
}

bool AppIsDebug() {
  ensureDebugInited();
  return s_isDebug;
}

std::string AppGetStartPage() {
  ensureDebugInited();
  return s_startPage;
}
