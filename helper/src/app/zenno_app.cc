#include "app/zenno_app.h"

#include "app/appfuncs.h"
#include "cef_request.h"
#include "jsbridge/utf.h"
#include "links/urlhandling.h"
#include "messaging/router.h"
#include "objects/zenno_cef_functions_object.h"
#include "objects/zenno_object.h"
#include "orvellib/textutil.h"
#include "scheme/zenno_scheme.h"

void ZennoApp::OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {
  RegisterCustomSchemes(registrar);
}

void ZennoApp::OnBrowserCreated(CefRefPtr<CefBrowser>) { AppStartLogging(PID_RENDERER); }

void ZennoApp::OnBrowserDestroyed(CefRefPtr<CefBrowser>) { AppStopLogging(); }

bool ZennoApp::OnBeforeNavigation(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                  CefRefPtr<CefRequest> request, NavigationType, bool) {
  // The URL alone decides, for every kind of navigation and for redirects.
  std::string url = request.get() ? utf16ToUtf8(request->GetURL()) : std::string();
  if (!url_is_external(url)) return false;
  open_in_browser(url);
  return true;
}

namespace {

// The client's own documents: served from the plug-in directory or from disk.
bool isOwnDocument(const std::string& url) {
  return orvellib::textutil::startsWith(url, "zenno:", true) ||
         orvellib::textutil::startsWith(url, "file:", true);
}

}  // namespace

void ZennoApp::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  if (!global.get()) return;
  // A frame inside a page holds something else than the client's own
  // document (a mail shown in a frame, a web page): it gets no native objects.
  if (frame.get() && !frame->IsMain() && !isOwnDocument(utf16ToUtf8(frame->GetURL()))) return;
  CefRefPtr<CefV8Value> root = JSObjectImpl<ZennoObject>::CreateObject();
  CefRefPtr<CefV8Value> functions = JSObjectImpl<ZennoCefFunctionsObject>::CreateObject();
  global->SetValue("_zenno", root, V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("zenno_cef", functions, V8_PROPERTY_ATTRIBUTE_NONE);
}

void ZennoApp::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                 CefRefPtr<CefV8Context>) {
  // The objects go with their context.
}

bool ZennoApp::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                        CefRefPtr<CefProcessMessage> message) {
  return routeProcessMessage(message);
}
