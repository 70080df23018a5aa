// The helper's application object: its own render-process handler. The
// client's own pages (clientpages/client_pages.h) get `_zenno` and `zenno_cef`,
// every navigation passes the link rule (only a click on a link opens the
// desktop's browser),
// the process log lives while a browser exists, and messages from the browser
// process are routed. The runtime calls it on the renderer thread.
#pragma once

#include "runtime/cef_app.h"
#include "runtime/cef_render_process_handler.h"

class ZennoApp : public CefApp, public CefRenderProcessHandler {
 public:
  ZennoApp() {}

  // CefApp
  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override;
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  // CefRenderProcessHandler
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefRequest> request, NavigationType navigation_type,
                          bool is_redirect) override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  IMPLEMENT_REFCOUNTING(ZennoApp);
};
