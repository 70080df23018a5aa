// Desktop notifications through the session's notification server.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform {

struct Notification {
  std::string appName;
  std::string summary;
  std::string body;
  // The application's desktop file id ("zenno", without ".desktop"); may be empty.
  std::string desktopEntry;
  // Carried as hints: identify the notification to the application later.
  std::map<std::string, std::string> textHints;
  std::map<std::string, int32_t> numberHints;
  bool silent = true;
};

// Hands the notification to the server. Summary and body are plain text: they
// reach the server with markup characters escaped, so that a server that
// reads markup shows them as written. Returns its id, or 0 when there is no
// server or it refused (the reason in `error` when given).
uint32_t showNotification(const Notification& notification, std::string* error = nullptr);

}  // namespace platform
