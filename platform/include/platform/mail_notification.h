// The client's desktop notification for mail, shown the same way by whichever
// process asks.
#pragma once

#include <string>

namespace platform {

// Shows a notification of the application "Zenno" with no sound, from the
// application's desktop entry: `title` as its summary, `subtitle` and
// `informativeText` as its body (one line each, either may be empty) and
// `guid`, `accountUid` and `folder` as the hints "guid", "account_uid" and
// "folder". Returns false, with the reason in `error` when given, when it is
// not shown.
bool showMailNotification(const std::string& title, const std::string& subtitle,
                          const std::string& informativeText, int guid,
                          const std::string& accountUid, const std::string& folder,
                          std::string* error = nullptr);

}  // namespace platform
