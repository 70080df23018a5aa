// One Core install: deletes the old Cores, downloads the package, checks its
// version and signature, unpacks it into "Core-<version>" in the plug-in
// directory, points "core.ini" there and answers the render process.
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

#include "cef_base.h"
#include "cef_zip_reader.h"
#include "corelocation/version.h"
#include "orvellib/log.h"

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
  // The installed Core named by "core.ini" and every "Core-" entry (any case)
  // of the plug-in directory.
  PathStack findOldCores();
  // One slice of the deletion; re-posts itself while paths remain, then
  // starts the download. A path that cannot be deleted is given up, and the
  // install then ends with false once the rest is deleted.
  void deleteOldFiles(PathStack paths);
  void downloadCore();
  // Fetches the package's signature (package URL + ".minisig"), then unpacks.
  void downloadSignature();
  void unzipCore();
  bool getCoreZipVersion(zenno::Version& version);
  // One slice of the unpack; re-posts itself with the same reader.
  void continueUnzip(CefRefPtr<CefZipReader> reader);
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
  // How many slices the deletion and the unpack took, and how often
  // "core.ini" was written.
  int deleteSlices() const { return deleteSlices_; }
  int unzipSlices() const { return unzipSlices_; }
  int coreIniWrites() const { return coreIniWrites_; }

 private:
  // Fails the install when the package is not signed by the built-in key.
  bool checkSignature();
  // Deletes the top of `stack`, or replaces a directory by its children and
  // itself.
  void deleteOnePath(std::vector<std::string>& stack);

  orvellib::Log log_;
  std::string baseURL_;
  zenno::Version requestedVersion_;
  std::string packagePath_;
  std::string installDirectory_;

  std::string signature_;
  // Paths that could not be listed or deleted during this install.
  std::set<std::string> undeletable_;
  uint32_t sliceMs_ = 250;
  int deleteSlices_ = 0;
  int unzipSlices_ = 0;
  int coreIniWrites_ = 0;

  IMPLEMENT_REFCOUNTING(CoreInstaller);
};

}  // namespace installer
