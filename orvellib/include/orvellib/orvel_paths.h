// Where the application keeps its data, finds its resources and puts files
// for the user.
#pragma once

#include <string>

namespace orvellib {
namespace orvel_paths {

// The user's application-data directory from the platform; "" when there is
// none.
std::string getPlatformWritableDirectory();
// getPlatformWritableDirectory(), kept once it has been found. An empty answer
// is logged ("Failed to find writable directory.") and asked again next time.
std::string getWritableDirectory();
// The maker directory "<writable>/Orvel" (not created); "" without a writable
// directory.
std::string getOrvelDirectory();
// "<writable>/Orvel/Plugin", created (0700) when missing; "" on failure. Holds
// the logs, core.ini, the installed Cores and the files of the zenno: scheme.
std::string getPluginDirectory();
// Prepares the maker directory for a new application version, or wipes the
// client's data: keeps only "Cache" and the newest "local.dat" found in the
// plugin directory, which ends up as Plugin/.orvel/local/local-0/local.dat.
// False when an entry could not be deleted.
bool cleanOrvelDirectory();
// The application's installed resources ("<prefix>/share/zenno").
std::string getIncludedComponentsDirectory();
// The Core that comes with the application ("<prefix>/lib/zenno/Core").
std::string getIncludedCoreDirectory();
// The user's desktop directory; "" when there is none.
std::string getDesktopDirectory();

}  // namespace orvel_paths
}  // namespace orvellib
