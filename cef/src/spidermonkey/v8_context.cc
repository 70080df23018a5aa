/*
 * Gives each frame document its own JavaScript global and runs scripts and timers in it. A context
 * is reachable both from its CEF references and from its realm's private pointer, and it is freed
 * only when the CEF count and the engine-side count are both zero. Invalidation cuts the realm
 * pointer, the global and the timers at once, while the object itself may live on as an empty
 * shell. Scripts and timer code share one evaluation path, which leaves no exception pending in
 * the engine.
 */
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include "cef_runnable.h"
#include "cef_task.h"
#include "spidermonkey/v8_context_impl.h"
#include "spidermonkey/v8_value_impl.h"
#include "spidermonkey/window_globals.h"

namespace cefimpl {

namespace {

// The posted task holds a reference, so the context still exists when the delay ends, even if it
// has been invalidated meanwhile.
void FireTimerTask(CefRefPtr<V8ContextImpl> context, int id) { context->FireTimer(id); }

}  // namespace
}  // namespace cefimpl

using cefimpl::JsEngine;

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  JsEngine* engine = JsEngine::Current();
  return engine ? engine->CurrentContext() : nullptr;
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  JsEngine* engine = JsEngine::Current();
  return engine ? engine->EnteredContext() : nullptr;
}

bool CefV8Context::InContext() {
  JsEngine* engine = JsEngine::Current();
  return engine && engine->InContext();
}

namespace cefimpl {

CefRefPtr<V8ContextImpl> V8ContextImpl::Create(JsEngine* engine, CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame) {
  JSContext* cx = engine->cx();
  // Rooted because the steps below can allocate, and a collection could otherwise move or free the
  // new global before the context holds it.
  JS::RootedObject global(cx, engine->NewGlobal());
  if (!global) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  CefRefPtr<V8ContextImpl> context = new V8ContextImpl(engine, browser, frame);
  context->global_.init(cx, global);
  context->LinkRoot(engine);
  JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global), context.get());
  JSAutoRealm realm(cx, global);
  if (!InstallWindowGlobals(cx, global)) {
    JS_ClearPendingException(cx);
    // The context is about to be dropped. Without this the realm would keep a raw pointer to a
    // deleted object.
    context->Invalidate();
    return nullptr;
  }
  return context;
}

V8ContextImpl* V8ContextImpl::FromRealm(JS::Realm* realm) {
  return realm ? static_cast<V8ContextImpl*>(JS::GetRealmPrivate(realm)) : nullptr;
}

V8ContextImpl* V8ContextImpl::FromGlobal(JSObject* global) {
  return FromRealm(JS::GetObjectRealmOrNull(global));
}

V8ContextImpl::V8ContextImpl(JsEngine* engine, CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame)
    : engine_(engine), browser_(browser), frame_(frame) {}

V8ContextImpl::~V8ContextImpl() {}

int V8ContextImpl::Release() {
  int count = refct_.Release();
  // The last CEF reference may be dropped on another thread, so deletion is passed to the engine
  // thread, where Destroy looks at both counts again.
  if (count == 0) DeleteOnEngineThread(this);
  return count;
}

void V8ContextImpl::Destroy() {
  // A reference taken again meanwhile (from a wrapper's context) keeps it.
  if (refct_.GetRefCt() > 0) return;
  // Value wrappers or the context stack still use this object. The flag leaves the deletion to the
  // last ReleaseEngineRef.
  if (engine_refs_ > 0) {
    released_ = true;
    return;
  }
  delete this;
}

void V8ContextImpl::ReleaseEngineRef() {
  if (--engine_refs_ == 0 && released_ && refct_.GetRefCt() == 0) delete this;
}

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal() {
  if (!IsValid()) return nullptr;
  JS::RootedValue global(engine_->cx(), JS::ObjectValue(*global_.get()));
  return V8ValueImpl::Wrap(engine_, global, this);
}

CefRefPtr<CefV8Value> V8ContextImpl::GlobalWrapper() {
  // This makes a cycle: the context holds the wrapper and the wrapper counts as an engine
  // reference on the context. Invalidate breaks it.
  if (!global_wrapper_) global_wrapper_ = GetGlobal();
  return global_wrapper_;
}

bool V8ContextImpl::Enter() {
  if (!IsValid()) return false;
  engine_->Push(this, true);
  return true;
}

bool V8ContextImpl::Exit() {
  // Only the innermost explicit entry can be left; an invalid context may still
  // be left so that the stack unwinds.
  if (!engine_ || !engine_->OnThread() || engine_->Top() != this ||
      !engine_->TopIsEntered())
    return false;
  engine_->Pop();
  return true;
}

bool V8ContextImpl::IsSame(CefRefPtr<CefV8Context> that) { return that.get() == this; }

bool V8ContextImpl::Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
                         CefRefPtr<CefV8Exception>& exception) {
  // Both outputs are cleared first, so a failed call never leaves a caller with values from an
  // earlier one.
  retval = nullptr;
  exception = nullptr;
  if (!IsValid()) return false;
  JS::RootedValue result(engine_->cx());
  ContextScope scope(engine_, this, true);
  if (!Run(code.ToString16(), std::string(), 1, &result, &exception)) return false;
  retval = V8ValueImpl::Wrap(engine_, result, this);
  return true;
}

bool V8ContextImpl::Run(const std::u16string& source, const std::string& filename, int line,
                        JS::MutableHandleValue result, CefRefPtr<CefV8Exception>* exception) {
  if (!IsValid()) return false;
  JSContext* cx = engine_->cx();
  JSAutoRealm realm(cx, global_);
  BusyScope busy(engine_);
  JS::CompileOptions options(cx);
  options.setFileAndLine(filename.c_str(), line > 0 ? line : 1);
  JS::SourceText<char16_t> text;
  // Borrowed means the engine reads the caller's buffer without taking ownership, so source must
  // stay unchanged until Evaluate returns.
  bool ok = text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed) &&
            JS::Evaluate(cx, options, text, result);
  // The exception is taken before the pending state is cleared below; the other way round it would
  // be lost.
  if (!ok && exception) *exception = engine_->TakePendingException();
  JS_ClearPendingException(cx);
  return ok;
}

void V8ContextImpl::Invalidate() {
  if (!valid_) return;
  // Set before anything is dropped, so a nested call during the cleanup returns at once.
  valid_ = false;
  if (global_.initialized()) {
    JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global_.get()), nullptr);
    global_.reset();
  }
  // The wrappers dropped here may hold the last references to this context.
  AddEngineRef();
  global_wrapper_ = nullptr;
  timers_.clear();
  ReleaseEngineRef();
}

void V8ContextImpl::ResetRoot() {
  // Invalidate may drop every other engine reference. This one keeps the object alive for the two
  // steps after it.
  AddEngineRef();
  Invalidate();
  UnlinkRoot();
  engine_ = nullptr;
  ReleaseEngineRef();  // may delete this: last
}

int V8ContextImpl::AddTimer(CefRefPtr<CefV8Value> callback, const std::u16string& code,
                            const CefV8ValueList& args, int64 delay_ms, bool repeat) {
  if (!IsValid()) return 0;
  int id = next_timer_id_++;
  if (delay_ms < 0) delay_ms = 0;
  // The interval doubles as the kind of timer: a repeating timer of 50 ms stores 50, a one-shot of
  // 50 ms stores -1. The entry must exist before arming, since ArmTimer erases it when the task
  // cannot be posted.
  timers_[id] = Timer{callback, code, args, repeat ? delay_ms : -1};
  ArmTimer(id, delay_ms);
  return id;
}

// The posted task is not cancelled. It still runs, finds no entry and does nothing.
void V8ContextImpl::ClearTimer(int id) { timers_.erase(id); }

void V8ContextImpl::ArmTimer(int id, int64 delay_ms) {
  CefRefPtr<V8ContextImpl> self(this);
  if (!CefPostDelayedTask(TID_RENDERER, NewCefRunnableFunction(&FireTimerTask, self, id),
                          delay_ms))
    timers_.erase(id);
}

void V8ContextImpl::FireTimer(int id) {
  if (!IsValid()) return;
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // A copy: the callback may clear or replace its own timer.
  Timer timer = it->second;
  if (timer.interval_ms < 0)
    timers_.erase(it);
  else
    ArmTimer(id, timer.interval_ms);
  ContextScope scope(engine_, this, true);
  if (timer.callback) {
    // The result is not checked here because the call itself reports an uncaught exception; only
    // the code path below has to do so.
    timer.callback->ExecuteFunctionWithContext(this, nullptr, timer.args);
    return;
  }
  JS::RootedValue result(engine_->cx());
  CefRefPtr<CefV8Exception> exception;
  if (!Run(timer.code, std::string(), 1, &result, &exception) && exception)
    engine_->ReportUncaught(this, exception);
}

}  // namespace cefimpl
