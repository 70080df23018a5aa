#include "jsbridge/js_arguments.h"

#include "jsbridge/js_exception.h"
#include "jsbridge/utf.h"
#include "orvellib/tstring.h"

namespace {

[[noreturn]] void throwAt(const char* format, int position) {
  throw JSException(orvellib::formattstringA(format, position));
}

const char kExpectedInteger[] = "Type of argument %d is incorrect - expected an integer.";

// The conversions by reference: the argument readers call them for every
// integer, and a reference count changes atomically.
int toInt(const CefRefPtr<CefV8Value>& value, int position) {
  if (value->IsInt()) return value->GetIntValue();
  if (value->IsUInt()) {
    unsigned int number = value->GetUIntValue();
    if (number <= 2147483647u) return static_cast<int>(number);
    throwAt("Argument %d is out of range - should be a signed integer.", position);
  }
  throwAt(kExpectedInteger, position);
}

unsigned int toUInt(const CefRefPtr<CefV8Value>& value, int position) {
  if (value->IsUInt()) return value->GetUIntValue();
  if (value->IsInt()) {
    int number = value->GetIntValue();
    if (number >= 0) return static_cast<unsigned int>(number);
    throwAt("Argument %d is out of range - should be an unsigned integer.", position);
  }
  throwAt(kExpectedInteger, position);
}

}  // namespace

void JsArguments::throwCount() const {
  throw JSException(orvellib::formattstringA("Method does not take %d parameters.",
                                             static_cast<int>(arguments_.size())));
}

const CefRefPtr<CefV8Value>& JsArguments::required(int position) const {
  if (!given(position)) throwCount();
  return arguments_[position];
}

std::string JsArguments::string(int position) const {
  const CefRefPtr<CefV8Value>& value = required(position);
  if (!value->IsString())
    throwAt("Type of argument %d is incorrect - expected a string.", position);
  return utf16ToUtf8(value->GetStringValue());
}

CefRefPtr<CefV8Value> JsArguments::function(int position) const {
  const CefRefPtr<CefV8Value>& value = required(position);
  if (!value->IsFunction()) {
    throwAt("Type of argument %d is incorrect - excpected a function reference.", position);
  }
  return value;
}

bool JsArguments::boolean(int position) const {
  const CefRefPtr<CefV8Value>& value = required(position);
  if (!value->IsBool()) throwAt("Type of argument %d is incorrect - expected an bool.", position);
  return value->GetBoolValue();
}

int JsArguments::integer(int position) const { return toInt(required(position), position); }

unsigned int JsArguments::unsignedInteger(int position) const {
  return toUInt(required(position), position);
}

std::string JsArguments::optionalString(int position, const std::string& fallback) const {
  return given(position) ? string(position) : fallback;
}

void JsArguments::end(int declared) const {
  if (static_cast<int>(arguments_.size()) > declared) throwCount();
}
