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

}  // namespace

bool url_is_external_for(const std::string& url, const std::string& startPage) {
  if (contains(url, "zennoexternal=true")) return true;
  if (orvellib::textutil::startsWith(url, startPage)) return false;
  if (contains(url, kInternalLinkMarker)) return false;
  return orvellib::textutil::startsWith(url, "http") && !contains(url, kMapImageSubstring);
}

bool url_is_external(const std::string& url) { return url_is_external_for(url, AppGetStartPage()); }

bool open_in_browser(const std::string& url) {
  int error = -1;
  if (isLaunchableScheme(platform::uriScheme(url)) &&
      platform::openWithDefaultApplication(url, &error))
    return true;
  ORVELLIB_LOG(orvellib::dlog)
  ("Unable to open URL in external browser: %s, error %d", orvellib::escapeForLog(url).c_str(),
   error);
  return false;
}
