// The command line of zenno-shell.
#ifndef ZENNO_SHELL_SRC_SHELL_OPTIONS_H_
#define ZENNO_SHELL_SRC_SHELL_OPTIONS_H_

#include <map>
#include <string>
#include <vector>

#include "runtime/cef_process_message.h"

namespace zenno_shell {

struct ShellOptions {
  bool help = false;
  bool version = false;
  // The user's one client, as the desktop starts it (client_instance.h).
  bool client = false;
  std::string url;            // as given (a path or a URL); empty for the default page
  std::string helper;         // empty for the default web extension directory
  int width = 0, height = 0;  // --size; 0: the default
  // --preload-core: render processes get the Core's interpreter ready as
  // they start (ZENNO_PRELOAD_CORE=1 in their environment).
  bool preload_core = false;
  std::string screenshot_path;
  // mailto: URLs given as arguments: handed to the page's mail link
  // listeners, never loaded.
  std::vector<std::string> mail_links;
  double timeout_seconds = 0;  // 0: none
  std::string trace_path;
  // Sent after the page has loaded, in order.
  std::vector<CefRefPtr<CefProcessMessage>> sends;
  // The user's answer to the question before opening a file that may run:
  // "open", "cancel", or "" to ask in a dialog.
  std::string confirm_open;
  // Answers to messages from the render process, by request name; each
  // request takes the next answer, and the last one is used again.
  std::map<std::string, std::vector<CefRefPtr<CefProcessMessage>>> replies;
};

// Parses argv (argv[0] is the program). Returns false with `error` set for a
// command line that cannot be used.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions* options,
                       std::string* error);

// A message from "NAME" or "NAME:[json array]".
CefRefPtr<CefProcessMessage> ParseMessageSpec(const std::string& text, std::string* error);

// Whether the session names a display for the window (DISPLAY or WAYLAND_DISPLAY).
bool HasDisplay();

// The text of --help.
std::string ShellUsage();
// The text of --version.
std::string ShellVersion();

// Whether `url` is a mailto: URL (the scheme compared ignoring case).
bool IsMailLink(const std::string& url);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_SHELL_OPTIONS_H_
