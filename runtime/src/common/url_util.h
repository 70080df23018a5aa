// Resolving a reference against a base URL (RFC 3986, section 5), for any
// scheme: non-standard schemes such as zenno: resolve the same way when their
// URLs have a path.
#ifndef ZENNO_RUNTIME_SRC_COMMON_URL_UTIL_H_
#define ZENNO_RUNTIME_SRC_COMMON_URL_UTIL_H_

#include <string>

namespace runtime::common {

// The absolute URL that `reference` names relative to `base`. A reference
// with a scheme is returned as written.
std::string ResolveURL(const std::string& base, const std::string& reference);

// The scheme of a URL in lower case ("" when it has none).
std::string SchemeOf(const std::string& url);

// The URL without its fragment.
std::string StripFragment(const std::string& url);

}  // namespace runtime::common

#endif  // ZENNO_RUNTIME_SRC_COMMON_URL_UTIL_H_
