// What the render side hands back to whoever drives it (a render process over
// IPC, a web process extension, or the test kit in process), whatever engine
// runs the pages.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_CLIENT_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_CLIENT_H_

#include <string>

#include "runtime/cef_process_message.h"
#include "runtime/cef_types.h"

namespace runtime::webkit {

// Every call comes on the renderer thread. The defaults drop everything.
class RenderHostClient {
 public:
  enum ConsoleLevel { CONSOLE_LOG, CONSOLE_ERROR };

  virtual ~RenderHostClient() {}

  // A message that page code sent with SendProcessMessage. Returns whether it
  // was handed on.
  virtual bool OnSendProcessMessage(int browser_id, CefProcessId target,
                                    CefRefPtr<CefProcessMessage> message) {
    (void)browser_id;
    (void)target;
    (void)message;
    return false;
  }

  // A console line: console.log (CONSOLE_LOG), console.error or an uncaught
  // exception (CONSOLE_ERROR). For an exception, `message` is its text
  // ("Uncaught Error: boom") and `source`/`line` its position; otherwise they
  // give the calling script's position when known.
  virtual void OnConsoleMessage(int browser_id, ConsoleLevel level, const std::string& message,
                                const std::string& source, int line) {
    (void)browser_id;
    (void)level;
    (void)message;
    (void)source;
    (void)line;
  }

  // CefFrame::LoadURL, and CefBrowser::Reload (`url` empty). Navigation belongs
  // to whoever loads documents.
  virtual void OnLoadURL(int browser_id, int64 frame_id, const std::string& url) {
    (void)browser_id;
    (void)frame_id;
    (void)url;
  }
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_CLIENT_H_
