// The application's entry in the desktop's launcher (dock): the count badge
// and the request for attention, through the Unity LauncherEntry signal that
// Linux docks read. Each call emits one "Update" signal for the application
// "application://<desktop file>" on the session bus.
#pragma once

#include <string>

namespace platform {

// The application's desktop file name ("zenno.desktop"), a build setting.
std::string applicationDesktopFile();

// Shows `count` on the entry when it is 1 or more, hides the count otherwise.
bool launcherSetCount(const std::string& desktopFile, long long count);

// Marks the entry urgent (the dock asks for attention) or clears the mark.
bool launcherSetUrgent(const std::string& desktopFile, bool urgent);

// Asks for attention: a critical request stays until the application clears
// it; an informational one clears itself after `informationalMs`.
bool launcherRequestAttention(const std::string& desktopFile, bool critical,
                              int informationalMs = 1500);

}  // namespace platform
