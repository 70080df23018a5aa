#include "scheme/zenno_scheme.h"

#include "scheme/zenno_scheme_handler.h"

void RegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {
  registrar->AddCustomScheme("zenno", false, false, false);
}

void RegisterCustomSchemeHandlerFactories() {
  CefRegisterSchemeHandlerFactory("zenno", "", new ZennoSchemeHandlerFactory());
}
