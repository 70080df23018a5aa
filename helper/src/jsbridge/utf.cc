#include "jsbridge/utf.h"

std::string utf16ToUtf8(const CefString& text) { return text.ToString(); }

CefString utf8ToUtf16(const std::string& text) {
  CefString out;
  out.FromString(text);
  return out;
}

CefString utf8ToUtf16(const char* text) {
  return text ? utf8ToUtf16(std::string(text)) : CefString();
}
