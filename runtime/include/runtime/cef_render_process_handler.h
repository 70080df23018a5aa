// Callbacks of a render process. All run on the renderer thread.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RENDER_PROCESS_HANDLER_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RENDER_PROCESS_HANDLER_H_

#include "runtime/cef_base.h"
#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_types.h"
#include "runtime/cef_v8.h"

class CefListValue;
class CefRequest;
class CefDOMNode;

// Load-state callbacks of a render process; this runtime reports none.
class CefLoadHandler : public virtual CefBase {};

// Every callback has a default that does nothing (or returns false or null).
class CefRenderProcessHandler : public virtual CefBase {
 public:
  typedef cef_navigation_type_t NavigationType;

  // Once, when the renderer thread is ready; `extra_info` comes from the
  // browser process (may be empty).
  virtual void OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info) { (void)extra_info; }
  // Once, after the JavaScript engine has started and before the first context.
  virtual void OnWebKitInitialized() {}
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) { (void)browser; }
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) { (void)browser; }
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  // Before a frame navigates; returning true cancels the navigation.
  virtual bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefRequest> request, NavigationType navigation_type,
                                  bool is_redirect) {
    (void)browser;
    (void)frame;
    (void)request;
    (void)navigation_type;
    (void)is_redirect;
    return false;
  }
  // A frame's new context, before any of the document's scripts run.
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
    (void)browser;
    (void)frame;
    (void)context;
  }
  // A context about to become invalid (its document goes away).
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) {
    (void)browser;
    (void)frame;
    (void)context;
  }
  // An exception no script caught, with the stack trace unavailable here.
  virtual void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context,
                                   CefRefPtr<CefV8Exception> exception) {
    (void)browser;
    (void)frame;
    (void)context;
    (void)exception;
  }
  // Never called: there is no DOM focus in this runtime.
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefDOMNode> node) {
    (void)browser;
    (void)frame;
    (void)node;
  }
  // A message from another process; returns whether it was handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) {
    (void)browser;
    (void)source_process;
    (void)message;
    return false;
  }
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RENDER_PROCESS_HANDLER_H_
