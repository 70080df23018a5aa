// Callbacks of the browser process.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_PROCESS_HANDLER_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_PROCESS_HANDLER_H_

#include "runtime/cef_base.h"
#include "runtime/cef_command_line.h"

class CefListValue;

class CefBrowserProcessHandler : public virtual CefBase {
 public:
  // The runtime's threads are running.
  virtual void OnContextInitialized() {}
  // Before a render process starts: switches may be added to its command line.
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> /*command_line*/) {}
  // Values given here reach the render process's OnRenderThreadCreated.
  virtual void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> /*extra_info*/) {}
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BROWSER_PROCESS_HANDLER_H_
