// The client's own resource scheme, "zenno:", which serves files from the
// plug-in directory.
#pragma once

#include "runtime/cef_scheme.h"

// Registers the scheme with the runtime while it starts: a non-standard scheme,
// so its URLs arrive as written.
void RegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar);

// Registers the handler factory for every "zenno:" URL. The process that loads
// resources calls it once, before its first "zenno:" load; that program links
// a browser runtime.
void RegisterCustomSchemeHandlerFactories();
