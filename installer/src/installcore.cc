// The install flow: the request's entry, the old Cores' deletion, "core.ini"
// and the reply.
#include "installer/core_installer.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "corelocation/zennocore.h"
#include "installcore_log.h"
#include "installer/install_core.h"
#include "orvellib/interval_timer.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "protocol/messages.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace installer {

namespace {

using orvellib::osutil::joinPath;

const char kInstallLogName[] = "install-core.log";
const char kPackageName[] = "corepkg-osx.zip";
const char kCorePrefix[] = "Core-";
const long long kInstallLogMaximumSize = 131072;
const int kInstallLogBackups = 2;

std::mutex g_handlerMutex;
CefRefPtr<InstallClientHandler> g_handler;

enum class PathKind { kMissing, kDirectory, kOther };

bool hasCorePrefix(const std::string& name) {
  return strncasecmp(name.c_str(), kCorePrefix, sizeof kCorePrefix - 1) == 0;
}

// Whether `path` names an entry of the plug-in directory itself whose name
// begins with "Core-" (any case): the only places the engine deletes. A path
// through a link or "..", or elsewhere, is none.
bool isCoreEntryOf(const std::string& plugin, const std::string& path) {
  if (plugin.empty()) return false;
  std::string normal = orvellib::osutil::normPath(path);
  return orvellib::osutil::dirname(normal) == orvellib::osutil::normPath(plugin) &&
         hasCorePrefix(orvellib::osutil::basename(normal));
}

// A symbolic link counts as a file: it is removed, never followed, so a
// "Core-" link cannot take its target's contents with it.
PathKind pathKind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? PathKind::kMissing : PathKind::kOther;
  return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

}  // namespace

void setInstallClientHandler(CefRefPtr<InstallClientHandler> handler) {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_handler = handler;
}

CefRefPtr<InstallClientHandler> getInstallClientHandler() {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  return g_handler;
}

CoreInstaller::CoreInstaller(const std::string& baseURL, const std::string& version)
    : baseURL_(baseURL) {
  log_.configure(kInstallLogMaximumSize, kInstallLogBackups);
  std::string plugin = orvellib::orvel_paths::getPluginDirectory();
  if (!plugin.empty()) {
    log_.open(joinPath(plugin, kInstallLogName));
    // Known from the start, so that a step can also be run on its own.
    packagePath_ = joinPath(plugin, kPackageName);
  }
  if (!requestedVersion_.parse(version)) {
    INSTALLCORE_LOG(log_)("Bad version number: %s", INSTALLCORE_TEXT(version));
    requestedVersion_.parse("0");
  }
}

CoreInstaller::~CoreInstaller() {
  INSTALLCORE_LOG(log_)("Close install log.");
  log_.close();
}

std::string CoreInstaller::packageURL() const { return baseURL_ + "/" + kPackageName; }

void CoreInstaller::start() {
  log_.mark();
  INSTALLCORE_LOG(log_)("Start Core install.");
  std::string plugin = orvellib::orvel_paths::getPluginDirectory();
  if (plugin.empty()) {
    // Every path of the install lies in the plug-in directory; without one the
    // package would land wherever the empty prefix points.
    INSTALLCORE_LOG(orvellib::dlog)("No plug-in directory - the Core cannot be installed.");
    CefPostTask(TID_FILE, NewCefRunnableMethod(this, &CoreInstaller::endInstall, false));
    return;
  }
  packagePath_ = joinPath(plugin, kPackageName);
  // Nothing that is there is touched before the new Core is in place.
  CefPostTask(TID_FILE, NewCefRunnableMethod(this, &CoreInstaller::downloadCore));
}

CoreInstaller::PathStack CoreInstaller::findOldCores() {
  PathStack paths = std::make_shared<std::vector<std::string>>();
  std::string plugin = orvellib::orvel_paths::getPluginDirectory();
  std::string installed;
  std::string installedName;
  if (zenno::getCoreDirectory(installed, false)) {
    INSTALLCORE_LOG(log_)("Old core directory is: %s", INSTALLCORE_TEXT(installed));
    if (isCoreEntryOf(plugin, installed)) {
      installedName = orvellib::osutil::basename(orvellib::osutil::normPath(installed));
    } else {
      // "core.ini" may name any directory; only the client's own are deleted.
      INSTALLCORE_LOG(log_)
      ("Old core directory %s is no Core- entry of the plug-in directory - it is left as it is.",
       INSTALLCORE_TEXT(installed));
    }
  }
  std::string newName = orvellib::osutil::basename(installDirectory_);
  std::vector<std::string> entries;
  if (!plugin.empty() && orvellib::osutil::listDir(plugin, entries)) {
    for (const std::string& name : entries) {
      if (!hasCorePrefix(name) || name == newName) continue;
      std::string path = joinPath(plugin, name);
      if (name != installedName)
        INSTALLCORE_LOG(log_)("Leftover core directory: %s", INSTALLCORE_TEXT(path));
      paths->push_back(path);
    }
  }
  return paths;
}

void CoreInstaller::deleteOnePath(std::vector<std::string>& stack) {
  std::string path = stack.back();
  stack.pop_back();
  switch (pathKind(path)) {
    case PathKind::kMissing: return;
    case PathKind::kDirectory: {
      std::vector<std::string> children;
      if (!orvellib::osutil::listDir(path, children)) {
        INSTALLCORE_LOG(log_)("Unable to list children for directory %s.", INSTALLCORE_TEXT(path));
        undeletable_.insert(path);
        return;
      }
      if (children.empty()) {
        if (!orvellib::osutil::deleteDir(path)) {
          INSTALLCORE_LOG(log_)
          ("Failed to remove directory \"%s\", %s.", INSTALLCORE_TEXT(path),
           orvellib::osutil::getLastError().c_str());
          undeletable_.insert(path);
        }
        return;
      }
      // A directory comes up again after its children; one that still holds
      // a child that could not be deleted would come up forever.
      for (const std::string& child : children) {
        if (undeletable_.count(joinPath(path, child))) {
          INSTALLCORE_LOG(log_)
          ("Giving up on directory %s: it holds entries that cannot be deleted.",
           INSTALLCORE_TEXT(path));
          undeletable_.insert(path);
          return;
        }
      }
      stack.push_back(path);
      for (const std::string& child : children) stack.push_back(joinPath(path, child));
      return;
    }
    case PathKind::kOther:
      if (!orvellib::osutil::deleteFile(path)) {
        INSTALLCORE_LOG(log_)
        ("Failed to remove file \"%s\", %s.", INSTALLCORE_TEXT(path),
         orvellib::osutil::getLastError().c_str());
        undeletable_.insert(path);
      }
      return;
  }
}

void CoreInstaller::deleteOldFiles(PathStack paths, bool succeeded) {
  ++deleteSlices_;
  orvellib::IntervalTimer slice;
  while (!paths->empty()) {
    deleteOnePath(*paths);
    if (slice.elapsed() > sliceMs_ && !paths->empty()) {
      CefPostTask(TID_FILE,
                  NewCefRunnableMethod(this, &CoreInstaller::deleteOldFiles, paths, succeeded));
      return;
    }
  }
  if (succeeded)
    INSTALLCORE_LOG(log_)("Finished deleting old Core directories.");
  else
    INSTALLCORE_LOG(log_)("Finished removing the unfinished Core directory.");
  // The new Core is in place (or the old one never left): what could not be
  // deleted only takes room.
  if (!undeletable_.empty()) {
    INSTALLCORE_LOG(log_)
    ("%zu paths could not be deleted and are left in place.", undeletable_.size());
  }
  endInstall(succeeded);
}

void CoreInstaller::endInstall(bool success) {
  if (!packagePath_.empty() && orvellib::osutil::pathExists(packagePath_) &&
      !orvellib::osutil::deleteFile(packagePath_))
    INSTALLCORE_LOG(log_)("Unable to delete downloaded install file: %s", packagePath_.c_str());
  INSTALLCORE_LOG(log_)(success ? "Install complete - successful." : "Install complete - failed.");
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(kInstallCoreReply);
  reply->GetArgumentList()->SetBool(InstallCoreReplyArgs::kSucceeded, success);
  CefRefPtr<InstallClientHandler> handler = getInstallClientHandler();
  if (handler)
    handler->SendToMainBrowser(reply);
  else
    INSTALLCORE_LOG(log_)("No main browser to send the install reply to.");
}

}  // namespace installer

bool browserInstallCore(const std::string& baseURL, const std::string& version) {
  CefRefPtr<installer::CoreInstaller> core = new installer::CoreInstaller(baseURL, version);
  core->start();
  return true;
}
