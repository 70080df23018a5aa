// Which pages are the client's own and get the native objects: pages the
// client serves itself (zenno:, file:) and pages of the start page's origin.
// The link rule keeps more pages inside the client than these; they run
// without `_zenno` and `zenno_cef`.
#pragma once

#include <string>

// The origin of a hierarchical URL: lower-case scheme and host, and the port
// (the scheme's default when the URL names none; -1 when it has none).
struct UrlOrigin {
  std::string scheme;
  std::string host;
  int port = -1;
  bool operator==(const UrlOrigin& o) const {
    return scheme == o.scheme && host == o.host && port == o.port;
  }
};

// False for a URL that has no host, or whose authority holds anything a
// browser could read differently (backslashes, percent escapes, characters
// outside a host name, a bad port): such a URL is nobody's origin.
bool parseUrlOrigin(const std::string& url, UrlOrigin* origin);

// True for a zenno: or file: URL, or one of the same origin as `startPage`.
bool isClientPage(const std::string& url, const std::string& startPage);
