// What zenno-shell tells the user about a page that did not load.
#ifndef ZENNO_SHELL_SRC_LOAD_ERRORS_H_
#define ZENNO_SHELL_SRC_LOAD_ERRORS_H_

#include <string>

#include "runtime/cef_urlrequest.h"

namespace zenno_shell {

// The error's name as Chromium prints it with a few words on its cause, e.g.
// "net::ERR_FILE_NOT_FOUND (no such file)"; "net error -N" for a code
// without a name.
std::string DescribeLoadError(cef_errorcode_t error);

// The line for a main frame that did not load. A first load that was aborted
// was refused by the render process's link rule, which hands the URL to the
// desktop instead, and says so.
std::string LoadFailureMessage(const std::string& url, cef_errorcode_t error);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_LOAD_ERRORS_H_
