#include "platform/mail_notification.h"

#include "platform/launcher_entry.h"
#include "platform/notifications.h"

namespace platform {

namespace {

const char kApplicationName[] = "Zenno";

// The desktop entry id is the desktop file's name without ".desktop".
std::string desktopEntryId() {
  std::string file = applicationDesktopFile();
  const std::string suffix = ".desktop";
  if (file.size() > suffix.size() &&
      file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
    file.resize(file.size() - suffix.size());
  return file;
}

}  // namespace

bool showMailNotification(const std::string& title, const std::string& subtitle,
                          const std::string& informativeText, int guid,
                          const std::string& accountUid, const std::string& folder,
                          std::string* error) {
  Notification n;
  n.appName = kApplicationName;
  n.summary = title;
  // The server shows a summary and a body; the subtitle leads the body.
  n.body = subtitle;
  if (!subtitle.empty() && !informativeText.empty()) n.body += "\n";
  n.body += informativeText;
  n.desktopEntry = desktopEntryId();
  n.numberHints["guid"] = guid;
  n.textHints["account_uid"] = accountUid;
  n.textHints["folder"] = folder;
  return showNotification(n, error) != 0;
}

}  // namespace platform
