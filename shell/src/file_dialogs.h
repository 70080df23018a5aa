// Open and save dialogs for the render process's dialog requests, and the
// question before opening a file that may run, shown with GTK 3 when the
// shell has a display.
#ifndef ZENNO_SHELL_SRC_FILE_DIALOGS_H_
#define ZENNO_SHELL_SRC_FILE_DIALOGS_H_

#include <functional>
#include <string>

#include "runtime/cef_process_message.h"

namespace zenno_shell {

// The answer to a dialog request: "Zenno.Dialog.Open.Reply" (true and the
// chosen paths, or false) or "Zenno.Dialog.Save.Reply" (true and the path, or
// false).
using DialogAnswer = std::function<void(CefRefPtr<CefProcessMessage> reply)>;

// Whether `message` is "Zenno.Dialog.Open.Request" or "Zenno.Dialog.Save.Request".
bool IsDialogRequest(CefRefPtr<CefProcessMessage> message);

// Shows the file chooser for a dialog request and returns at once; `answer`
// runs on the UI thread once the user has chosen or cancelled. The shell's
// loop keeps running meanwhile. False, showing nothing, when there is no
// display (neither DISPLAY nor WAYLAND_DISPLAY, or GTK cannot open it).
//
// Open: the request's string is the dialog's title; several files may be
// chosen. Save: the flag asks before replacing an existing file, the first
// string is the suggested file name (reduced by SafeFileName), the second the
// folder to start in when it exists (else the user's downloads folder). Only
// absolute paths are answered.
bool ShowFileDialog(CefRefPtr<CefProcessMessage> request, DialogAnswer answer);

// Whether the user agreed to open the file.
using OpenAnswer = std::function<void(bool open)>;

// Asks whether to open the file `name`, of the type described by `type`, that
// opening may run; returns at once, and `answer` runs on the UI thread with
// the user's choice (Cancel is the default, and closing the dialog cancels).
// False, asking nothing, when there is no display.
bool ShowOpenConfirmation(const std::string& name, const std::string& type, OpenAnswer answer);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_FILE_DIALOGS_H_
