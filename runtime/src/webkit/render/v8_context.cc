/*
 * Wraps a JavaScriptCore global context as a CefV8Context and evaluates scripts in it. Each
 * context retains its global and registers in a per-thread map, through which FromJS finds the
 * wrapper for an engine callback. Enter, Exit and Run share the engine's context stack, and the
 * static CefV8Context functions at the end read the current state from the same engine. Invalidate
 * is the single way out: it unregisters the context and gives up its engine references, after
 * which the object may live on but refuses work.
 */
#include <unordered_map>

#include "webkit/render/jsc_string.h"
#include "webkit/render/v8_context_impl.h"
#include "webkit/render/v8_exception_impl.h"
#include "webkit/render/v8_value_impl.h"

namespace runtime::webkit {

namespace {

// The live contexts of this thread's engine, by their global.
thread_local std::unordered_map<JSGlobalContextRef, V8ContextImpl*>* t_contexts = nullptr;

// Creates the map on a thread's first registration. Lookups and removals test the pointer instead,
// so they don't create one.
std::unordered_map<JSGlobalContextRef, V8ContextImpl*>& Contexts() {
  if (!t_contexts) t_contexts = new std::unordered_map<JSGlobalContextRef, V8ContextImpl*>;
  return *t_contexts;
}

// Line `line` (counted from `first`) of `source`, for an exception's source line.
CefString SourceLine(const CefString& source, int first, int line) {
  const std::u16string& text = source.ToString16();
  size_t start = 0;
  for (int n = first; n < line; ++n) {
    start = text.find(u'\n', start);
    if (start == std::u16string::npos) return CefString();
    ++start;
  }
  size_t end = text.find(u'\n', start);
  return CefString(text.substr(start, end == std::u16string::npos ? end : end - start));
}

}  // namespace

CefRefPtr<V8ContextImpl> V8ContextImpl::Create(JscEngine* engine, JSGlobalContextRef global,
                                               CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame) {
  // JavaScriptCore objects are touched on the engine's thread only, so a call from another thread
  // gets null.
  if (!engine || !engine->OnThread() || !global) return nullptr;
  return new V8ContextImpl(engine, global, browser, frame);
}

V8ContextImpl::V8ContextImpl(JscEngine* engine, JSGlobalContextRef global,
                             CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : engine_(engine), ctx_(JSGlobalContextRetain(global)), browser_(browser), frame_(frame) {
  // The map holds a plain pointer, which Invalidate removes; the destructor calls Invalidate too,
  // so no entry outlives its object.
  Contexts()[ctx_] = this;
  // Taken before any page script can replace window.Function.
  JSValueRef function = GetProperty(ctx_, JSContextGetGlobalObject(ctx_), "Function");
  JSValueRef proto = GetProperty(ctx_, function, "prototype");
  if (proto && JSValueIsObject(ctx_, proto)) {
    function_prototype_ = JSValueToObject(ctx_, proto, nullptr);
    // The collector does not see a pointer kept in a heap object of ours, so the prototype has to
    // be protected explicitly.
    JSValueProtect(ctx_, function_prototype_);
  }
}

V8ContextImpl::~V8ContextImpl() { Invalidate(); }

// `ctx` may be the context of a running call, so it is mapped to its global context, which is the
// key.
V8ContextImpl* V8ContextImpl::FromJS(JSContextRef ctx) {
  if (!ctx || !t_contexts) return nullptr;
  auto it = t_contexts->find(JSContextGetGlobalContext(ctx));
  return it == t_contexts->end() ? nullptr : it->second;
}

// The last reference may go on another thread, while the destructor releases engine objects, so
// deletion is handed to the engine's thread.
int V8ContextImpl::Release() {
  int count = refct_.Release();
  if (count == 0) DeleteOnEngineThread(this);
  return count;
}

// A null ctx_ marks a context already invalidated, which makes repeated calls harmless.
// Unregistering and unprotecting both use ctx_, so they come before its release.
void V8ContextImpl::Invalidate() {
  if (!ctx_) return;
  valid_ = false;
  if (t_contexts) t_contexts->erase(ctx_);
  // Once the engine has stopped, the protection is not undone any more.
  if (function_prototype_ && engine_ && engine_->running())
    JSValueUnprotect(ctx_, function_prototype_);
  function_prototype_ = nullptr;
  JSGlobalContextRelease(ctx_);
  ctx_ = nullptr;
}

JSObjectRef V8ContextImpl::function_prototype() { return valid_ ? function_prototype_ : nullptr; }

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal() {
  if (!IsValid()) return nullptr;
  return V8ValueImpl::Wrap(engine_, JSContextGetGlobalObject(ctx_), this);
}

bool V8ContextImpl::Enter() {
  if (!IsValid()) return false;
  engine_->Push(this, true);
  return true;
}

// Pops only if this context is on top and was put there as entered. Leaving contexts out of order
// returns false and changes nothing.
bool V8ContextImpl::Exit() {
  if (!engine_ || !engine_->OnThread() || engine_->Top() != this || !engine_->TopIsEntered())
    return false;
  engine_->Pop();
  return true;
}

bool V8ContextImpl::IsSame(CefRefPtr<CefV8Context> that) { return that.get() == this; }

// Both outputs are cleared first. False with a null exception means the context was invalid, was
// invalidated by the script, or the result could not be wrapped.
bool V8ContextImpl::Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
                         CefRefPtr<CefV8Exception>& exception) {
  retval = nullptr;
  exception = nullptr;
  JSValueRef result = nullptr;
  if (!Run(code, std::string(), 1, &result, &exception)) return false;
  retval = V8ValueImpl::Wrap(engine_, result, this);
  return retval.get() != nullptr;
}

bool V8ContextImpl::Run(const CefString& source, const std::string& url, int line,
                        JSValueRef* result, CefRefPtr<CefV8Exception>* exception) {
  if (!IsValid()) return false;
  // The script may make the frame drop this context; the extra reference keeps the object alive
  // until Run returns.
  CefRefPtr<V8ContextImpl> self(this);
  JsString script(source);
  JSStringRef url_ref = url.empty() ? nullptr : JSStringCreateWithUTF8CString(url.c_str());
  JSValueRef thrown = nullptr;
  engine_->Push(this, true);
  JSValueRef value = JSEvaluateScript(ctx_, script.get(), nullptr, url_ref, line, &thrown);
  engine_->Pop();
  if (url_ref) JSStringRelease(url_ref);
  if (!thrown) {
    if (result) *result = value;
    return true;
  }
  // ctx_ is null here if the script invalidated the context while running, and the failure then
  // goes back without an exception.
  if (exception && ctx_) {
    // Rebuilt because only this method has the source text: the reported line, counted from
    // `line`, picks the source line to attach.
    CefRefPtr<CefV8Exception> made = engine_->MakeException(ctx_, thrown, "Uncaught ", url, line);
    *exception = new runtime::webkit::V8ExceptionImpl(
        made->GetMessage(), SourceLine(source, line, made->GetLineNumber()),
        made->GetScriptResourceName(), made->GetLineNumber(), made->GetStartColumn());
  }
  return false;
}

}  // namespace runtime::webkit

// With no engine current, these three report no context instead of failing.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  runtime::webkit::JscEngine* engine = runtime::webkit::JscEngine::Current();
  return engine ? engine->CurrentContext() : nullptr;
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  runtime::webkit::JscEngine* engine = runtime::webkit::JscEngine::Current();
  return engine ? engine->EnteredContext() : nullptr;
}

bool CefV8Context::InContext() {
  runtime::webkit::JscEngine* engine = runtime::webkit::JscEngine::Current();
  return engine && engine->InContext();
}
