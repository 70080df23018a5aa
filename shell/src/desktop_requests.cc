#include "desktop_requests.h"

#include <cstdio>
#include <string>

#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "platform/launcher_entry.h"
#include "platform/mail_handler.h"
#include "platform/mail_notification.h"
#include "protocol/messages.h"

namespace zenno_shell {

namespace {

std::string text(CefRefPtr<CefListValue> args, int index) {
  return args->GetString(index).ToString();
}

void showNotification(CefRefPtr<CefListValue> args) {
  typedef CreateNotificationRequestArgs Args;
  std::string error;
  if (!platform::showMailNotification(text(args, Args::kTitle), text(args, Args::kSubtitle),
                                      text(args, Args::kInformativeText), args->GetInt(Args::kGuid),
                                      text(args, Args::kAccountUid), text(args, Args::kFolder),
                                      &error))
    ORVELLIB_LOG(orvellib::dlog)("Notification not shown: %s",
                                 orvellib::escapeForLog(error).c_str());
}

}  // namespace

bool PerformDesktopRequest(CefRefPtr<CefProcessMessage> message) {
  std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  const std::string desktopFile = platform::applicationDesktopFile();
  if (name == kCreateNotificationRequest) {
    showNotification(args);
  } else if (name == kSetBadgeRequest) {
    platform::launcherSetCount(desktopFile, args->GetInt(SetBadgeRequestArgs::kCount));
  } else if (name == kFlashIconRequest) {
    platform::launcherRequestAttention(desktopFile, args->GetBool(FlashIconRequestArgs::kCritical));
  } else if (name == kSetAsDefaultMailClientRequest) {
    int status = platform::setDefaultMailHandler(desktopFile);
    std::printf("emailResult = %d\n", status);
    std::fflush(stdout);
  } else {
    return false;
  }
  return true;
}

}  // namespace zenno_shell
