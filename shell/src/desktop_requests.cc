#include "desktop_requests.h"

#include <string>

#include "message_names.h"
#include "osx/OSXWrapper.h"

namespace zenno_shell {

namespace {

std::string text(CefRefPtr<CefListValue> args, int index) {
  return args->GetString(index).ToString();
}

}  // namespace

bool PerformDesktopRequest(CefRefPtr<CefProcessMessage> message) {
  std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  // This thread is not the renderer thread, so the osx functions act on the
  // desktop instead of forwarding.
  if (name == kCreateNotificationRequest) {
    osx::sendNotification(text(args, 0), text(args, 1), text(args, 2), args->GetInt(3),
                          text(args, 4), text(args, 5));
  } else if (name == kSetBadgeRequest) {
    osx::setBadgeNumber(args->GetInt(0));
  } else if (name == kFlashIconRequest) {
    osx::flashIcon(args->GetBool(0));
  } else if (name == kSetAsDefaultMailClientRequest) {
    osx::setAsDefaultEmailClient();
  } else {
    return false;
  }
  return true;
}

}  // namespace zenno_shell
