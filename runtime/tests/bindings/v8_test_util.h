// Small helpers shared by the JavaScript binding tests.
#ifndef ZENNO_RUNTIME_TESTS_BINDINGS_V8_TEST_UTIL_H_
#define ZENNO_RUNTIME_TESTS_BINDINGS_V8_TEST_UTIL_H_

#include <functional>
#include <string>

#include "runtime/cef_v8.h"

// A handler that runs a lambda; `alive`, when given, is cleared on destruction.
class LambdaHandler : public CefV8Handler {
 public:
  typedef std::function<void(const CefString& name, CefRefPtr<CefV8Value> object,
                             const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                             CefString& exception)>
      Body;

  explicit LambdaHandler(Body body, bool* alive = nullptr) : body_(std::move(body)), alive_(alive) {
    if (alive_) *alive_ = true;
  }
  ~LambdaHandler() override {
    if (alive_) *alive_ = false;
  }

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    body_(name, object, arguments, retval, exception);
    return true;
  }

 private:
  Body body_;
  bool* alive_;

  IMPLEMENT_REFCOUNTING(LambdaHandler);
};

// Puts a function called `name` backed by `body` on the global object of `context`.
inline CefRefPtr<CefV8Value> InstallFunction(CefRefPtr<CefV8Context> context,
                                             const std::string& name, LambdaHandler::Body body,
                                             bool* alive = nullptr) {
  CefRefPtr<CefV8Value> fn = CefV8Value::CreateFunction(name, new LambdaHandler(body, alive));
  context->GetGlobal()->SetValue(name, fn, V8_PROPERTY_ATTRIBUTE_NONE);
  return fn;
}

#endif  // ZENNO_RUNTIME_TESTS_BINDINGS_V8_TEST_UTIL_H_
