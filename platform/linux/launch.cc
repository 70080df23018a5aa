#include "platform/launch.h"

#include <gio/gio.h>

#include "mailto_attachments.h"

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
  // Some mail programs attach the local file a mailto link names, which would
  // let any link send the user's files away.
  const std::string handedOn = detail::withoutMailtoAttachments(uri);
  GError* launch_error = nullptr;
  if (g_app_info_launch_default_for_uri(handedOn.c_str(), nullptr, &launch_error)) return true;
  *error = launch_error ? launch_error->code : -1;
  g_clear_error(&launch_error);
  return false;
}

bool openFileWithDefaultApplication(const std::string& path, int* error) {
  *error = -1;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return false;
  const bool opened = openWithDefaultApplication(uri, error);
  g_free(uri);
  return opened;
}

}  // namespace platform
