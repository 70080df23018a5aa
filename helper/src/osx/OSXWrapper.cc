#include "osx/OSXWrapper.h"

#include <cstdio>

#include "messaging/senders.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "platform/keyring.h"
#include "platform/launcher_entry.h"
#include "platform/mail_handler.h"
#include "platform/mail_notification.h"
#include "runtime/cef_task.h"

namespace osx {

namespace {

const char kKeychainService[] = "Zenno";

// A render process has no launcher entry of its own: there the request goes
// to the browser process instead.
bool inRenderProcess() { return CefCurrentlyOn(TID_RENDERER); }

}  // namespace

void sendNotification(std::string title, std::string subtitle, std::string informativeText,
                      int guid, std::string accountUid, std::string folder) {
  std::string error;
  if (!platform::showMailNotification(title, subtitle, informativeText, guid, accountUid, folder,
                                      &error)) {
    ORVELLIB_LOG(orvellib::dlog)
    ("Notification not shown: %s", orvellib::escapeForLog(error).c_str());
  }
}

void setBadgeNumber(int count) {
  if (inRenderProcess()) {
    sendSetBadgeRequest(count);
    return;
  }
  platform::launcherSetCount(platform::applicationDesktopFile(), count);
}

void flashIcon(bool critical) {
  if (inRenderProcess()) {
    sendFlashIconRequest(critical);
    return;
  }
  platform::launcherRequestAttention(platform::applicationDesktopFile(), critical);
}

std::string getPassword(std::string account) {
  ORVELLIB_LOG(orvellib::dlog)("Get password.");
  std::string password;
  if (platform::keyringRead(kKeychainService, account, &password) && !password.empty()) {
    ORVELLIB_LOG(orvellib::dlog)("Got the password.");
    return password;
  }
  return std::string();
}

void deleteCredentials(std::string account) {
  ORVELLIB_LOG(orvellib::dlog)("Delete password.");
  std::string stored;
  if (platform::keyringRead(kKeychainService, account, &stored))
    platform::keyringDelete(kKeychainService, account);
}

void setCredentials(std::string account, std::string password) {
  ORVELLIB_LOG(orvellib::dlog)("Set credentials.");
  std::string stored;
  if (platform::keyringRead(kKeychainService, account, &stored) && stored == password) return;
  ORVELLIB_LOG(orvellib::dlog)("New password specified.");
  platform::keyringStore(kKeychainService, account, password);
}

void setAsDefaultEmailClient() {
  if (inRenderProcess()) {
    sendSetAsDefaultMailClientRequest();
    return;
  }
  int status = platform::setDefaultMailHandler(platform::applicationDesktopFile());
  std::printf("emailResult = %d\n", status);
  std::fflush(stdout);
}

}  // namespace osx
