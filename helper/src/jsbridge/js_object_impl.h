// JSObjectImpl<T> turns a native class T with a table of named methods into
// one JavaScript object with one function per method.
//
// T derives from JSObjectImpl<T>, fills `methods_` in its constructor and
// implements the reference counting (IMPLEMENT_REFCOUNTING). A method reports
// failure by throwing JSException, which reaches the page as a JavaScript
// exception with that text. Any other exception stops at this boundary too,
// as an exception named after the method, so that no native failure ends the
// render process. Everything runs on the renderer thread, which CreateObject
// and Execute check.
#pragma once

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "jsbridge/js_exception.h"
#include "jsbridge/renderer_thread.h"
#include "runtime/cef_string.h"
#include "runtime/cef_v8.h"

template <class T>
class JSObjectImpl : public CefV8Handler {
 public:
  typedef void (T::*Method)(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // Ordered by CefString's code-unit comparison, so the functions appear on the
  // object in ascending order of name.
  typedef std::map<CefString, Method> MethodMap;

  // A new JavaScript object backed by a new T. The T lives as long as one of
  // the object's functions (or anything else) references it.
  static CefRefPtr<CefV8Value> CreateObject() {
    JSBRIDGE_CHECK_RENDERER_THREAD();
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
    CefRefPtr<T> native = new T();
    for (const auto& entry : native->methods_) {
      object->SetValue(entry.first, CefV8Value::CreateFunction(entry.first, native.get()),
                       V8_PROPERTY_ATTRIBUTE_NONE);
    }
    return object;
  }

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    (void)object;
    JSBRIDGE_CHECK_RENDERER_THREAD();
    typename MethodMap::const_iterator it = methods_.find(name);
    if (it == methods_.end()) return false;
    try {
      (static_cast<T*>(this)->*(it->second))(arguments, retval);
    } catch (const JSException& e) {
      exception = e;
      retval = nullptr;
    } catch (const std::exception& e) {
      exception = name.ToString() + ": " + e.what();
      retval = nullptr;
    } catch (...) {
      exception = name.ToString() + ": unknown native exception";
      retval = nullptr;
    }
    return true;
  }

 protected:
  JSObjectImpl() {}
  ~JSObjectImpl() override {}

  MethodMap methods_;
};
