// zenno-shell: the browser process that runs pages (see --help).
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "client_instance.h"
#include "orvellib/orvel_paths.h"
#include "runtime/cef_browser_host.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"
#include "scheme/zenno_scheme.h"
#include "shell_client.h"
#include "shell_options.h"
#include "shell_paths.h"

using namespace zenno_shell;

namespace {

class FinishTask : public CefTask {
 public:
  FinishTask(CefRefPtr<ShellClient> client, int status) : client_(client), status_(status) {}
  void Execute() override { client_->Finish(status_); }

 private:
  CefRefPtr<ShellClient> client_;
  int status_;
  IMPLEMENT_REFCOUNTING(FinishTask);
};

class MailLinkTask : public CefTask {
 public:
  MailLinkTask(CefRefPtr<ShellClient> client, const std::string& url)
      : client_(client), url_(url) {}
  void Execute() override { client_->OpenMailLink(url_); }

 private:
  CefRefPtr<ShellClient> client_;
  std::string url_;
  IMPLEMENT_REFCOUNTING(MailLinkTask);
};

}  // namespace

int main(int argc, char** argv) {
  ShellOptions options;
  std::string error;
  if (!ParseShellOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zenno-shell: %s\nTry zenno-shell --help.\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(ShellUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(ShellVersion().c_str(), stdout);
    return 0;
  }
  // Said once here rather than in GTK's own warnings when it finds none.
  if (!HasDisplay()) {
    std::fprintf(stderr, "zenno-shell: no display (DISPLAY or WAYLAND_DISPLAY) for the window\n");
    return kExitLoadFailed;
  }
  // Links that arrive from later starts before the runtime is up wait here.
  std::mutex early_mutex;
  std::vector<std::string> early_links;
  CefRefPtr<ShellClient> client;
  // Declared after what its thread uses, so that it stops first.
  ClientInstance instance;
  if (options.client) {
    std::string why;
    ClientInstance::Role role = instance.Start(
        options.mail_links,
        [&](const std::string& link) {
          std::lock_guard<std::mutex> lock(early_mutex);
          if (client) {
            CefPostTask(TID_UI, new MailLinkTask(client, link));
          } else {
            early_links.push_back(link);
          }
        },
        &why);
    if (role == ClientInstance::kForwarded) return 0;
    if (role == ClientInstance::kAlone)
      std::fprintf(stderr, "zenno-shell: no session bus, so this client runs on its own: %s\n",
                   why.c_str());
  }
  std::string helper =
      options.helper.empty() ? DefaultWebExtensionDirectory(argv[0]) : options.helper;
  std::string url;
  if (!options.url.empty()) {
    url = PageURL(options.url);
  } else if (options.client) {
    // The mail window once it is set up, else the demo or the hello page.
    std::string installed = InstalledClientPageURL(orvellib::orvel_paths::getPluginDirectory());
    url = ClientStartPage(installed.empty() ? DefaultPageURL(argv[0]) : installed);
    // The mail window connects to the Core at once and installs none.
    if (!installed.empty() && url == installed) options.preload_core = true;
  } else {
    url = DefaultPageURL(argv[0]);
  }
  if (url.empty()) {
    std::fprintf(stderr, "zenno-shell: no page given and no default page installed\n");
    return kExitUsage;
  }

  FILE* trace = nullptr;
  if (!options.trace_path.empty()) {
    trace = std::fopen(options.trace_path.c_str(), "w");
    if (!trace) {
      std::fprintf(stderr, "zenno-shell: cannot write %s: %s\n", options.trace_path.c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
  }

  // Render processes (and WebKit's web processes) inherit the environment.
  if (options.preload_core) setenv("ZENNO_PRELOAD_CORE", "1", 1);
  // The page the window opens on is the client's start page: it gets the
  // native objects, and the window goes to no page that is not the client's.
  setenv("ZENNO_START_PAGE", url.c_str(), 1);
  // A render process that goes away must not take the shell with it.
  signal(SIGPIPE, SIG_IGN);
  CefMainArgs args(argc, argv);
  CefSettings settings;
  if (!CefInitialize(args, settings, nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "zenno-shell: cannot open the display %s\n",
                 display && *display ? display : std::getenv("WAYLAND_DISPLAY"));
    return kExitLoadFailed;
  }
  // The application's scheme handler factories, before the first load.
  RegisterCustomSchemeHandlerFactories();

  {
    std::lock_guard<std::mutex> lock(early_mutex);
    client = new ShellClient(options, url, trace);
    for (const std::string& link : options.mail_links) client->OpenMailLink(link);
    for (const std::string& link : early_links) client->OpenMailLink(link);
    early_links.clear();
  }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(helper);
  if (options.width)
    command_line->AppendSwitchWithValue(
        "window-size", std::to_string(options.width) + "x" + std::to_string(options.height));
  if (!options.screenshot_path.empty())
    command_line->AppendSwitchWithValue("screenshot", options.screenshot_path);
  int status;
  if (!client->Start(command_line)) {
    std::fprintf(stderr, "zenno-shell: cannot start the render process %s: %s\n", helper.c_str(),
                 std::strerror(errno));
    status = kExitUsage;
  } else {
    if (options.timeout_seconds > 0) {
      double ms = std::ceil(options.timeout_seconds * 1000.0);
      CefPostDelayedTask(TID_UI, new FinishTask(client, kExitTimeout),
                         ms > 1e12 ? static_cast<int64>(1e12) : static_cast<int64>(ms));
    }
    CefRunMessageLoop();
    if (client->exit_status() == kExitTimeout)
      std::fprintf(stderr, "zenno-shell: timed out after %g seconds\n", options.timeout_seconds);
    client->Close();
    status = client->exit_status();
  }
  // No link may be posted to a runtime that is going away.
  instance.Stop();
  CefShutdown();
  if (trace) std::fclose(trace);
  return status;
}
