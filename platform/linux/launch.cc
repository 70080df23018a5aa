#include "platform/launch.h"

#include <gio/gio.h>

namespace platform {

std::string uriScheme(const std::string& uri) {
  if (!g_utf8_validate(uri.data(), static_cast<gssize>(uri.size()), nullptr)) return std::string();
  // g_uri_peek_scheme alone accepts any "x:" prefix; the whole URI must parse.
  if (!g_uri_is_valid(uri.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::string();
  const char* scheme = g_uri_peek_scheme(uri.c_str());
  std::string result = scheme ? scheme : "";
  return result;
}

bool openWithDefaultApplication(const std::string& uri, int* error) {
  *error = -1;
  if (uriScheme(uri).empty()) return false;
  GError* launch_error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &launch_error)) return true;
  *error = launch_error ? launch_error->code : -1;
  g_clear_error(&launch_error);
  return false;
}

}  // namespace platform
