// The environment and the system error number.
#include <cerrno>
#include <cstdlib>

#include "orvellib/osutil.h"
#include "orvellib/tstring.h"

namespace orvellib {
namespace osutil {

// Throws when the variable is unset; one that is set but empty gives "".
std::string getEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) throw no_such_item_exception(name);
  return value;
}

// The default stands in only for an unset variable, not for an empty one.
std::string getEnv(const std::string& name, const std::string& defaultValue) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : defaultValue;
}

bool putEnv(const std::string& name, const std::string& value) {
  // The 1 makes setenv replace an existing value.
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

// Call it right after the failure, since later library calls may change errno.
std::string getLastError() { return formattstringA("errno %d", errno); }

}  // namespace osutil
}  // namespace orvellib
