// Where zenno-shell finds the helper and its pages.
#ifndef ZENNO_SHELL_SRC_SHELL_PATHS_H_
#define ZENNO_SHELL_SRC_SHELL_PATHS_H_

#include <string>

namespace zenno_shell {

// The directory holding this program's executable.
std::string ProgramDirectory(const char* argv0);
// <prefix>/lib/zenno/web-extensions for a program in <prefix>/bin: the web
// process extension modules, the helper among them.
std::string DefaultWebExtensionDirectory(const char* argv0);
// The demo page when installed, else the runtime's hello page, as a file: URL;
// empty when neither exists.
std::string DefaultPageURL(const char* argv0);
// The mail window when it is installed in `plugin_directory` (its
// client/index.html, reached through zenno:), else empty.
std::string InstalledClientPageURL(const std::string& plugin_directory);
// The client's start page: the first line of ~/zenno.url that is not blank
// (stripped of whitespace at both ends), else `default_url`.
std::string ClientStartPage(const std::string& default_url);
// A URL as given, or a file: URL for a path (made absolute).
std::string PageURL(const std::string& url_or_path);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_SHELL_PATHS_H_
