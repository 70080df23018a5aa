// Custom URL schemes: registration of the scheme in a process, and handler
// factories that serve its requests in the process that loads resources.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_SCHEME_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_SCHEME_H_

#include "runtime/cef_base.h"
#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"
#include "runtime/cef_request.h"
#include "runtime/cef_resource_handler.h"
#include "runtime/cef_string.h"

// Handed to CefApp::OnRegisterCustomSchemes during start-up.
class CefSchemeRegistrar : public virtual CefBase {
 public:
  // A non-standard scheme gets its URLs as written, without host and path
  // normalisation. Returns false for an empty or already registered name.
  virtual bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                               bool is_display_isolated) = 0;
};

class CefSchemeHandlerFactory : public virtual CefBase {
 public:
  // Called on TID_IO for each request of the scheme. browser and frame are null
  // when the request does not come from a page. Null refuses the request.
  virtual CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame,
                                               const CefString& scheme_name,
                                               CefRefPtr<CefRequest> request) = 0;
};

// Registers `factory` for URLs of `scheme_name` (lower-cased). An empty
// domain_name matches every URL of the scheme; otherwise only URLs whose host is
// domain_name. A null factory removes the registration. Returns false for an
// empty scheme name.
bool CefRegisterSchemeHandlerFactory(const CefString& scheme_name, const CefString& domain_name,
                                     CefRefPtr<CefSchemeHandlerFactory> factory);

// Removes every registered factory.
bool CefClearSchemeHandlerFactories();

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_SCHEME_H_
