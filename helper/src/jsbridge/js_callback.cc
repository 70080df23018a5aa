#include "jsbridge/js_callback.h"

#include "jsbridge/renderer_thread.h"

JsCallback::JsCallback(CefRefPtr<CefV8Value> function) {
  JSBRIDGE_CHECK_RENDERER_THREAD();
  context_ = CefV8Context::GetCurrentContext();
  function_ = function;
}

void JsCallback::set(CefRefPtr<CefV8Value> function) {
  JSBRIDGE_CHECK_RENDERER_THREAD();
  set(CefV8Context::GetCurrentContext(), function);
}

void JsCallback::set(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function) {
  JSBRIDGE_CHECK_RENDERER_THREAD();
  context_ = context;
  function_ = function;
}

void JsCallback::clear() {
  context_ = nullptr;
  function_ = nullptr;
}

CefRefPtr<CefV8Value> JsCallback::call(const CefV8ValueList& arguments) const {
  JSBRIDGE_CHECK_RENDERER_THREAD();
  // A page that has gone away sees nothing; its context cannot be entered.
  if (empty() || !context_.get() || !context_->IsValid()) return nullptr;
  JsContextHolder holder(context_);
  return function_->ExecuteFunction(nullptr, arguments);
}

JsContextHolder::JsContextHolder(CefRefPtr<CefV8Context> context) : context_(context) { enter(); }

JsContextHolder::JsContextHolder(const JsCallback& callback) : context_(callback.context()) {
  enter();
}

void JsContextHolder::enter() {
  JSBRIDGE_CHECK_RENDERER_THREAD();
  if (!context_.get()) return;
  if (CefV8Context::InContext() && context_->IsSame(CefV8Context::GetCurrentContext())) {
    entered_ = false;
    return;
  }
  context_->Enter();
  entered_ = true;
}

JsContextHolder::~JsContextHolder() {
  if (entered_) context_->Exit();
}
