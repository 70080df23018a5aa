// Which pages are the client's own. They alone get the native objects (the
// keyring, the Core, the desktop), and a window's main frame, once it shows
// the client, goes to no other page. Shared by the render process, which hands
// out the objects, and the browser process, which keeps its windows on them.
//
// The client's own pages:
//   - the start page itself, without its query or fragment;
//   - when the start page is http(s), every page of its origin;
//   - the client's folder and the report page's folder under zenno:
//     (zenno:///file/client/..., zenno:///file/demo/...).
// No other zenno: URL, no other file: page, no about:, data: or blob: page.
// The link rule keeps more pages inside the client than these; they run
// without the native objects.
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

// `url` without its fragment and query.
std::string withoutQueryOrFragment(const std::string& url);

// True when `url` is one of the client's own pages for this start page.
bool isClientPage(const std::string& url, const std::string& startPage);
