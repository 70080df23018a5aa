/*
 * Drives one render process at a time, from its launch to the shell's exit status. Start launches
 * it, OnRenderProcessReady creates the browser and loads url_, and OnProcessMessageReceived then
 * routes what the page sends to a prepared reply, a dialog, the installer or the mail view. Finish
 * records the status and quits the loop; the caller releases the host with Close afterwards. The
 * members have no lock, which is why main.cc posts links and the timeout to TID_UI as tasks.
 */
#include "shell_client.h"

#include <cerrno>
#include <cstring>

#include "clientpages/client_pages.h"
#include "desktop_requests.h"
#include "file_dialogs.h"
#include "install_requests.h"
#include "json_values.h"
#include "load_errors.h"
#include "mail_view.h"
#include "protocol/messages.h"

namespace zenno_shell {

namespace {

// A copy that can be sent (messages parsed from the command line are sent
// more than once when a reply is reused).
CefRefPtr<CefProcessMessage> CopyMessage(CefRefPtr<CefProcessMessage> m) {
  CefRefPtr<CefProcessMessage> copy = CefProcessMessage::Create(m->GetName());
  CefRefPtr<CefListValue> from = m->GetArgumentList();
  CefRefPtr<CefListValue> to = copy->GetArgumentList();
  // Arguments are read by position, so an element of a type not listed here, such as a nested
  // list, becomes null rather than being skipped and shifting those behind it.
  for (int k = 0; k < static_cast<int>(from->GetSize()); ++k) {
    switch (from->GetType(k)) {
      case VTYPE_BOOL: to->SetBool(k, from->GetBool(k)); break;
      case VTYPE_INT: to->SetInt(k, from->GetInt(k)); break;
      case VTYPE_DOUBLE: to->SetDouble(k, from->GetDouble(k)); break;
      case VTYPE_STRING: to->SetString(k, from->GetString(k)); break;
      default: to->SetNull(k); break;
    }
  }
  return copy;
}

}  // namespace

// options_ is a reference, so the caller's options must outlive the client. start_page_ and url_
// begin equal, but only url_ changes when a render process is replaced.
ShellClient::ShellClient(const ShellOptions& options, const std::string& url, FILE* trace)
    : options_(options), start_page_(url), url_(url), trace_(trace) {}

void ShellClient::OpenMailLink(const std::string& url) {
  if (finished_) return;
  // host_ is set as soon as Start returns, before there is a browser, so both are tested. A
  // replacement clears both, and links arriving meanwhile queue up again.
  if (!host_ || !browser_id_) {
    pending_links_.push_back(url);
    return;
  }
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(kOpenComposerWindowRequest);
  m->GetArgumentList()->SetString(OpenComposerWindowRequestArgs::kURL, url);
  host_->SendProcessMessage(browser_id_, m);
}

bool ShellClient::Start(CefRefPtr<CefCommandLine> command_line) {
  // Kept so that ReplaceRenderProcess can launch the next process with the same switches.
  command_line_ = command_line;
  host_ = CefRenderProcessHost::Launch(command_line_, this);
  return host_.get() != nullptr;
}

void ShellClient::Close() {
  if (host_) host_->Close();
  host_ = nullptr;
}

void ShellClient::ReplaceRenderProcess(CefRefPtr<CefRenderProcessHost> host,
                                       const std::string& url) {
  // A second request from a process already being replaced is stale.
  if (finished_ || host != host_) return;
  // The install engine is detached while its host is still open; OnRenderProcessReady attaches it
  // again to the new one.
  DetachInstallEngine();
  Close();
  // An empty URL loads the previous page again. sent_ and replies_used_ are left alone, so the
  // --send messages are not repeated and the prepared replies go on from where they were.
  if (!url.empty()) url_ = url;
  browser_id_ = 0;
  if (!Start(command_line_)) {
    std::fprintf(stderr, "zenno-shell: cannot start a new render process %s: %s\n",
                 command_line_->GetProgram().ToString().c_str(), std::strerror(errno));
    Finish(kExitRenderProcessGone);
  }
}

void ShellClient::Finish(int status) {
  // A timeout that fires after the page's shutdown request changes nothing: the status stays 0.
  if (finished_) return;
  finished_ = true;
  exit_status_ = status;
  DetachInstallEngine();
  // The host stays until Close(): Finish may run inside one of its callbacks.
  CefQuitMessageLoop();
}

void ShellClient::OnRenderProcessReady(CefRefPtr<CefRenderProcessHost> host) {
  browser_id_ = host->CreateBrowser();
  if (!browser_id_ || !host->LoadURL(browser_id_, url_)) {
    std::fprintf(stderr, "zenno-shell: the render process closed the channel\n");
    Finish(kExitRenderProcessGone);
    return;
  }
  AttachInstallEngine(host, browser_id_);
  // Set before the queue is emptied, because OpenMailLink would put the links straight back while
  // host_ is null.
  host_ = host;
  // The render process keeps the links until the page listens for them.
  std::vector<std::string> links;
  // The loop runs over a local copy, since OpenMailLink may append to pending_links_ and that
  // would invalidate the iteration.
  links.swap(pending_links_);
  for (const std::string& link : links) OpenMailLink(link);
}

bool ShellClient::OnProcessMessageReceived(CefRefPtr<CefRenderProcessHost> host, int,
                                           CefRefPtr<CefProcessMessage> message) {
  std::string name = message->GetName().ToString();
  if (trace_) {
    std::string line = "{\"name\":" + JsonString(name) +
                       ",\"args\":" + JsonArray(message->GetArgumentList()) + "}\n";
    std::fputs(line.c_str(), trace_);
    // Flushed after each message so that the trace is complete up to this point even if the shell
    // dies.
    std::fflush(trace_);
  }
  // The order decides who answers: a reply from the command line comes before a real dialog, so
  // scripted runs show none for that request.
  auto replies = options_.replies.find(name);
  if (replies != options_.replies.end() && !replies->second.empty()) {
    size_t& used = replies_used_[name];
    // The last reply is used again once the list runs out: with two replies, four requests get
    // indexes 0, 1, 1, 1. The list is not empty here, so size() - 1 cannot wrap.
    size_t index = used < replies->second.size() ? used : replies->second.size() - 1;
    ++used;
    host->SendProcessMessage(browser_id_, CopyMessage(replies->second[index]));
  } else if (IsDialogRequest(message)) {
    AnswerWithDialog(host, message);
  } else if (IsInstallRequest(message)) {
    PerformInstallRequest(message);
  } else {
    PerformMailViewRequest(host, browser_id_, message);
  }
  // Called whichever branch was taken above, so a prepared reply does not keep the message from
  // it.
  PerformDesktopRequest(message, options_);
  if (name == kShutdownRequest) Finish(kExitShutdown);
  if (name == kReplaceRenderProcessRequest) {
    ReplaceRenderProcess(
        host, message->GetArgumentList()->GetString(ReplaceRenderProcessRequestArgs::kURL));
  }
  return true;
}

void ShellClient::AnswerWithDialog(CefRefPtr<CefRenderProcessHost> host,
                                   CefRefPtr<CefProcessMessage> request) {
  // The reply may come after this method has returned. The callback therefore holds references to
  // the client and the host, and the number of the browser that asked, since browser_id_ may have
  // changed by then.
  int browser_id = browser_id_;
  CefRefPtr<ShellClient> self(this);
  bool shown =
      ShowFileDialog(request, [self, host, browser_id](CefRefPtr<CefProcessMessage> reply) {
        if (!self->finished_) host->SendProcessMessage(browser_id, reply);
      });
  if (!shown)
    std::fprintf(stderr,
                 "zenno-shell: %s left unanswered: no reply on the command line and no "
                 "display for a dialog\n",
                 request->GetName().ToString().c_str());
}

void ShellClient::OnConsoleMessage(CefRefPtr<CefRenderProcessHost>, int, bool is_error,
                                   const CefString& message, const CefString& source, int line) {
  std::string text = message.ToString();
  if (!is_error) {
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
    return;
  }
  std::string where = source.ToString();
  if (!where.empty()) text += " (" + where + ":" + std::to_string(line) + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void ShellClient::OnLoadEnd(CefRefPtr<CefRenderProcessHost> host, int browser_id, int64,
                            bool is_main, const CefString&) {
  // sent_ limits the command line's messages to the first main frame load; a frame inside the page
  // or a later navigation does not send them again.
  if (!is_main || browser_id != browser_id_ || sent_) return;
  sent_ = true;
  for (const CefRefPtr<CefProcessMessage>& m : options_.sends)
    host->SendProcessMessage(browser_id_, CopyMessage(m));
}

void ShellClient::OnLoadError(CefRefPtr<CefRenderProcessHost>, int browser_id, int64, bool is_main,
                              const CefString& url, cef_errorcode_t error) {
  // A frame that fails inside the page does not end the run; only the main frame does.
  if (!is_main || browser_id != browser_id_) return;
  std::fprintf(stderr, "%s\n", LoadFailureMessage(url.ToString(), error).c_str());
  Finish(kExitLoadFailed);
}

void ShellClient::OnDocumentEvent(CefRefPtr<CefRenderProcessHost> host, int browser_id,
                                  const CefString& event, const CefString& detail) {
  if (finished_ || browser_id != browser_id_) return;
  host->SendProcessMessage(browser_id_, MailViewEvent(event.ToString(), detail.ToString()));
}

void ShellClient::OnDocumentLinkClicked(CefRefPtr<CefRenderProcessHost>, int,
                                        const CefString& url) {
  if (!finished_) OpenMailViewLink(url.ToString());
}

bool ShellClient::OnMainFrameNavigation(CefRefPtr<CefRenderProcessHost>, int,
                                        const CefString& url) {
  // Judged against start_page_ rather than url_, so a replacement that loads another page does not
  // change which pages count as the client's.
  if (isClientPage(url.ToString(), start_page_)) return true;
  std::fprintf(stderr, "zenno-shell: the window stays on the client's pages\n");
  return false;
}

void ShellClient::OnRenderProcessTerminated(CefRefPtr<CefRenderProcessHost>,
                                            cef_termination_status_t status, int exit_code) {
  switch (status) {
    case TS_PROTOCOL_ERROR:
      std::fprintf(stderr, "zenno-shell: the render process broke the protocol and was stopped\n");
      break;
    case TS_PROCESS_CRASHED:
    case TS_PROCESS_WAS_KILLED:
      // WebKit does not say which signal ended its web process (0).
      if (exit_code)
        std::fprintf(stderr, "zenno-shell: the render process died of signal %d\n", exit_code);
      else
        std::fprintf(stderr, "zenno-shell: the render process died\n");
      break;
    default:
      std::fprintf(stderr, "zenno-shell: the render process exited with status %d\n", exit_code);
      break;
  }
  // Reached for an exit with status 0 too. If the run has already finished, Finish keeps the
  // earlier status.
  Finish(kExitRenderProcessGone);
}

}  // namespace zenno_shell
