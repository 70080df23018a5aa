/*
 * Matches a render-process message by name and carries it out through the platform layer, reading
 * arguments from the message's list by position. A true result says only that the name was
 * recognised: failures go to the log or an output stream, not to the caller. Opening a file that
 * may run can finish after the function has returned, because the user's answer arrives later in a
 * dialog callback.
 */
#include "desktop_requests.h"

#include <cstdio>
#include <string>

#include "file_dialogs.h"

#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "platform/file_types.h"
#include "platform/launch.h"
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
                                      &error)) {
    ORVELLIB_LOG(orvellib::dlog)
    ("Notification not shown: %s", orvellib::escapeForLog(error).c_str());
  }
}

// What became of a file that may run; a line for whoever runs the shell, and
// one for the log.
void report(const std::string& path, const char* outcome) {
  // One escaped copy serves both outputs, so control characters in a path reach neither raw. The
  // outcome is not escaped: callers pass fixed words or an error number.
  const std::string escaped = orvellib::escapeForLog(path);
  std::fprintf(stderr, "zenno-shell: %s %s\n", escaped.c_str(), outcome);
  std::fflush(stderr);
  ORVELLIB_LOG(orvellib::dlog)("%s %s", escaped.c_str(), outcome);
}

// Shared by the preset "open" answer and the dialog's callback. A launch that fails with error 2
// is reported as "not opened: the launch failed (2)".
void openConfirmed(const std::string& path) {
  int error = 0;
  if (platform::openFileWithDefaultApplication(path, &error))
    report(path, "opened: the user agreed");
  else
    report(path, ("not opened: the launch failed (" + std::to_string(error) + ")").c_str());
}

void confirmOpen(CefRefPtr<CefListValue> args, const ShellOptions& options) {
  const std::string path = text(args, ConfirmOpenRequestArgs::kPath);
  // The type shown is found here again: the render process runs web content.
  const platform::FileKind kind = platform::examineFile(path);
  // The empty test comes first so that path[0] is a real character. Requiring a leading slash
  // keeps the path independent of the shell's working directory and guarantees that the search for
  // a slash below finds one.
  if (path.empty() || path[0] != '/' || !kind.found) {
    report(path, "not opened: no such file");
    return;
  }
  // Any value other than these two words leads to the question.
  if (options.confirm_open == "open") {
    openConfirmed(path);
  } else if (options.confirm_open == "cancel") {
    report(path, "not opened: the user declined");
  } else {
    // For "/tmp/a.sh" the last slash is at 4, so the dialog names "a.sh".
    const size_t slash = path.find_last_of('/');
    // The dialog call returns before the user answers, so the lambda keeps its own copy of the
    // path. When the call returns false the lambda does not run, and the outcome has to be
    // reported here.
    const bool asked =
        ShowOpenConfirmation(path.substr(slash + 1), kind.description, [path](bool open) {
          if (open)
            openConfirmed(path);
          else
            report(path, "not opened: the user declined");
        });
    if (!asked) report(path, "not opened: no display to ask the user on");
  }
}

}  // namespace

bool PerformDesktopRequest(CefRefPtr<CefProcessMessage> message, const ShellOptions& options) {
  std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  const std::string desktopFile = platform::applicationDesktopFile();
  if (name == kCreateNotificationRequest) {
    showNotification(args);
  } else if (name == kSetBadgeRequest) {
    platform::launcherSetCount(desktopFile, args->GetInt(SetBadgeRequestArgs::kCount));
  } else if (name == kFlashIconRequest) {
    platform::launcherRequestAttention(desktopFile, args->GetBool(FlashIconRequestArgs::kCritical));
  } else if (name == kConfirmOpenRequest) {
    confirmOpen(args, options);
  } else if (name == kSetAsDefaultMailClientRequest) {
    int status = platform::setDefaultMailHandler(desktopFile);
    // The status goes to standard output, unlike the file reports, and is flushed so that a reader
    // on a pipe gets it without waiting for the buffer to fill.
    std::printf("emailResult = %d\n", status);
    std::fflush(stdout);
  } else {
    return false;
  }
  return true;
}

}  // namespace zenno_shell
