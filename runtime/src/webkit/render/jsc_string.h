// Strings between CefString (UTF-16) and JavaScriptCore.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_STRING_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_STRING_H_

#include <JavaScriptCore/JavaScript.h>

#include <string>

#include "runtime/cef_string.h"

namespace runtime::webkit {

// An owned JSStringRef.
class JsString {
 public:
  explicit JsString(const CefString& text);
  explicit JsString(const char* utf8) : ref_(JSStringCreateWithUTF8CString(utf8)) {}
  ~JsString() { JSStringRelease(ref_); }
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;
  JSStringRef get() const { return ref_; }

 private:
  JSStringRef ref_;
};

std::u16string ToU16(JSStringRef text);
// The value converted as String(value); empty when the conversion throws.
std::u16string ValueToU16(JSContextRef ctx, JSValueRef value);
std::string ValueToUTF8(JSContextRef ctx, JSValueRef value);
JSValueRef MakeString(JSContextRef ctx, const CefString& text);
// A property of an object, or null when absent, not an object or throwing.
JSValueRef GetProperty(JSContextRef ctx, JSValueRef object, const char* name);

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_STRING_H_
