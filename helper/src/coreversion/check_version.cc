#include "coreversion/check_version.h"

#include <cstdio>
#include <cstdlib>

#include "corelocation/version.h"
#include "corelocation/zennocore.h"
#include "orvellib/check.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace zenno {

const char kPluginVersion[] = "1.0.185";

namespace {

const char kFirstRunFileName[] = "hasrun.txt";

std::string firstRunPath() {
  return orvellib::osutil::joinPath(orvellib::orvel_paths::getPluginDirectory(), kFirstRunFileName);
}

// The comparison and the log lines both checks share; `log` carries the
// caller's source position.
bool checkAgainst(const orvellib::CodeLogger& log, const Version& current, const Version& required,
                  const char* format) {
  log(format, current.toString().c_str(), required.toString().c_str());
  bool result = current == required;
  log("Returning %s", result ? "true" : "false");
  return result;
}

bool getLastRunVersion(Version& last) {
  std::string path = firstRunPath();
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    ORVELLIB_LOG(orvellib::dlog)("%s does not exist, returing false", path.c_str());
    return false;
  }
  char line[256];
  bool have_line = fgets(line, sizeof line, file) != nullptr;
  fclose(file);
  if (!have_line) return false;
  if (!last.parse(line)) {
    ORVELLIB_LOG(orvellib::dlog)("Last run version file has bad format: %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool checkCoreVersion(const std::string& required) {
  Version wanted;
  if (!wanted.parse(required)) return false;
  Version installed;
  if (!getCoreVersion(installed)) {
    ORVELLIB_LOG(orvellib::dlog)("Returning false.");
    return false;
  }
  return checkAgainst(ORVELLIB_LOG(orvellib::dlog), installed, wanted,
                      "Checking core version - current version = %s, required version = %s");
}

bool checkPluginVersion(const std::string& required) {
  Version wanted;
  if (!wanted.parse(required)) return false;
  Version plugin;
  plugin.parse(kPluginVersion);
  return checkAgainst(ORVELLIB_LOG(orvellib::dlog), plugin, wanted,
                      "Checking \"plugin\" version - current version = %s, required version = %s");
}

bool checkForFirstRunOfVersion(const std::string& version) {
  Version current;
  if (!current.parse(version)) {
    ORVELLIB_LOG(orvellib::dlog)("Requested check for invalid version string: %s", version.c_str());
    ORVELLIB_CHECK(!"valid built-in version");
  }
  Version last;
  if (!getLastRunVersion(last)) return true;
  bool first = false;
  const auto& a = last.numbers();
  const auto& b = current.numbers();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      first = true;
      break;
    }
  }
  ORVELLIB_LOG(orvellib::dlog)
  ("Last run version: %s, this version: %s, is first run: %s", last.toString().c_str(),
   current.toString().c_str(), first ? "true" : "false");
  return first;
}

bool recordFirstRunOfVersion(const std::string& version) {
  std::string path = firstRunPath();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) {
    ORVELLIB_LOG(orvellib::dlog)("Unable to write file: %s", path.c_str());
    return false;
  }
  bool ok = fwrite(version.data(), 1, version.size(), file) == version.size();
  if (fclose(file) != 0) ok = false;
  if (!ok) ORVELLIB_LOG(orvellib::dlog)("Unable to write version string into %s", path.c_str());
  return ok;
}

}  // namespace zenno

void AppPrepForNewVersionIfNeeded() {
  if (zenno::checkForFirstRunOfVersion(zenno::kPluginVersion)) {
    orvellib::orvel_paths::cleanOrvelDirectory();
    zenno::recordFirstRunOfVersion(zenno::kPluginVersion);
  }
}
