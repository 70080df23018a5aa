// The names of the process messages the shell handles itself.
#ifndef ZENNO_SHELL_SRC_MESSAGE_NAMES_H_
#define ZENNO_SHELL_SRC_MESSAGE_NAMES_H_

namespace zenno_shell {

// These are char arrays. Comparing one with a std::string, as `name == kShutdownRequest` does in
// ShellClient, compares the text, while comparing two of the arrays with each other would compare
// addresses.
inline constexpr char kOpenDialogRequest[] = "Zenno.Dialog.Open.Request";
inline constexpr char kOpenDialogReply[] = "Zenno.Dialog.Open.Reply";
inline constexpr char kSaveDialogRequest[] = "Zenno.Dialog.Save.Request";
inline constexpr char kSaveDialogReply[] = "Zenno.Dialog.Save.Reply";
inline constexpr char kShutdownRequest[] = "Zenno.Shutdown.Request";
inline constexpr char kCreateNotificationRequest[] = "Zenno.CreateNotification.Request";
inline constexpr char kSetBadgeRequest[] = "Zenno.SetBadge.Request";
inline constexpr char kFlashIconRequest[] = "Zenno.FlashIcon.Request";
// With its quotes this 36-character name takes 38 columns, the width ShellUsage pads to.
inline constexpr char kSetAsDefaultMailClientRequest[] = "Zenno.SetAsDefaultMailClient.Request";

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_MESSAGE_NAMES_H_
