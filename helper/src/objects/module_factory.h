// The native modules that `_zenno.createModule` hands out, by lower-case name.
#pragma once

#include <string>

#include "runtime/cef_v8.h"

// A new module object for `name` ("core", "desktop"); null for a name the
// helper has no module for.
CefRefPtr<CefV8Value> createNamedModule(const std::string& name);
