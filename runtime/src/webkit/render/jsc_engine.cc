/*
 * Runs a JavaScriptCore context group on one thread, around an anchor context that belongs to no
 * frame. Start claims the process's single engine slot before it creates anything. While running,
 * callers push and pop contexts, park at most one pending exception, and finalizers defer their
 * releases until a collection is over. Shutdown first lets go of whatever keeps values alive, then
 * collects, and releases the classes, the anchor and the group after that, since the earlier steps
 * still need them.
 */
#include "webkit/render/jsc_engine.h"

#include <cmath>

#include "webkit/render/jsc_private.h"
#include "webkit/render/jsc_string.h"
#include "webkit/render/native_function.h"
#include "webkit/render/v8_context_impl.h"
#include "webkit/render/v8_exception_impl.h"

namespace runtime::webkit {

JscEngine::JscEngine() {}

JscEngine::~JscEngine() { Shutdown(); }

bool JscEngine::Start(JSContextGroupRef group) {
  // Claim is tested last because it alone has a side effect: a refusal by the earlier checks
  // leaves the slot untaken.
  if (running_ || t_current_engine || !Claim()) return false;
  BindThread();
  group_ = group ? JSContextGroupRetain(group) : JSContextGroupCreate();
  anchor_ = JSGlobalContextCreateInGroup(group_, nullptr);
  function_class_ = CreateFunctionClass();
  accessor_class_ = CreateAccessorClass();
  running_ = true;
  return true;
}

void JscEngine::Shutdown() {
  if (!running_) return;
  DrainDeferred();
  // Roots, stack entries and protected values go before the collection, which would otherwise
  // treat what they hold as live and not finalize it.
  DropRoots();
  while (InContext()) Pop();
  SetPendingException(nullptr);
  for (JSObjectRef* slot : {&define_accessor_, &inert_function_}) {
    if (*slot) JSValueUnprotect(anchor_, *slot);
    *slot = nullptr;
  }
  stopping_ = true;
  JSSynchronousGarbageCollectForDebugging(anchor_);
  // Until Unclaim returns, another thread can still find this engine and queue an object, so one
  // drain before it is not enough.
  DrainDeferred();
  Unclaim();
  // Releases that came in while stopping run here, without the engine.
  DrainDeferred();
  JSClassRelease(function_class_);
  JSClassRelease(accessor_class_);
  JSGlobalContextRelease(anchor_);
  // If this is the last reference, the group's remaining objects are finalized here. stopping_ and
  // t_current_engine are therefore cleared afterwards, so that those finalizers still destroy
  // their data at once.
  JSContextGroupRelease(group_);
  function_class_ = accessor_class_ = nullptr;
  anchor_ = nullptr;
  group_ = nullptr;
  running_ = false;
  stopping_ = false;
  UnbindThread();
}

JSGlobalContextRef JscEngine::NewGlobal() {
  return running_ ? JSGlobalContextCreateInGroup(group_, nullptr) : nullptr;
}

JSObjectRef JscEngine::AnchorFunction(JSObjectRef* slot, const char* code) {
  if (!*slot && running_) {
    JsString source(code);
    // The function is the value of the evaluated script, hence the parentheses around the callers'
    // sources: a bare `function () {}` is a syntax error as a statement. A failure leaves the slot
    // null, and the next call tries again.
    JSValueRef fn = JSEvaluateScript(anchor_, source.get(), nullptr, nullptr, 1, nullptr);
    if (fn && JSValueIsObject(anchor_, fn)) {
      *slot = JSValueToObject(anchor_, fn, nullptr);
      JSValueProtect(anchor_, *slot);
    }
  }
  return *slot;
}

JSObjectRef JscEngine::define_accessor() {
  return AnchorFunction(
      &define_accessor_,
      "(function (o, k, g, s, e, c) {"
      " Object.defineProperty(o, k, {get: g, set: s, enumerable: e, configurable: c}); })");
}

JSObjectRef JscEngine::inert_function() {
  return AnchorFunction(&inert_function_, "(function () {})");
}

void JscEngine::Push(V8ContextImpl* context, bool entered) {
  context->AddRef();
  PushEntry(context, entered);
}

void JscEngine::Pop() {
  // The entry is off the stack before the reference is dropped, so code run by the release no
  // longer sees this context as current. An empty stack is left alone.
  if (V8ContextImpl* context = PopEntry()) context->Release();
}

JSContextRef JscEngine::WorkContext() const {
  // Entries whose context has lost its ctx() are passed over: with a dead context on top of a live
  // one, the live one is used.
  V8ContextImpl* context =
      FindFromTop([](const Entry& entry) { return entry.context->ctx() != nullptr; });
  return context ? context->ctx() : anchor_;
}

void JscEngine::SetPendingException(JSValueRef exception) {
  if (pending_exception_) JSValueUnprotect(anchor_, pending_exception_);
  pending_exception_ = exception;
  if (pending_exception_) JSValueProtect(anchor_, pending_exception_);
}

JSValueRef JscEngine::TakePendingException() {
  JSValueRef exception = pending_exception_;
  // From here on only the caller's local variable keeps the value alive, through the collector's
  // scan of the stack. Storing it anywhere else needs a new protect.
  if (exception) JSValueUnprotect(anchor_, exception);
  pending_exception_ = nullptr;
  return exception;
}

CefRefPtr<CefV8Exception> JscEngine::MakeException(JSContextRef ctx, JSValueRef exception,
                                                   const char* prefix,
                                                   const std::string& fallback_url,
                                                   int fallback_line) {
  std::u16string message = CefString(prefix).ToString16() + ValueToU16(ctx, exception);
  std::string url = fallback_url;
  int line = fallback_line, column = 0;
  // For a thrown primitive such as `throw 'x'` this is null, and the fallback position stands. An
  // object may carry a `line` of any type, so each field is checked before use.
  if (JSValueRef value = GetProperty(ctx, exception, "line")) {
    if (JSValueIsNumber(ctx, value)) line = static_cast<int>(JSValueToNumber(ctx, value, nullptr));
    if (JSValueRef source = GetProperty(ctx, exception, "sourceURL"))
      if (JSValueIsString(ctx, source)) url = ValueToUTF8(ctx, source);
    // A recorded column of 5 is reported as 4, and 0 stays 0 instead of becoming -1.
    if (JSValueRef col = GetProperty(ctx, exception, "column"))
      if (JSValueIsNumber(ctx, col))
        column = std::max(0, static_cast<int>(JSValueToNumber(ctx, col, nullptr)) - 1);
  }
  return new runtime::webkit::V8ExceptionImpl(message, CefString(), url, line, column);
}

void JscEngine::ReportUncaught(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception) {
  if (reporter_) reporter_(context, exception);
}

void JscEngine::DeferFromFinalizer(EngineOwned* object) {
  // While stopping every value is dead already: nothing released calls the engine.
  if (stopping_)
    object->Destroy();
  else
    Defer(object);
}

void JscEngine::CollectGarbage() {
  if (!running_) return;
  JSSynchronousGarbageCollectForDebugging(anchor_);
  DrainDeferred();
}

}  // namespace runtime::webkit
