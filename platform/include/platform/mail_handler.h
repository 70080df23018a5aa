// The desktop's default handler for mailto links.
#pragma once

#include <string>

namespace platform {

// Registers `desktopFile` as the mailto handler with
// "xdg-mime default <desktopFile> x-scheme-handler/mailto", run without a
// shell. Returns its exit status; 128 + signal number when it was killed,
// 127 when it could not be started.
int setDefaultMailHandler(const std::string& desktopFile);

}  // namespace platform
