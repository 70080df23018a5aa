// The browser process's side of the runtime: start-up of its threads, and the
// render processes it starts, with their browsers, page loads and messages.
//
// Page and script loads that a render process asks for are served here on
// TID_IO: through the scheme handler factory registered for the URL's scheme
// (CefRegisterSchemeHandlerFactory), from disk for file: and with libcurl for
// http(s):. Register factories before the first load.
//
// A drop never navigates a window: an engine whose windows take drops refuses
// every navigation that a drop causes (the page still gets the drop's events).
//
// Rules every engine port keeps: a file: URL is loaded only for a file:
// document (or a top-level load the browser process asks for); a script,
// frame, navigation or redirect of any other page to one fails with
// ERR_ACCESS_DENIED. A document or script larger than the render process's
// limit (--max-document-size=BYTES, 32 MiB by default) fails with
// ERR_FILE_TOO_BIG and the page goes on. Sending to a render process never
// blocks the calling thread, even when the process has stopped reading.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_HOST_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_HOST_H_

#include "runtime/cef_app.h"
#include "runtime/cef_base.h"
#include "runtime/cef_command_line.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_settings.h"
#include "runtime/cef_string.h"
#include "runtime/cef_types.h"
#include "runtime/cef_urlrequest.h"

// Makes the calling thread TID_UI and starts TID_IO and TID_FILE; then calls
// the application's browser-process handler's OnContextInitialized. False when
// the runtime is already initialised in this process. `settings` and
// windows_sandbox_info are not used.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void* windows_sandbox_info);
// Runs TID_UI's tasks until CefQuitMessageLoop.
void CefRunMessageLoop();
// Ends CefRunMessageLoop; callable from any thread.
void CefQuitMessageLoop();
// Stops TID_FILE and TID_IO (in that order) and releases TID_UI. Close every
// render process host first.
void CefShutdown();

// How a render process ended.
enum cef_termination_status_t {
  // It exited with status 0 after the channel closed.
  TS_NORMAL_TERMINATION = 0,
  // It exited with another status.
  TS_ABNORMAL_TERMINATION,
  // SIGKILL or SIGTERM ended it.
  TS_PROCESS_WAS_KILLED,
  // Another signal ended it (a crash).
  TS_PROCESS_CRASHED,
  // It sent a malformed frame; the channel was closed and it was killed.
  TS_PROTOCOL_ERROR,
};

class CefRenderProcessHost;

// Every callback runs on the thread that launched the host.
class CefRenderProcessHostClient : public virtual CefBase {
 public:
  // The render process has started and runs its loop.
  virtual void OnRenderProcessReady(CefRefPtr<CefRenderProcessHost> /*host*/) {}
  // A message from the render process (read only). Returns whether it was handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefRenderProcessHost> /*host*/,
                                        int /*browser_id*/,
                                        CefRefPtr<CefProcessMessage> /*message*/) {
    return false;
  }
  // console.log (is_error false), console.error and uncaught exceptions.
  virtual void OnConsoleMessage(CefRefPtr<CefRenderProcessHost> /*host*/, int /*browser_id*/,
                                bool /*is_error*/, const CefString& /*message*/,
                                const CefString& /*source*/, int /*line*/) {}
  // A frame's document, its scripts and its child frames have loaded.
  virtual void OnLoadEnd(CefRefPtr<CefRenderProcessHost> /*host*/, int /*browser_id*/,
                         int64 /*frame_id*/, bool /*is_main*/, const CefString& /*url*/) {}
  // A frame's document could not be loaded (or its first load was cancelled:
  // ERR_ABORTED). An HTTP status of 400 or above is ERR_HTTP_RESPONSE_CODE_FAILURE.
  virtual void OnLoadError(CefRefPtr<CefRenderProcessHost> /*host*/, int /*browser_id*/,
                           int64 /*frame_id*/, bool /*is_main*/, const CefString& /*url*/,
                           cef_errorcode_t /*error*/) {}
  // A browser's main frame, after its first load, is about to show a document
  // of `url` (through a link, a reload, a script, a redirect). Returning false
  // keeps the present document: the load ends before it replaces the page (a
  // document that cannot be stopped so gives way to the browser's first page).
  virtual bool OnMainFrameNavigation(CefRefPtr<CefRenderProcessHost> /*host*/, int /*browser_id*/,
                                     const CefString& /*url*/) {
    return true;
  }
  virtual void OnBrowserDestroyed(CefRefPtr<CefRenderProcessHost> /*host*/, int /*browser_id*/) {}
  // The render process is gone without Close having been called. exit_code is
  // its exit status, or the signal number for the killed and crashed cases.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefRenderProcessHost> /*host*/,
                                         cef_termination_status_t /*status*/, int /*exit_code*/) {}
  // The browser's document view (see ShowDocument): `event` is "painted",
  // "scrolled" (`detail` "end" or "moved"), "gone" (`detail` "memory" or
  // "crashed") or "printed" (`detail` "ok" or the error).
  virtual void OnDocumentEvent(CefRefPtr<CefRenderProcessHost> /*host*/, int /*browser_id*/,
                               const CefString& /*event*/, const CefString& /*detail*/) {}
  // A person clicked a link of the document view to `url`, exactly as the
  // document has it. Nothing else in that view navigates.
  virtual void OnDocumentLinkClicked(CefRefPtr<CefRenderProcessHost> /*host*/,
                                     int /*browser_id*/, const CefString& /*url*/) {}
};

// One render process and the channel to it. Call every method on the thread
// that launched it.
class CefRenderProcessHost : public virtual CefBase {
 public:
  // Starts `command_line`'s program with its switches and arguments plus
  // "--type=renderer" and "--ipc-fd=N" (the render end of a socket pair).
  // Must be called on a named thread (normally TID_UI) after CefInitialize.
  // Returns null when no process could be started (the program is missing or
  // cannot be executed).
  static CefRefPtr<CefRenderProcessHost> Launch(CefRefPtr<CefCommandLine> command_line,
                                                CefRefPtr<CefRenderProcessHostClient> client);

  // A new browser with one main frame and no document; returns its
  // identifier, or 0 when the channel is gone.
  virtual int CreateBrowser() = 0;
  // Loads `url` in the browser's main frame (through OnBeforeNavigation).
  virtual bool LoadURL(int browser_id, const CefString& url) = 0;
  // Sends a browser-to-render message; its arguments must be null, bool, int,
  // double or string values. Returns at once; false when the channel is gone
  // or the message is over the frame limit (16 MiB). A render process that
  // leaves 128 MiB unread is taken as hung: its channel is shut down and its
  // end reported.
  virtual bool SendProcessMessage(int browser_id, CefRefPtr<CefProcessMessage> message) = 0;
  virtual bool DestroyBrowser(int browser_id) = 0;
  // Closes the channel and waits for the process to end (killing it after two
  // seconds). No callback follows. Returns the process's exit status, or -1
  // when it ended by a signal.
  virtual int Close() = 0;
  virtual int GetProcessId() = 0;
  // Whether the channel is still open.
  virtual bool IsConnected() = 0;

  // A browser's document view: a second view over a rectangle of its window,
  // drawn by a web process of its own that loads no extension and runs no
  // script, with a memory limit; the browser's keys pressed there go to the
  // browser's own view. Shows `html` (a whole document, opaque origin) in it,
  // made anew when `memory_limit_mib` differs from its present limit or its
  // process has ended. False when the browser is gone.
  virtual bool ShowDocument(int /*browser_id*/, const CefString& /*html*/,
                            int /*memory_limit_mib*/) {
    return false;
  }
  // Places the document view at the browser view's rectangle (its pixels), or
  // hides it.
  virtual bool PlaceDocument(int /*browser_id*/, int /*x*/, int /*y*/, int /*width*/,
                             int /*height*/, bool /*visible*/) {
    return false;
  }
  // "scroll" ("1" or "-1"), "zoom" (factor), "find" (text), "print" (a PDF
  // path, or "" for the dialog), "clear".
  virtual bool DocumentAction(int /*browser_id*/, const CefString& /*action*/,
                              const CefString& /*argument*/) {
    return false;
  }
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_HOST_H_
