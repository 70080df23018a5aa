#include "clientpages/client_pages.h"

#include <cctype>
#include <cstdlib>

#include "scheme/served_folders.h"

namespace {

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

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

int defaultPort(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return -1;
}

// The scheme before the first ":", lower-case; empty when there is none.
std::string schemeOf(const std::string& url) {
  const std::string::size_type colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::string();
  for (std::string::size_type i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !std::isalpha(c)))
      return std::string();
  }
  return lower(url.substr(0, colon));
}

bool parsePort(const std::string& text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int value = std::atoi(text.c_str());
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

// False for a URL that has no host, or whose authority holds anything a
// browser could read differently (backslashes, percent escapes, characters
// outside a host name, a bad port): such a URL is nobody's origin.
bool parseUrlOrigin(const std::string& url, UrlOrigin* origin) {
  const std::string scheme = schemeOf(url);
  if (scheme.empty() || url.compare(scheme.size(), 3, "://") != 0) return false;
  const std::string::size_type start = scheme.size() + 3;
  const std::string::size_type end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  // Browsers read a backslash as a slash in web URLs: what looks like user
  // information before the host may be the host.
  if (authority.find('\\') != std::string::npos) return false;
  const std::string::size_type at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  UrlOrigin result;
  result.scheme = scheme;
  result.port = defaultPort(scheme);
  std::string::size_type hostEnd;
  if (!authority.empty() && authority[0] == '[') {
    hostEnd = authority.find(']');
    if (hostEnd == std::string::npos) return false;
    ++hostEnd;
    for (std::string::size_type i = 1; i + 1 < hostEnd; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(authority[i])) && authority[i] != ':' &&
          authority[i] != '.')
        return false;
  } else {
    hostEnd = authority.find(':');
    if (hostEnd == std::string::npos) hostEnd = authority.size();
    for (std::string::size_type i = 0; i < hostEnd; ++i)
      if (!isHostChar(authority[i])) return false;
  }
  result.host = lower(authority.substr(0, hostEnd));
  if (result.host.empty()) return false;
  if (hostEnd < authority.size()) {
    if (authority[hostEnd] != ':' || !parsePort(authority.substr(hostEnd + 1), &result.port))
      return false;
  }
  *origin = result;
  return true;
}

std::string withoutQueryOrFragment(const std::string& url) {
  return url.substr(0, url.find_first_of("?#"));
}

}  // namespace

bool isClientPage(const std::string& url, const std::string& startPage) {
  if (url.empty()) return false;
  const std::string page = withoutQueryOrFragment(url);
  if (!startPage.empty() && page == withoutQueryOrFragment(startPage)) return true;
  const std::string scheme = schemeOf(url);
  if (scheme == "zenno") return zenno_scheme::isClientPageUrl(url);
  if (scheme != "http" && scheme != "https") return false;
  UrlOrigin origin, start;
  return parseUrlOrigin(url, &origin) && parseUrlOrigin(startPage, &start) && origin == start;
}
