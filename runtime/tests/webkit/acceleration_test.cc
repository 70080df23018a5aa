/*
 * Runs ChooseAcceleration over a table that pairs a setting, null when unset, and a render node
 * flag with the WebKit policy expected of them.
 */
#include "webkit/browser/acceleration.h"

#include <gtest/gtest.h>

namespace runtime::webkit {
namespace {

TEST(AccelerationTest, FollowsTheRenderNodeUnlessTheSettingSaysOtherwise) {
  const WebKitHardwareAccelerationPolicy kAlways = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  const WebKitHardwareAccelerationPolicy kNever = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  // "always" and "never" win over the flag, while null, "auto" and "yes" follow it. The "ALWAYS"
  // row expects never without a node, so upper case does not force acceleration.
  const struct {
    const char* setting;
    bool render_node;
    WebKitHardwareAccelerationPolicy expected;
  } cases[] = {
      {nullptr, true, kAlways}, {nullptr, false, kNever},   {"auto", true, kAlways},
      {"auto", false, kNever},  {"always", false, kAlways}, {"never", true, kNever},
      {"", false, kNever},      {"ALWAYS", false, kNever},  {"yes", true, kAlways},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseAcceleration(c.setting, c.render_node), c.expected)
        << (c.setting ? c.setting : "(unset)") << " with render node " << c.render_node;
  }
}

}  // namespace
}  // namespace runtime::webkit
