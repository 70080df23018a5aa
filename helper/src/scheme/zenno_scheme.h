// The client's own resource scheme, "zenno:".
#pragma once

#include "cef_scheme.h"

// Registers the scheme with the runtime while it starts. Does nothing until
// the scheme's handler is part of the helper.
void RegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar);
