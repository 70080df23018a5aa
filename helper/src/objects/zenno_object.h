// `_zenno`, the page's root object: version checks, memory use, the writable
// directory, the Core install request and the native modules.
#pragma once

#include "jsbridge/js_object_impl.h"
#include "runtime/cef_base.h"

class ZennoObject : public JSObjectImpl<ZennoObject> {
 public:
  ZennoObject();

  // checkVersion(component, version): component is a bit set: 2 the Core,
  // 1 the helper itself, 4 nothing; 8 or more (or negative) is refused.
  void checkVersion(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // getMemoryInfo(): resident memory of the render process in KiB.
  void getMemoryInfo(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // getWritableDirectory(): the plug-in directory, "" when there is none.
  void getWritableDirectory(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // installCore(callback[, version]): whether the request went out.
  void installCore(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // createModule(name): a new module object, by the name in any case.
  void createModule(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

 private:
  IMPLEMENT_REFCOUNTING(ZennoObject);
};

// The page's base URL for an install: `url` up to, not including, its last "/";
// the whole of `url` when it has none.
std::string installBaseURL(const std::string& url);
