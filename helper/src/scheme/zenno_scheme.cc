#include "scheme/zenno_scheme.h"

void RegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar>) {}
