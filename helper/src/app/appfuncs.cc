// The application unit (appfuncs): process-wide operations of the helper.
#include "app/appfuncs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/debug_settings.h"
#include "coreversion/check_version.h"
#include "orvellib/code_logger.h"
#include "orvellib/exceptions.h"
#include "orvellib/log.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "orvellib/textutil.h"

void AppQuitMessageLoop() {}

void RealShutdown() {
  ORVELLIB_LOG(orvellib::dlog)("About to call AppQuitMessageLoop.");
  AppQuitMessageLoop();
}

// Debug mode and the start page.

namespace {

const char kDebugFileName[] = "zenno.url";
const char kStartPageVariable[] = "ZENNO_START_PAGE";

bool s_debugInited = false;
bool s_isDebug = false;
std::string s_startPage;

void ensureDebugInited() {
  if (s_debugInited) return;
  DebugSettings settings = initDebug(ZENNO_DEFAULT_START_PAGE);
  s_isDebug = settings.isDebug;
  s_startPage = settings.startPage;
  // The page the browser process opened the window on, when it names one.
  const char* opened = std::getenv(kStartPageVariable);
  if (opened && *opened) s_startPage = opened;
  s_debugInited = true;
}

}  // namespace

DebugSettings initDebug(const std::string& defaultStartPage) {
  DebugSettings settings;
  settings.startPage = defaultStartPage;
  try {
    std::string path = orvellib::osutil::joinPath(orvellib::osutil::getEnv("HOME"), kDebugFileName);
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return settings;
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

// The process log's lifetime and the render process's standard streams.

namespace {

int s_iLogCount = 0;

const long long kLogMaximumSize = 2097152;
const int kLogBackups = 5;

// Points `stream` (descriptor `fd`) at the end of `path`. The stream keeps its
// old destination when the file cannot be opened; either way it is unbuffered
// afterwards, so its lines reach the file in order with the other stream's.
// A failure is logged as a line of `function`.
void redirectStream(const char* function, FILE* stream, int fd, const std::string& path,
                    const char* failure) {
  std::fflush(stream);
  int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // A file left by an older version may be readable by others.
  if (file >= 0) orvellib::osutil::restrictToOwner(file);
  if (file < 0 || dup2(file, fd) < 0) {
    orvellib::CodeLogger(orvellib::dlog, __FILE__, function, __LINE__)(failure, errno);
  }
  if (file >= 0) close(file);
  std::setvbuf(stream, nullptr, _IONBF, 0);
}

void RedirectOutput(const std::string& pluginDirectory) {
  std::string path = orvellib::osutil::joinPath(pluginDirectory, "zenno-render-out.log");
  redirectStream(__func__, stdout, STDOUT_FILENO, path, "Unable to redirect stdout, error %d.");
  redirectStream(__func__, stderr, STDERR_FILENO, path, "Unable to redirect stderr, error %d.");
}

}  // namespace

void AppStartLogging(cef_process_id_t kind) {
  if (s_iLogCount == 0) {
    std::string plugin = orvellib::orvel_paths::getPluginDirectory();
    // Without a plug-in directory there is nowhere to log: a bare file name
    // would land in whatever the working directory is.
    if (plugin.empty()) {
      ++s_iLogCount;
      return;
    }
    const char* name = kind == PID_RENDERER ? "zenno-browser.log" : "zenno-frame.log";
    orvellib::dlog.configure(kLogMaximumSize, kLogBackups);
    orvellib::dlog.open(orvellib::osutil::joinPath(plugin, name));
    orvellib::dlog.mark();
    ORVELLIB_LOG(orvellib::dlog)("Start logging.");
    if (kind == PID_RENDERER) RedirectOutput(plugin);
  }
  ++s_iLogCount;
}

void AppStopLogging() {
  // An unmatched stop must not leave the count below zero, or the log would
  // never open again.
  if (s_iLogCount <= 0) return;
  if (--s_iLogCount == 0) {
    ORVELLIB_LOG(orvellib::dlog)("Stop logging.");
    orvellib::dlog.close();
  }
}
