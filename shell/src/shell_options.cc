/*
 * Turns the command line into ShellOptions and supplies the help and version texts.
 * ParseShellOptions walks the arguments once, using ParseMessageSpec for --send and --reply and
 * IsMailLink to tell mail links from the page URL. The dialog options are only collected in that
 * loop and become prepared replies after it, stored in the same map as those of --reply, where
 * ShellClient looks them up by request name. Failures return false or null with a text in *error;
 * nothing is printed here.
 */
#include "shell_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "json_values.h"
#include "protocol/messages.h"
#include "runtime/cef_values.h"

namespace zenno_shell {

namespace {

// Builds the message a file dialog would have sent: the flag first, then the paths. A cancelled
// dialog is the flag false and no paths.
CefRefPtr<CefProcessMessage> DialogReply(const char* name, bool chosen,
                                         const std::vector<std::string>& paths) {
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> args = m->GetArgumentList();
  // The save reply has the open reply's layout with one path (file_dialogs.cc).
  args->SetBool(OpenDlgReplyArgs::kChosen, chosen);
  // Paths take consecutive positions from kFirstPath, so three of them fill kFirstPath to
  // kFirstPath + 2 and the reader can tell their number from the list's size.
  for (size_t k = 0; k < paths.size(); ++k)
    args->SetString(OpenDlgReplyArgs::kFirstPath + static_cast<int>(k), paths[k]);
  return m;
}

}  // namespace

bool IsMailLink(const std::string& url) {
  static const char kScheme[] = "mailto:";
  // sizeof counts the terminating zero, so the prefix is 8 - 1 = 7 characters. The length check
  // keeps the loop inside url; a bare "mailto:" passes.
  if (url.size() < sizeof kScheme - 1) return false;
  for (size_t i = 0; i < sizeof kScheme - 1; ++i) {
    // URL schemes ignore case, so "MAILTO:a" is a mail link as well. The cast is needed because
    // tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  return true;
}

CefRefPtr<CefProcessMessage> ParseMessageSpec(const std::string& text, std::string* error) {
  // Only the first colon separates, so the arguments may hold more of them: `Name:["a:b"]` gives
  // the name `Name` and the arguments `["a:b"]`. Without a colon, substr takes the whole text as
  // the name and the argument list stays empty.
  size_t colon = text.find(':');
  std::string name = text.substr(0, colon);
  if (name.empty()) {
    *error = "a message needs a name: " + text;
    return nullptr;
  }
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  if (colon != std::string::npos) {
    std::string why;
    // A colon with nothing behind it still goes to the JSON parser, as an empty text, unlike a
    // name without a colon.
    if (!ParseJsonArgs(text.substr(colon + 1), message->GetArgumentList(), &why)) {
      *error = "bad arguments for " + name +
               " (a JSON array of null, true, false, numbers "
               "and strings): " +
               why;
      return nullptr;
    }
  }
  return message;
}

// Fills *options while it reads, so after a false return some fields may already be set and the
// caller should use none of them.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions* options,
                       std::string* error) {
  // Held back until the loop ends, because --cancel-dialogs depends on whether the other two were
  // given, in whatever order they stand.
  std::vector<std::string> open_paths;
  bool cancel_dialogs = false;
  std::vector<std::string> save_paths;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    std::string name = arg;
    size_t eq = arg.find('=');
    // Split at the first '=' only: `--reply=A=B:[1]` gives the name `--reply` and the value
    // `A=B:[1]`. The "--" test leaves a URL with a query such as `page?x=1` whole.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    // Gets the value from `--name=value` or else from the next argument, moving i past it so that
    // the loop does not read it again. The next argument is taken as it is, even with a leading
    // dash: `--trace --help` names a file `--help`. An empty value after '=' counts as given.
    auto need_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= argc) {
        *error = name + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    if (name == "--help" || name == "-h") {
      options->help = true;
    } else if (name == "--version") {
      options->version = true;
    } else if (name == "--client") {
      options->client = true;
    } else if (name == "--preload-core") {
      options->preload_core = true;
    } else if (name == "--helper") {
      if (!need_value()) return false;
      options->helper = value;
    } else if (name == "--timeout") {
      if (!need_value()) return false;
      char* end = nullptr;
      double t = std::strtod(value.c_str(), &end);
      // strtod stops at the first character it cannot use, so "5s" leaves end on 's' and is
      // refused. It also accepts "inf" and "nan", which isfinite rules out. Fractions such as 0.5
      // are allowed.
      if (value.empty() || *end != '\0' || !std::isfinite(t) || t <= 0) {
        *error = "--timeout needs a positive number of seconds: " + value;
        return false;
      }
      options->timeout_seconds = t;
    } else if (name == "--engine") {
      // Older command lines chose between two engines; pages run on WebKit only.
      *error = "--engine is no longer an option: pages always run on WebKit; leave it out";
      return false;
    } else if (name == "--size") {
      if (!need_value()) return false;
      char* end = nullptr;
      long w = std::strtol(value.c_str(), &end, 10);
      // For "1024x768" the first strtol stops at 'x' and the second reads 768 to the end. For
      // "1024" there is no 'x', so h is 0 and the check below refuses it; "800x600x2" is refused
      // because end stops at the second 'x'.
      long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
      // strtol clamps a number that is too large to the limits of long, so the upper bound catches
      // that as well and keeps the casts to int exact.
      if (*end != '\0' || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        *error = "--size needs WIDTHxHEIGHT in pixels: " + value;
        return false;
      }
      options->width = static_cast<int>(w);
      options->height = static_cast<int>(h);
    } else if (name == "--screenshot") {
      if (!need_value()) return false;
      options->screenshot_path = value;
    } else if (name == "--trace") {
      if (!need_value()) return false;
      options->trace_path = value;
    } else if (name == "--send") {
      if (!need_value()) return false;
      // ParseMessageSpec has already set *error when it returns null, so the text is passed on
      // unchanged.
      CefRefPtr<CefProcessMessage> m = ParseMessageSpec(value, error);
      if (!m) return false;
      options->sends.push_back(m);
    } else if (name == "--reply") {
      if (!need_value()) return false;
      // The first '=' ends the request name, so later ones belong to the reply:
      // `Ask=Answer:["a=b"]` answers `Ask` with `Answer` and the single argument `a=b`.
      size_t sep = value.find('=');
      if (sep == std::string::npos || sep == 0) {
        *error = "--reply needs REQUEST=NAME[:ARGS]: " + value;
        return false;
      }
      CefRefPtr<CefProcessMessage> m = ParseMessageSpec(value.substr(sep + 1), error);
      if (!m) return false;
      // Replies to one request gather in a list in the order given, which is the order ShellClient
      // uses them in.
      options->replies[value.substr(0, sep)].push_back(m);
    } else if (name == "--open-dialog") {
      if (!need_value()) return false;
      open_paths.push_back(value);
    } else if (name == "--save-dialog") {
      if (!need_value()) return false;
      save_paths.push_back(value);
    } else if (name == "--cancel-dialogs") {
      cancel_dialogs = true;
    } else if (name == "--confirm-open") {
      if (!need_value()) return false;
      if (value != "open" && value != "cancel") {
        *error = "--confirm-open is open or cancel: " + value;
        return false;
      }
      options->confirm_open = value;
    } else if (arg.compare(0, 1, "-") == 0 && arg.size() > 1) {
      *error = "unknown option " + arg;
      return false;
    } else if (IsMailLink(arg)) {
      // Tested before the URL branch, so any number of mail links may stand beside the one page
      // URL without taking its place.
      options->mail_links.push_back(arg);
    } else if (options->url.empty()) {
      // A lone "-" also ends up here, since the option test above asks for more than one
      // character.
      options->url = arg;
    } else {
      *error = "only one URL may be given (" + options->url + ", " + arg + ")";
      return false;
    }
  }
  // All the --open-dialog paths form one reply, as one dialog can choose several files. Since this
  // runs after the loop, a --reply for the same request is used first wherever it stood on the
  // command line.
  if (!open_paths.empty())
    options->replies[kOpenDlgRequest].push_back(DialogReply(kOpenDlgReply, true, open_paths));
  // Each save path is a reply of its own: with two paths the first save request gets the first
  // one, and the second and later requests get the second.
  for (const std::string& path : save_paths)
    options->replies[kSaveDlgRequest].push_back(DialogReply(kSaveDlgReply, true, {path}));
  // Cancelling only fills gaps: an explicit --confirm-open stays, and a dialog that was given
  // paths keeps them. `--cancel-dialogs --save-dialog /tmp/a` cancels open dialogs but still
  // answers save requests with /tmp/a.
  if (cancel_dialogs) {
    if (options->confirm_open.empty()) options->confirm_open = "cancel";
    if (open_paths.empty())
      options->replies[kOpenDlgRequest].push_back(DialogReply(kOpenDlgReply, false, {}));
    if (save_paths.empty())
      options->replies[kSaveDlgRequest].push_back(DialogReply(kSaveDlgReply, false, {}));
  }
  return true;
}

// A variable that is set but empty counts as no display. main asks this before it starts the
// runtime, so that it can exit with its own message.
bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

namespace {

// A message name in double quotes, padded with spaces to `width` columns.
std::string quoted(const char* name, size_t width = 0) {
  std::string text = std::string("\"") + name + "\"";
  // The test comes before the subtraction because the sizes are unsigned and a longer name would
  // wrap around. Such a name is neither cut nor padded, and the default width of 0 adds no spaces.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace
// ZENNO_VERSION must be a macro holding a string literal, because it is joined to its neighbours
// at compile time.
std::string ShellVersion() { return "zenno-shell " ZENNO_VERSION "\n"; }

// The exit statuses listed at the end repeat the values of ExitStatus in shell_client.h as plain
// text, so a change there has to be made here too.
std::string ShellUsage() {
  // Neighbouring literals are joined by the compiler, and each + needs a std::string on one side,
  // which the quoted() calls provide. In the desktop request list the descriptions start after 2 +
  // 38 + 2 = 42 columns, and their continuation lines are indented to match; a change of the width
  // 38 means moving those lines too.
  return "Usage: zenno-shell [options] [URL] [mailto:...]\n"
         "       zenno-shell --client [mailto:...]\n"
         "\n"
         "Loads URL (a URL, or a path to a local file) in a WebKit window whose pages run in\n"
         "WebKit's web processes with the Zenno Helper loaded into them, and prints what the\n"
         "page writes: console.log to standard output,\n"
         "console.error and uncaught exceptions to standard error. Without URL the demo page\n"
         "is loaded (the runtime's own hello page when the demo is not installed).\n"
         "A mailto: URL is not loaded: it goes to the page's mail link listeners\n"
         "(\"Zenno.OpenComposerWindow.Request\"), which get it once the page is ready for it.\n"
         "\n"
         "Options:\n"
         "  --client              run as the user's one client, as the desktop entry starts\n"
         "                        it: when a client already runs in this session, hand it the\n"
         "                        mailto: URLs and exit 0. Without URL the client loads the\n"
         "                        start page: the first line of ~/zenno.url when that file\n"
         "                        names one, else the mail window when it is installed in the\n"
         "                        plug-in directory, else the default page. Without --client\n"
         "                        every run is independent of any other\n"
         "  --helper DIR          the directory of web extension modules that each web\n"
         "                        process loads (default: lib/zenno/web-extensions beside\n"
         "                        this program's bin directory)\n"
         "  --preload-core        start the Core's interpreter and import its modules as each\n"
         "                        render process starts, for a page that connects to the Core\n"
         "                        at once. The interpreter is then the Core's of that moment:\n"
         "                        a page that installs another Core before its first startup\n"
         "                        is moved to a new render process to run it\n"
         "  --size WxH            the window's size in pixels (default 1024x768)\n"
         "  --screenshot FILE     write a PNG of the view to FILE once the page has loaded,\n"
         "                        and again when the run ends\n"
         "  --timeout SECONDS     give up after SECONDS (exit status 3)\n"
         "  --trace FILE          write every message received from the render process to\n"
         "                        FILE, one JSON object a line: {\"name\": ..., \"args\": [...]}\n"
         "  --send NAME[:ARGS]    after the page has loaded, send the message NAME to the render\n"
         "                        process; ARGS is a JSON array of null, true, false, numbers\n"
         "                        and strings. Repeatable; sent in the order given\n"
         "  --reply REQUEST=NAME[:ARGS]\n"
         "                        answer each message REQUEST from the render process with the\n"
         "                        message NAME. Repeatable: the answers to one request are used\n"
         "                        in order, the last one again\n"
         "  --open-dialog PATH    answer " +
         quoted(kOpenDlgRequest) +
         " as if PATH had been chosen\n"
         "                        (repeatable for several paths)\n"
         "  --save-dialog PATH    answer " +
         quoted(kSaveDlgRequest) +
         " as if PATH had been chosen\n"
         "                        (repeatable: one answer each)\n"
         "  --cancel-dialogs      answer the dialog requests without a --*-dialog option as\n"
         "                        if the dialog had been cancelled (--confirm-open too)\n"
         "  --confirm-open open|cancel\n"
         "                        answer the question before opening a file that may run\n"
         "                        (" +
         quoted(kConfirmOpenRequest) +
         ")\n"
         "  --version             print the version and exit\n"
         "  --help                show this text\n"
         "\n"
         "Dialogs: a dialog request that the command line does not answer opens a GTK file\n"
         "chooser when there is a display (DISPLAY or WAYLAND_DISPLAY); the choice, or the\n"
         "cancel, goes back as the reply. The open dialog's string is its title and several\n"
         "files may be chosen; the save dialog's flag asks before replacing a file, its\n"
         "strings are the suggested name (reduced to one plain file name: no folders, no\n"
         "leading dots, no control or bidirectional characters, at most 255 bytes) and the\n"
         "folder to start in (the downloads folder when it names none that exists). Without\n"
         "a display the request stays unanswered.\n"
         "\n"
         "Desktop requests: the shell performs these itself, on the user's session:\n"
         "  " +
         quoted(kCreateNotificationRequest, 38) +
         "  a desktop notification (guid, account uid\n"
         "                                          and folder as hints)\n"
         "  " +
         quoted(kSetBadgeRequest, 38) +
         "  the unread count on the launcher entry\n"
         "  " +
         quoted(kFlashIconRequest, 38) +
         "  the launcher entry asks for attention\n"
         "  " +
         quoted(kSetAsDefaultMailClientRequest, 38) +
         "  the application becomes the mailto\n"
         "                                          handler; prints \"emailResult = STATUS\"\n"
         "  " +
         quoted(kConfirmOpenRequest, 38) +
         "  a file that may run (a desktop entry,\n"
         "                                          a script, a program) opens with its\n"
         "                                          default application only once the user\n"
         "                                          agrees in a dialog; without a display it\n"
         "                                          stays closed. The outcome goes to\n"
         "                                          standard error\n"
         "\n"
         "A render process that cannot run the Core now installed (its interpreter was\n"
         "started for another one) sends \"Zenno.ReplaceRenderProcess.Request\": the shell\n"
         "closes it and loads the page the request names in a new render process.\n"
         "\n"
         "The window needs a display (DISPLAY or WAYLAND_DISPLAY); without one the shell\n"
         "says so and exits 2 (where there is none, run it on a private X server, Xvfb).\n"
         "\n"
         "Exit status:\n"
         "  0  the page asked to shut down (" +
         quoted(kShutdownRequest) +
         ")\n"
         "  1  the command line is wrong or the render process could not be started\n"
         "  2  the main frame could not be loaded, or there is no display\n"
         "  3  the timeout passed\n"
         "  4  the render process ended on its own (it crashed or broke the protocol)\n";
}

}  // namespace zenno_shell
