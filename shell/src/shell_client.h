// What zenno-shell does with its render process: one browser, its page,
// console output, the trace, the messages of the command line, and the exit
// status. A render process that asks to be replaced (it cannot run the Core
// now installed) is closed and a new one loads the page it names.
#ifndef ZENNO_SHELL_SRC_SHELL_CLIENT_H_
#define ZENNO_SHELL_SRC_SHELL_CLIENT_H_

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/cef_browser_host.h"
#include "shell_options.h"

namespace zenno_shell {

enum ExitStatus {
  kExitShutdown = 0,
  kExitUsage = 1,
  kExitLoadFailed = 2,
  kExitTimeout = 3,
  kExitRenderProcessGone = 4,
};

class ShellClient : public CefRenderProcessHostClient {
 public:
  // `trace` may be null; it is not closed here.
  ShellClient(const ShellOptions& options, const std::string& url, FILE* trace);

  // Hands a mailto: URL to the page's mail link listeners, at once when the
  // browser exists, else right after it is created.
  void OpenMailLink(const std::string& url);
  // Starts the render process from `command_line`; false when it cannot be
  // started (errno tells why).
  bool Start(CefRefPtr<CefCommandLine> command_line);
  // Closes the current render process, if any.
  void Close();

  // Ends the run with `status` (the first call wins) and quits the loop.
  void Finish(int status);
  int exit_status() const { return exit_status_; }

  void OnRenderProcessReady(CefRefPtr<CefRenderProcessHost> host) override;
  bool OnProcessMessageReceived(CefRefPtr<CefRenderProcessHost> host, int browser_id,
                                CefRefPtr<CefProcessMessage> message) override;
  void OnConsoleMessage(CefRefPtr<CefRenderProcessHost> host, int browser_id, bool is_error,
                        const CefString& message, const CefString& source, int line) override;
  void OnLoadEnd(CefRefPtr<CefRenderProcessHost> host, int browser_id, int64 frame_id, bool is_main,
                 const CefString& url) override;
  void OnLoadError(CefRefPtr<CefRenderProcessHost> host, int browser_id, int64 frame_id,
                   bool is_main, const CefString& url, cef_errorcode_t error) override;
  void OnRenderProcessTerminated(CefRefPtr<CefRenderProcessHost> host,
                                 cef_termination_status_t status, int exit_code) override;
  // The mail's own view: its events go to the page, its links to the desktop.
  void OnDocumentEvent(CefRefPtr<CefRenderProcessHost> host, int browser_id,
                       const CefString& event, const CefString& detail) override;
  void OnDocumentLinkClicked(CefRefPtr<CefRenderProcessHost> host, int browser_id,
                             const CefString& url) override;
  // The window's main frame goes only to the client's own pages (those of
  // clientpages/client_pages.h for the page it opened on).
  bool OnMainFrameNavigation(CefRefPtr<CefRenderProcessHost> host, int browser_id,
                             const CefString& url) override;

 private:
  // Closes `host`, the current render process, and starts a new one that
  // loads `url`.
  void ReplaceRenderProcess(CefRefPtr<CefRenderProcessHost> host, const std::string& url);
  // Shows a file chooser for a dialog request that the command line does not
  // answer; the reply goes back when the user is done.
  void AnswerWithDialog(CefRefPtr<CefRenderProcessHost> host, CefRefPtr<CefProcessMessage> request);

  const ShellOptions& options_;
  const std::string start_page_;
  std::string url_;
  CefRefPtr<CefCommandLine> command_line_;
  CefRefPtr<CefRenderProcessHost> host_;
  FILE* trace_;
  int browser_id_ = 0;
  bool sent_ = false;
  bool finished_ = false;
  int exit_status_ = kExitShutdown;
  std::map<std::string, size_t> replies_used_;
  std::vector<std::string> pending_links_;
  IMPLEMENT_REFCOUNTING(ShellClient);
};

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_SHELL_CLIENT_H_
