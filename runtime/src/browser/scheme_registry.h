// The scheme handler factories registered in this process.
#ifndef ZENNO_RUNTIME_SRC_BROWSER_SCHEME_REGISTRY_H_
#define ZENNO_RUNTIME_SRC_BROWSER_SCHEME_REGISTRY_H_

#include <string>
#include <vector>

#include "runtime/cef_scheme.h"

namespace runtime::browser {

// The factory for `url`: one registered for its scheme and host, else one for
// its scheme with an empty domain, else null. `scheme` receives the URL's
// scheme in lower case.
CefRefPtr<CefSchemeHandlerFactory> FindSchemeHandlerFactory(const std::string& url,
                                                            std::string* scheme);

// The schemes that have a factory (any domain), for engines that must name
// them up front.
std::vector<std::string> RegisteredSchemes();

}  // namespace runtime::browser

#endif  // ZENNO_RUNTIME_SRC_BROWSER_SCHEME_REGISTRY_H_
