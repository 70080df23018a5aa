#include "corehost/core_thread.h"

#include <unistd.h>

#include <mutex>

#include "corehost/allocator_context.h"
#include "corehost/core_script.h"
#include "corehost/corehost_log.h"
#include "corehost/embedded_python.h"
#include "corelocation/zennocore.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "queues/json_msg.h"

using orvellib::osutil::joinPath;

std::string* g_PYTHONHOME = nullptr;

namespace {

// Core threads of different pages may run at once.
std::mutex s_homeMutex;

const char kDebugLogName[] = "python-debug.log";

// runCore is the body of run after the early exits; its lines are run's.
#define RUN_LOG() CORE_OBJECT_LOG_IN("run")

}  // namespace

CoreLookup findCoreToRun(CoreToRun* core) {
  if (!zenno::getCoreDirectory(core->directory, true)) return CoreLookup::kNoDirectory;
  {
    std::lock_guard<std::mutex> lock(s_homeMutex);
    std::string home = joinPath(core->directory, "Python");
    if (g_PYTHONHOME == nullptr) g_PYTHONHOME = new std::string(home);
    core->home = *g_PYTHONHOME;
    if (core->home != home) return CoreLookup::kAnotherCore;
  }
  core->script = zenno::findStartupScript();
  return core->script.empty() ? CoreLookup::kNoStartupScript : CoreLookup::kFound;
}

bool interpreterIsForAnotherCore(const std::string& coreDirectory, std::string* home) {
  std::lock_guard<std::mutex> lock(s_homeMutex);
  if (g_PYTHONHOME == nullptr) return false;
  if (home) *home = *g_PYTHONHOME;
  return *g_PYTHONHOME != joinPath(coreDirectory, "Python");
}

CoreThread::CoreThread(std::unique_ptr<CoreProcessInfo> info)
    : Thread_posix("ZennoCore", false),
      info_(std::move(info)),
      coreToUiQueue_(info_->coreToUiQueue) {}

CoreThread::~CoreThread() { releaseInfo(); }

void CoreThread::releaseInfo() {
  if (!info_) return;
  if (info_->signalDescriptor >= 0) close(info_->signalDescriptor);
  info_.reset();
}

void CoreThread::run() {
  CORE_OBJECT_LOG()("Core thread starting up.");
  CoreToRun core;
  CoreLookup found = findCoreToRun(&core);
  if (found == CoreLookup::kNoDirectory) {
    CORE_OBJECT_LOG()("Tried to start Core thread, but there's no Core directory!");
  } else if (found == CoreLookup::kAnotherCore) {
    // The Core changed after `startup` looked; the interpreter cannot follow.
    CORE_OBJECT_LOG()
    ("The interpreter was started with the home %s, not for the Core in %s.", core.home.c_str(),
     core.directory.c_str());
  } else {
    CORE_OBJECT_LOG()("Set PYTHONHOME: %s", core.home.c_str());
    if (found == CoreLookup::kNoStartupScript) {
      CORE_OBJECT_LOG()("Unable to find startup script, exiting core thread.");
    }
  }
  if (found != CoreLookup::kFound) {
    // The Core will never read its end: closed now, so the page's sends fail
    // instead of filling the socket.
    releaseInfo();
    finish(-1);
  }

  std::string pluginDirectory = orvellib::orvel_paths::getPluginDirectory();
  bool succeeded = runCore(core.home, core.script, pluginDirectory);
  finish(succeeded ? 0 : -1);
}

void CoreThread::finish(int code) {
  // A Core that is gone, or never ran, sends nothing more; already closed
  // when the page disconnected or the Core closed it.
  json_msg_queue_close(coreToUiQueue_);
  exit(code);
}

bool CoreThread::runCore(const std::string& home, const std::string& script,
                         const std::string& pluginDirectory) {
  std::string error;
  if (!zenno::embed::startInterpreter(home, &error)) {
    RUN_LOG()("Unable to initialise Python: %s", error.c_str());
    releaseInfo();
    return false;
  }

  bool succeeded = false;
  {
    zenno::embed::InterpreterScope interpreter;
    if (!zenno::embed::redirectOutput(joinPath(pluginDirectory, kDebugLogName))) {
      RUN_LOG()("Unable to redirect stdout/stderr for Python.");
    }

    std::string directory, name;
    orvellib::osutil::splitPath(script, directory, name);
    // Logged in the form of the statement it stands for; the path itself
    // reaches Python as an object.
    RUN_LOG()
    ("Running command: <import sys; sys.path.insert(0, r'%s'); import startup>", directory.c_str());
    zenno::embed::PyRef launchMain;
    switch (zenno::embed::importStartup(directory, launchMain)) {
      case zenno::embed::StartupStatus::kImported: {
        zenno::embed::LaunchValues values;
        values.scriptPath = script;
        values.pluginDirectory = pluginDirectory;
        values.firstText = info_->firstText;
        values.secondText = info_->secondText;
        values.baseUrl = info_->baseUrl;
        values.firstFlag = info_->firstFlag;
        values.secondFlag = info_->secondFlag;
        values.componentsDirectory = orvellib::orvel_paths::getIncludedComponentsDirectory();
        values.allocatorContext = g_acontext;
        values.uiToCoreQueue = info_->uiToCoreQueue;
        values.coreToUiQueue = info_->coreToUiQueue;
        values.signalDescriptor = info_->signalDescriptor;
        succeeded = zenno::embed::callLaunchMain(launchMain.get(), values);
        if (!succeeded) RUN_LOG()("launch_main returned NULL.");
        break;
      }
      case zenno::embed::StartupStatus::kImportFailed:
        RUN_LOG()("Unable to import startup script: %s", script.c_str());
        break;
      case zenno::embed::StartupStatus::kNoModule:
        RUN_LOG()("Unable to find startup module.");
        break;
      case zenno::embed::StartupStatus::kNoFunction:
        RUN_LOG()("Unable to find launch_main function.");
        break;
      case zenno::embed::StartupStatus::kNotCallable:
        RUN_LOG()("launch_main is not callable.");
        break;
    }

    RUN_LOG()("Closing writesig socket.");
    releaseInfo();
    // launchMain is released here, with the interpreter still held; the
    // interpreter itself stays for the next connection.
  }
  return succeeded;
}
