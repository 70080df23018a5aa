/*
 * Copies text between UTF-16 strings and JavaScriptCore's, and reads values and properties without
 * passing exceptions on: the caller sees an empty string or null instead.
 */
#include "webkit/render/jsc_string.h"

namespace runtime::webkit {

JsString::JsString(const CefString& text)
    : ref_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.c_str()),
                                        text.length())) {}

std::u16string ToU16(JSStringRef text) {
  // Needs the explicit length, as JavaScriptCore's buffer is not null-terminated and the text may
  // contain zero characters.
  return std::u16string(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(text)),
                        JSStringGetLength(text));
}

std::u16string ValueToU16(JSContextRef ctx, JSValueRef value) {
  JSValueRef exception = nullptr;
  // Converting an object can run its toString, and so page script.
  JSStringRef text = JSValueToStringCopy(ctx, value, &exception);
  if (!text) return std::u16string();
  std::u16string out = ToU16(text);
  JSStringRelease(text);
  return out;
}

std::string ValueToUTF8(JSContextRef ctx, JSValueRef value) {
  return CefString(ValueToU16(ctx, value)).ToString();
}

JSValueRef MakeString(JSContextRef ctx, const CefString& text) {
  JsString string(text);
  return JSValueMakeString(ctx, string.get());
}

JSValueRef GetProperty(JSContextRef ctx, JSValueRef object, const char* name) {
  if (!object || !JSValueIsObject(ctx, object)) return nullptr;
  JSValueRef exception = nullptr;
  JsString key(name);
  // A getter may run script here. A missing property comes back as the undefined value, not as a
  // null pointer.
  JSValueRef value =
      JSObjectGetProperty(ctx, const_cast<JSObjectRef>(object), key.get(), &exception);
  return exception ? nullptr : value;
}

}  // namespace runtime::webkit
