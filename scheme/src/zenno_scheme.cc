/*
 * Adds "zenno" to the runtime's schemes with each flag off.
 */
#include "scheme/zenno_scheme.h"

void RegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {
  registrar->AddCustomScheme("zenno", false, false, false);
}
