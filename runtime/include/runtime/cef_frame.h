// A frame of a browser: a document with its URL and JavaScript context.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_FRAME_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_FRAME_H_

#include "runtime/cef_base.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_string.h"
#include "runtime/cef_types.h"

class CefBrowser;
class CefV8Context;

// Used on the renderer thread. A frame stays a valid object while referenced;
// IsValid turns false when the frame is removed from its browser.
class CefFrame : public virtual CefBase {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  // The main frame: this runtime tracks no focus.
  virtual bool IsFocused() = 0;
  virtual CefString GetName() = 0;
  // The identifier the browser process gave this frame.
  virtual int64 GetIdentifier() = 0;
  // The parent frame; empty for the main frame.
  virtual CefRefPtr<CefFrame> GetParent() = 0;
  // The URL of the frame's current document.
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // The context of the current document; empty when the frame has none.
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;

  // Asks the browser to navigate this frame to `url`.
  virtual void LoadURL(const CefString& url) = 0;
  // Runs `code` in the frame's context; `script_url` and `start_line` place
  // error positions. An uncaught exception is reported on the console.
  virtual void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                 int start_line) = 0;

  // As CefBrowser::SendProcessMessage on the frame's browser.
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_FRAME_H_
