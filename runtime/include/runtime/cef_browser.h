// A browser as the render process sees it: an identifier and a tree of frames.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_H_

#include <vector>

#include "runtime/cef_base.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_string.h"
#include "runtime/cef_types.h"

class CefFrame;

// Used on the renderer thread.
class CefBrowser : public virtual CefBase {
 public:
  // The identifier the browser process gave this browser.
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  // Whether the main frame has a document (a context).
  virtual bool HasDocument() = 0;
  // Reloads the main frame's document.
  virtual void Reload() = 0;

  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  // The main frame: this runtime tracks no focus.
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFrame(int64 identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<int64>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;

  // Sends `message` to `target_process` (PID_BROWSER from a render process).
  // Returns whether it was handed to the channel: false, and nothing sent,
  // for a message over the channel's frame limit (16 MiB) or a channel that
  // is gone. The message must not be changed afterwards.
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_H_
