// The desktop services: notifications, the launcher badge and attention
// request, the keyring's account passwords and the default mail client.
//
// A render process owns no launcher entry and no application identity, so on
// CEF's renderer thread setBadgeNumber, flashIcon and setAsDefaultEmailClient
// forward their request to the browser process (a process message on the
// browser of the current V8 context, no reply awaited); on any other thread
// (the browser process) they act on the desktop directly. sendNotification and
// the keyring functions always act directly, in whichever process calls them.
//
// None reports a status: failures are logged (never with a password) and
// otherwise silent. Strings are UTF-8.
#pragma once

#include <string>

namespace osx {

// Shows a desktop notification with no sound. guid, account uid and folder
// travel with it as hints ("guid", "account_uid", "folder").
void sendNotification(std::string title, std::string subtitle, std::string informativeText,
                      int guid, std::string accountUid, std::string folder);

// The unread count on the application's launcher entry; 0 or less hides it.
// Renderer thread: sends "Zenno.SetBadge.Request" with the count as given.
void setBadgeNumber(int count);

// Asks for the user's attention through the launcher entry: a critical
// request leaves the entry marked urgent (docks clear it when the user turns
// to the application), an informational one clears the mark after a moment.
// Renderer thread: sends "Zenno.FlashIcon.Request" with the flag.
void flashIcon(bool critical);

// The password stored for service "Zenno" and the account, or "" when there
// is none (or it is empty, or the keyring cannot be reached).
std::string getPassword(std::string account);

// Removes the stored password of the account, if there is one.
void deleteCredentials(std::string account);

// Stores the password for the account unless the same one is stored already.
void setCredentials(std::string account, std::string password);

// Makes the application the desktop's mailto handler, then prints
// "emailResult = <status>" on standard output.
// Renderer thread: sends "Zenno.SetAsDefaultMailClient.Request".
void setAsDefaultEmailClient();

}  // namespace osx
