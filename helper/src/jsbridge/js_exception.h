// The one exception type with which a native method reports failure to the
// page: its text becomes the message of the JavaScript exception.
#pragma once

#include <string>

#include "runtime/cef_string.h"

class JSException : public CefString {
 public:
  explicit JSException(const std::string& message) : CefString(message) {}
  explicit JSException(const char* message) : CefString(message) {}
};
