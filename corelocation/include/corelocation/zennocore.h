// Where the Core lives: the installed one named by "core.ini" in the plug-in
// directory, else the one included with the application.
#pragma once

#include <string>

#include "corelocation/version.h"

namespace zenno {

extern const char STARTUP_SCRIPT[];     // "Code/orvel/startup.py"
extern const char VERSION_FILE_NAME[];  // "version.txt"
extern const char kCoreIniName[];       // "core.ini"
extern const char kIncludedCoreName[];  // "Core"

// The plug-in directory joined with "core.ini"; "" without a plug-in directory.
std::string getCoreIniPath();
// The "location" of the "install" section of "core.ini", read under an
// exclusive advisory lock. False when the file is missing or names no
// location, and when there is no plug-in directory to hold it.
bool getCoreDirectoryFromIni(std::string& directory);
// The installed Core, else (when `allowIncluded`) the included one if it exists.
bool getCoreDirectory(std::string& directory, bool allowIncluded);
// The startup script of the Core: "startup.py", else its ".pyc", else its
// ".pyo" form; "" when there is none.
std::string findStartupScript();
// The version in the Core's "version.txt".
bool getCoreVersion(Version& version);

}  // namespace zenno
