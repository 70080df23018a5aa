/*
 * Picks WebKit's acceleration policy from an environment setting and, failing a decisive one, from
 * a look into /dev/dri. MachineAcceleration joins the two and keeps the result.
 */
#include "webkit/browser/acceleration.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>

namespace runtime::webkit {

// The match is exact, so "Always" falls through to the machine's own answer.
WebKitHardwareAccelerationPolicy ChooseAcceleration(const char* setting, bool has_render_node) {
  if (setting != nullptr && std::strcmp(setting, "always") == 0) {
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  }
  if (setting != nullptr && std::strcmp(setting, "never") == 0) {
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  }
  return has_render_node ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

bool HasRenderNode() {
  DIR* directory = opendir("/dev/dri");
  if (directory == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(directory)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
      found = true;
      break;
    }
  }
  closedir(directory);
  return found;
}

WebKitHardwareAccelerationPolicy MachineAcceleration() {
  // Initialised on the first call only; changing the variable or the devices later has no effect
  // on this process.
  static const WebKitHardwareAccelerationPolicy policy =
      ChooseAcceleration(std::getenv("ZENNO_HARDWARE_ACCELERATION"), HasRenderNode());
  return policy;
}

}  // namespace runtime::webkit
