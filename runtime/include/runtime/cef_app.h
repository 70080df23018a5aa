// The application object a process hands to the runtime.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_APP_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_APP_H_

#include "runtime/cef_base.h"
#include "runtime/cef_browser_process_handler.h"
#include "runtime/cef_render_process_handler.h"
#include "runtime/cef_string.h"

class CefCommandLine;
class CefSchemeRegistrar;

// Localized strings and resources for the runtime; this runtime asks for none.
class CefResourceBundleHandler : public virtual CefBase {};

// The arguments of main().
class CefMainArgs {
 public:
  CefMainArgs() : argc(0), argv(nullptr) {}
  CefMainArgs(int argc_arg, char** argv_arg) : argc(argc_arg), argv(argv_arg) {}

  int argc;
  char** argv;
};

// Callbacks of the process as a whole. Each has a default that does nothing or
// returns null.
class CefApp : public virtual CefBase {
 public:
  // Before the command line is used to start the runtime; `process_type` is
  // empty in the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& process_type,
                                             CefRefPtr<CefCommandLine> command_line) {
    (void)process_type;
    (void)command_line;
  }
  // Registers the process's custom schemes, in every process.
  virtual void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) { (void)registrar; }
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// CefExecuteProcess, which CEF declares beside CefApp.
#include "runtime/cef_process.h"

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_APP_H_
