#include "app/zenno_app.h"

#include "app/appfuncs.h"
#include "clientpages/client_pages.h"
#include "corehost/core_object.h"
#include "corehost/core_preload.h"
#include "jsbridge/utf.h"
#include "links/urlhandling.h"
#include "messaging/router.h"
#include "objects/zenno_cef_functions_object.h"
#include "objects/zenno_object.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "runtime/cef_request.h"
#include "scheme/zenno_scheme.h"

void ZennoApp::OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {
  RegisterCustomSchemes(registrar);
}

void ZennoApp::OnBrowserCreated(CefRefPtr<CefBrowser>) {
  AppStartLogging(PID_RENDERER);
  // Asked for by the client: the interpreter gets ready while the page loads.
  if (coreWantedAtOnce()) preloadCoreInBackground();
}

void ZennoApp::OnBrowserDestroyed(CefRefPtr<CefBrowser>) { AppStopLogging(); }

bool ZennoApp::OnBeforeNavigation(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                  CefRefPtr<CefRequest> request, NavigationType navigation_type,
                                  bool) {
  // The URL alone decides what stays inside, for every kind of navigation and
  // for redirects.
  std::string url = request.get() ? utf16ToUtf8(request->GetURL()) : std::string();
  if (!url_is_external(url)) return false;
  // Only a person's click on a link reaches the desktop's browser: a page (or
  // a mail's frame) that navigates by itself starts nothing outside.
  if (navigation_type != NAVIGATION_LINK_CLICKED) {
    ORVELLIB_LOG(orvellib::dlog)
    ("Not opened without a click: %s", orvellib::escapeForLog(url).c_str());
    return true;
  }
  open_in_browser(url);
  return true;
}

void ZennoApp::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
  // The objects reach the keyring and the Core: only the client's own pages
  // get them, judged frame by frame, so a foreign iframe gets none either, nor
  // a page that replaced the start page.
  const std::string url = frame.get() ? utf16ToUtf8(frame->GetURL()) : std::string();
  if (!isClientPage(url, AppGetStartPage())) {
    ORVELLIB_LOG(orvellib::dlog)
    ("No native objects for a page that is not the client's: %s",
     orvellib::escapeForLog(url).c_str());
    return;
  }
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  if (!global.get()) return;
  CefRefPtr<CefV8Value> root = JSObjectImpl<ZennoObject>::CreateObject();
  CefRefPtr<CefV8Value> functions = JSObjectImpl<ZennoCefFunctionsObject>::CreateObject();
  global->SetValue("_zenno", root, V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("zenno_cef", functions, V8_PROPERTY_ATTRIBUTE_NONE);
}

void ZennoApp::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                 CefRefPtr<CefV8Context> context) {
  // The objects go with their context; a Core connection would hold it alive.
  CoreObject::releaseConnectionsIn(context);
}

bool ZennoApp::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                        CefRefPtr<CefProcessMessage> message) {
  return routeProcessMessage(message);
}
