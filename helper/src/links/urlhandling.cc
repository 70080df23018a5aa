#include "links/urlhandling.h"

#include "app/appfuncs.h"
#include "links/link_settings.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "orvellib/textutil.h"
#include "platform/launch.h"

namespace {

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Only these reach the system: any other scheme (a file: URL marked external
// inside a mail, say) could run or open something local.
bool isLaunchableScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

const char kExternalMarker[] = "zennoexternal=true";

}  // namespace

std::string withoutExternalMarker(const std::string& url) {
  const std::string marker = kExternalMarker;
  const size_t hash = url.find('#');
  const size_t end = hash == std::string::npos ? url.size() : hash;
  const size_t query = url.find('?');
  // The mark is the query's last parameter, as the frames append it.
  if (query == std::string::npos || query >= end || end < marker.size() + 1) return url;
  const size_t at = end - marker.size();
  if (url.compare(at, marker.size(), marker) != 0) return url;
  const char before = url[at - 1];
  if (before == '&') return url.substr(0, at - 1) + url.substr(end);
  if (before == '?') return url.substr(0, at - 1) + url.substr(end);
  return url;
}

bool url_is_external_for(const std::string& url, const std::string& startPage) {
  if (contains(url, kExternalMarker)) return true;
  if (orvellib::textutil::startsWith(url, startPage)) return false;
  if (contains(url, kInternalLinkMarker)) return false;
  return orvellib::textutil::startsWith(url, "http") && !contains(url, kMapImageSubstring);
}

bool url_is_external(const std::string& url) { return url_is_external_for(url, AppGetStartPage()); }

bool open_in_browser(const std::string& marked) {
  // The desktop gets the URL the mail had, not the client's mark.
  const std::string url = withoutExternalMarker(marked);
  int error = -1;
  if (isLaunchableScheme(platform::uriScheme(url)) &&
      platform::openWithDefaultApplication(url, &error))
    return true;
  ORVELLIB_LOG(orvellib::dlog)
  ("Unable to open URL in external browser: %s, error %d", orvellib::escapeForLog(url).c_str(),
   error);
  return false;
}
