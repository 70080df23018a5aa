// The package's version, its signature check and the unpack into the new
// Core directory.
#include <cerrno>
#include <cstdio>
#include <vector>

#include "entry_copy.h"
#include "installcore_log.h"
#include "installer/core_installer.h"
#include "orvellib/interval_timer.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "package_entries.h"
#include "package_signature.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_stream.h"
#include "runtime/cef_task.h"
#include "trusted_key.h"

namespace installer {

namespace {

using orvellib::osutil::joinPath;

const char kVersionFileName[] = "version.txt";

}  // namespace

bool CoreInstaller::getCoreZipVersion(zenno::Version& version) {
  CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(packagePath_);
  if (!stream) {
    INSTALLCORE_LOG(log_)("Unable to open zip file: %s", packagePath_.c_str());
    return false;
  }
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(stream);
  if (!reader) {
    INSTALLCORE_LOG(log_)("Bad zip file: %s", packagePath_.c_str());
    return false;
  }
  if (!reader->MoveToFile(kVersionFileName, true) || !reader->OpenFile(CefString())) return false;
  int64 size = reader->GetFileSize();
  // A version file is one short line; a huge declared size is no version.
  if (size < 0 || size > (1 << 20)) {
    reader->CloseFile();
    INSTALLCORE_LOG(log_)("Error reading zip file to check version.");
    return false;
  }
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  int64 got = 0;
  while (got < size) {
    int n = reader->ReadFile(buffer.data() + got, static_cast<size_t>(size - got));
    if (n < 0) break;
    got += n;
    if (reader->Eof()) break;
  }
  reader->CloseFile();
  if (got < size) {
    INSTALLCORE_LOG(log_)("Error reading zip file to check version.");
    return false;
  }
  // An empty "version.txt" parses as the empty version, which is no version.
  return version.parse(std::string(buffer.data(), static_cast<size_t>(size))) &&
         !version.numbers().empty();
}

bool CoreInstaller::checkSignature() {
  std::string error;
  MinisignPublicKey key;
  if (!parsePublicKey(trustedPublicKey(), key, error)) {
    error = "the built-in key is unusable: " + error;
  } else if (signature_.empty()) {
    error = "no signature was downloaded";
  } else if (verifyFileSignature(packagePath_, signature_, key, error)) {
    INSTALLCORE_LOG(log_)("Package signature verified: %s", packagePath_.c_str());
    return true;
  }
  INSTALLCORE_LOG(log_)
  ("Package signature check failed for %s: %s", packagePath_.c_str(), error.c_str());
  return false;
}

void CoreInstaller::unzipCore() {
  zenno::Version version;
  if (!getCoreZipVersion(version)) {
    INSTALLCORE_LOG(log_)("Unable to determine core zp file version.");
    endInstall(false);
    return;
  }
  std::string versionText = version.toString();
  INSTALLCORE_LOG(log_)("Downloaded version: %s", versionText.c_str());
  // The empty requested version equals every version.
  if (requestedVersion_ != version) {
    INSTALLCORE_LOG(log_)
    ("Install failed because downloaded Core zip file was not version %s as requested.",
     requestedVersion_.toString().c_str());
    endInstall(false);
    return;
  }
  if (!checkSignature()) {
    endInstall(false);
    return;
  }
  if (!createInstallDirectory(versionText)) {
    endInstall(false);
    return;
  }
  CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(packagePath_);
  if (!stream) {
    INSTALLCORE_LOG(log_)("Unable to open downloaded file: %s", packagePath_.c_str());
    failInstall();
    return;
  }
  // The reader's MoveToNextFile says false at the end and on a damaged
  // directory alike; the count tells the two apart.
  if (!countPackageEntries(packagePath_, entriesExpected_)) {
    INSTALLCORE_LOG(log_)("Bad zip file: %s", packagePath_.c_str());
    failInstall();
    return;
  }
  entriesDone_ = 0;
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(stream);
  if (!reader || !reader->MoveToFirstFile()) {
    INSTALLCORE_LOG(log_)("Received error from CefZipReader::MoveToFirstFile.");
    failInstall();
    return;
  }
  CefPostTask(TID_FILE, NewCefRunnableMethod(this, &CoreInstaller::continueUnzip, reader));
}

void CoreInstaller::continueUnzip(CefRefPtr<CefZipReader> reader) {
  ++unzipSlices_;
  orvellib::IntervalTimer slice;
  bool ok = true;
  for (;;) {
    if (!reader->OpenFile(CefString())) {
      INSTALLCORE_LOG(log_)
      ("Unable to open zip entry %s of %s", INSTALLCORE_TEXT(reader->GetFileName().ToString()),
       packagePath_.c_str());
      ok = false;
      break;
    }
    std::string name = reader->GetFileName().ToString();
    std::string path = orvellib::osutil::normPath(joinPath(installDirectory_, name));
    // Only below the install directory: "..", or an entry naming the
    // directory itself, would write elsewhere or over it.
    if (path == orvellib::osutil::normPath(installDirectory_) ||
        !orvellib::osutil::pathIsUnder(path, installDirectory_)) {
      INSTALLCORE_LOG(log_)
      ("Zip entry \"%s\" leads outside the install directory %s.", INSTALLCORE_TEXT(name),
       installDirectory_.c_str());
      reader->CloseFile();
      ok = false;
      break;
    }
    std::string directory, fileName;
    orvellib::osutil::splitPath(path, directory, fileName);
    if (!orvellib::osutil::pathExists(directory) && !orvellib::osutil::makeDirs(directory)) {
      INSTALLCORE_LOG(log_)("Failed to create directory: %s", INSTALLCORE_TEXT(directory));
      reader->CloseFile();
      ok = false;
      break;
    }
    if (!copyEntry(log_, __func__, reader, path, packagePath_)) {
      ok = false;
      break;
    }
    ++entriesDone_;
    if (!reader->MoveToNextFile()) {
      if (entriesDone_ < entriesExpected_) {
        INSTALLCORE_LOG(log_)
        ("Received error from CefZipReader::MoveToNextFile after %llu of %llu entries.",
         static_cast<unsigned long long>(entriesDone_),
         static_cast<unsigned long long>(entriesExpected_));
        ok = false;
      }
      break;
    }
    if (slice.elapsed() > sliceMs_) {
      CefPostTask(TID_FILE, NewCefRunnableMethod(this, &CoreInstaller::continueUnzip, reader));
      return;
    }
  }
  reader->Close();
  finishUnpack(ok);
}

}  // namespace installer
