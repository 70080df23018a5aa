// Version checks of the installed Core and of the helper itself, and the
// record of which helper version ran last ("hasrun.txt").
#pragma once

#include <string>

namespace zenno {

// The helper's own ("plugin") version, also the application version.
extern const char kPluginVersion[];

// Whether the installed Core's version matches `required` by prefix.
bool checkCoreVersion(const std::string& required);
// Whether the helper's own version matches `required` by prefix.
bool checkPluginVersion(const std::string& required);
// True when `version` has not run before (per "hasrun.txt" in the plug-in
// directory). `version` must parse: it is always a built-in constant.
bool checkForFirstRunOfVersion(const std::string& version);
// Records `version` as the last that ran.
bool recordFirstRunOfVersion(const std::string& version);

}  // namespace zenno

// On the first run of this application version, cleans the maker directory
// and records the run.
void AppPrepForNewVersionIfNeeded();
