// Calling back into a page later: a JavaScript function kept with the context
// it came from, and a scoped entry into a context. Renderer thread only: storing,
// calling and entering check it (jsbridge/renderer_thread.h).
#pragma once

#include "runtime/cef_v8.h"

// A function and the V8 context that was current when it was stored. Copies
// hold their own references.
class JsCallback {
 public:
  JsCallback() {}
  // Stores `function` with the current context.
  explicit JsCallback(CefRefPtr<CefV8Value> function);

  // Replaces both: `function` and the current context.
  void set(CefRefPtr<CefV8Value> function);
  void set(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function);
  void clear();

  bool empty() const { return !function_.get(); }
  CefRefPtr<CefV8Context> context() const { return context_; }
  CefRefPtr<CefV8Value> function() const { return function_; }

  // Calls the function in its context (entered unless already current) with
  // `undefined` as receiver and returns its result. A callback that is empty,
  // or whose context has been released, is not called: the result is empty.
  // An exception thrown by the function stays in the engine.
  CefRefPtr<CefV8Value> call(const CefV8ValueList& arguments) const;

 private:
  CefRefPtr<CefV8Context> context_;
  CefRefPtr<CefV8Value> function_;
};

// Enters a context for its lifetime unless it is already the current one, so
// holders nest: an inner holder for the context an outer one entered does
// nothing.
class JsContextHolder {
 public:
  explicit JsContextHolder(CefRefPtr<CefV8Context> context);
  explicit JsContextHolder(const JsCallback& callback);
  ~JsContextHolder();
  JsContextHolder(const JsContextHolder&) = delete;
  JsContextHolder& operator=(const JsContextHolder&) = delete;

  bool entered() const { return entered_; }

 private:
  void enter();

  bool entered_ = false;
  CefRefPtr<CefV8Context> context_;
};
