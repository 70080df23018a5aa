// One Core install: downloads the package, checks its version and signature,
// unpacks it into a new directory "Core-<version>" (or, when that name is
// taken, "Core-<version>-<n>") of the plug-in directory, checks that it holds
// a Core, points "core.ini" there (a temporary file renamed over it), then
// deletes the old Cores and answers the render process. A failed install
// leaves "core.ini" and the installed Core as they were and removes what it
// unpacked; nothing outside the plug-in directory is ever deleted.
//
// After the constructor and start (on the requesting thread) every step is a
// task on TID_FILE, one at a time. Each task, and the download's request
// client, holds a reference; the last one to let go ends the installer.
// Everything is logged to "install-core.log" in the plug-in directory.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corelocation/version.h"
#include "orvellib/log.h"
#include "runtime/cef_base.h"
#include "runtime/cef_zip_reader.h"

namespace installer {

class CoreInstaller : public virtual CefBase {
 public:
  // The paths still to delete; the top is deleted first.
  typedef std::shared_ptr<std::vector<std::string>> PathStack;

  // Opens the install log; a `version` that does not parse is logged and
  // read as "0".
  CoreInstaller(const std::string& baseURL, const std::string& version);
  ~CoreInstaller() override;

  void start();
  // Every "Core-" entry (any case) of the plug-in directory but the new one;
  // the installed Core named by "core.ini" among them only when it is one.
  PathStack findOldCores();
  // One slice of the deletion; re-posts itself while paths remain, then ends
  // the install with `succeeded`. A path that cannot be deleted is given up.
  void deleteOldFiles(PathStack paths, bool succeeded);
  void downloadCore();
  // Fetches the package's signature (package URL + ".minisig"), then unpacks.
  void downloadSignature();
  void unzipCore();
  bool getCoreZipVersion(zenno::Version& version);
  // One slice of the unpack; re-posts itself with the same reader.
  void continueUnzip(CefRefPtr<CefZipReader> reader);
  // Points "core.ini" at the install directory: a temporary file beside it,
  // renamed over it, so that it names the old Core or the new, never neither.
  bool writeCoreIni();
  void endInstall(bool success);

  // The signature file's text as downloaded; empty when it could not be had.
  void setSignature(const std::string& text) { signature_ = text; }

  orvellib::Log& log() { return log_; }
  const std::string& baseURL() const { return baseURL_; }
  const zenno::Version& requestedVersion() const { return requestedVersion_; }
  const std::string& packagePath() const { return packagePath_; }
  const std::string& installDirectory() const { return installDirectory_; }
  std::string packageURL() const;

  // How long a deletion or unpack slice may run before it yields the file
  // thread (250 ms unless changed).
  void setSliceMilliseconds(uint32_t ms) { sliceMs_ = ms; }
  // How long a download may go without receiving data before it is
  // cancelled, which fails the install (60 s unless changed).
  void setStallMilliseconds(uint32_t ms) { stallMs_ = ms; }
  // How many slices the deletion and the unpack took, and how often
  // "core.ini" was written.
  int deleteSlices() const { return deleteSlices_; }
  int unzipSlices() const { return unzipSlices_; }
  int coreIniWrites() const { return coreIniWrites_; }

 private:
  // Fails the install when the package is not signed by the built-in key.
  bool checkSignature();
  // Makes the new, empty install directory for `version`.
  bool createInstallDirectory(const std::string& version);
  // Whether the unpacked directory holds a Core: a "version.txt" with a
  // version, and the startup script.
  bool checkUnpackedCore();
  // After the last entry: checks the Core, switches "core.ini" and deletes the
  // old Cores; on any failure removes the new directory instead.
  void finishUnpack(bool unpacked);
  // Ends a failed install, removing the install directory if this install
  // made it.
  void failInstall();
  // Deletes the top of `stack`, or replaces a directory by its children and
  // itself.
  void deleteOnePath(std::vector<std::string>& stack);

  orvellib::Log log_;
  std::string baseURL_;
  zenno::Version requestedVersion_;
  std::string packagePath_;
  std::string installDirectory_;

  std::string signature_;
  // Entries of the package, and those unpacked so far.
  uint64_t entriesExpected_ = 0;
  uint64_t entriesDone_ = 0;
  // Whether this install made installDirectory_ (and so may remove it).
  bool madeInstallDirectory_ = false;
  // Paths that could not be listed or deleted during this install.
  std::set<std::string> undeletable_;
  uint32_t sliceMs_ = 250;
  uint32_t stallMs_ = 60000;
  int deleteSlices_ = 0;
  int unzipSlices_ = 0;
  int coreIniWrites_ = 0;

  IMPLEMENT_REFCOUNTING(CoreInstaller);
};

}  // namespace installer
