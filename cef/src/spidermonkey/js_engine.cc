#include "spidermonkey/js_engine.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <jsfriendapi.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "render/v8_exception_impl.h"
#include "spidermonkey/v8_context_impl.h"

namespace cefimpl {

namespace {

// JS_Init may run once per process and JS_ShutDown once at its end; a second
// engine started later in the process (test kits do that) reuses the first init.
std::once_flag g_init_once;
bool g_init_ok = false;
std::atomic<int> g_live_engines{0};
std::mutex g_library_mutex;
bool g_shut_down = false;  // JS_ShutDown ran; guarded by g_library_mutex

void ShutDownAtExit() { ShutDownEngineForProcess(); }

void InitOnce() {
  g_init_ok = JS_Init();
  if (g_init_ok) std::atexit(ShutDownAtExit);
}

const JSClass kGlobalClass = {"Window", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps,
                              nullptr, nullptr, nullptr};

}  // namespace

void ShutDownEngineForProcess() {
  std::lock_guard<std::mutex> lock(g_library_mutex);
  // With an engine context still alive the engine cannot end; the process is
  // then ending without an orderly shutdown, and touching it would crash.
  if (!g_init_ok || g_shut_down || g_live_engines.load() != 0) return;
  g_shut_down = true;
  JS_ShutDown();
}

JsEngine::JsEngine() {}

JsEngine::~JsEngine() { Shutdown(); }

bool JsEngine::Start() {
  if (cx_) return true;
  std::call_once(g_init_once, InitOnce);
  if (!g_init_ok) return false;
  {
    std::lock_guard<std::mutex> lock(g_library_mutex);
    if (g_shut_down || !Claim()) return false;
  }
  thread_ = std::this_thread::get_id();
  // No heap limit of the engine's own, as in a browser: the library's default
  // (32 MiB) throws "out of memory" at pages of an ordinary size.
  cx_ = JS_NewContext(0xffffffff);
  // The job queue must exist before the self-hosted code is initialised.
  if (!cx_ || !js::UseInternalJobQueues(cx_) || !JS::InitSelfHostedCode(cx_)) {
    if (cx_) JS_DestroyContext(cx_);
    cx_ = nullptr;
    Unclaim();
    return false;
  }
  g_live_engines.fetch_add(1);
  BindThread();
  JS::SetPromiseRejectionTrackerCallback(cx_, &JsEngine::TrackRejection, this);
  JS::RealmOptions options;
  JSObject* anchor = JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook,
                                        options);
  anchor_root_ = new JS::PersistentRooted<JSObject*>(cx_, anchor);
  anchor_ = anchor;
  {
    JSAutoRealm realm(cx_, anchor);
    JS::InitRealmStandardClasses(cx_);
  }
  return anchor_ != nullptr;
}

JSObject* JsEngine::NewGlobal() {
  JS::RealmOptions options;
  options.creationOptions().setExistingCompartment(anchor_);
  JS::RootedObject global(cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr,
                                                  JS::FireOnNewGlobalHook, options));
  if (!global) return nullptr;
  JSAutoRealm realm(cx_, global);
  if (!JS::InitRealmStandardClasses(cx_)) return nullptr;
  return global;
}

void JsEngine::Shutdown() {
  if (!cx_) return;
  while (InContext()) Pop();
  unhandled_.clear();
  DrainDeferred();
  JS_GC(cx_);
  DrainDeferred();
  // Whoever still holds a value or a context keeps a dead wrapper from now on.
  DropRoots();
  delete anchor_root_;
  anchor_root_ = nullptr;
  anchor_ = nullptr;
  Unclaim();
  UnbindThread();
  // No drain task during the final collection: nothing would run it.
  StopDrainTasks();
  // The final collection finalizes every function; their handlers are released
  // below, once the engine is gone.
  JS_DestroyContext(cx_);
  cx_ = nullptr;
  g_live_engines.fetch_sub(1);
  DrainDeferred();
  for (CefV8ValueList* list : spare_lists_) delete list;
  spare_lists_.clear();
  for (void* block : pool_) ::operator delete(block);
  pool_.clear();
}

CefV8ValueList* JsEngine::BorrowArguments() {
  if (spare_lists_.empty()) return new CefV8ValueList;
  CefV8ValueList* list = spare_lists_.back();
  spare_lists_.pop_back();
  return list;
}

void JsEngine::ReturnArguments(CefV8ValueList* list) {
  list->clear();
  spare_lists_.push_back(list);
}

void JsEngine::Push(V8ContextImpl* context, bool entered) {
  context->AddEngineRef();
  PushEntry(context, entered);
}

void JsEngine::Pop() {
  if (V8ContextImpl* context = PopEntry()) context->ReleaseEngineRef();
}

void JsEngine::RunJobs() {
  if (!cx_ || running_jobs_ || busy_ > 0) return;
  running_jobs_ = true;
  js::RunJobs(cx_);
  ReportUnhandledRejections();
  running_jobs_ = false;
}

void JsEngine::TrackRejection(JSContext* cx, bool muted, JS::HandleObject promise,
                              JS::PromiseRejectionHandlingState state, void* data) {
  (void)muted;
  JsEngine* engine = static_cast<JsEngine*>(data);
  auto& unhandled = engine->unhandled_;
  if (state == JS::PromiseRejectionHandlingState::Unhandled) {
    unhandled.emplace_back(new JS::PersistentRooted<JSObject*>(cx, promise));
    return;
  }
  for (auto it = unhandled.begin(); it != unhandled.end(); ++it) {
    if ((*it)->get() == promise) {
      unhandled.erase(it);
      return;
    }
  }
}

// As a browser does, a rejection nobody handled by the end of the checkpoint
// is reported like an uncaught exception: "Uncaught (in promise) Error: ...".
void JsEngine::ReportUnhandledRejections() {
  while (!unhandled_.empty()) {
    std::unique_ptr<JS::PersistentRooted<JSObject*>> entry = std::move(unhandled_.front());
    unhandled_.erase(unhandled_.begin());
    JS::RootedObject promise(cx_, entry->get());
    entry.reset();
    JSAutoRealm realm(cx_, promise);
    JS::RootedValue reason(cx_, JS::GetPromiseResult(promise));
    JS::RootedObject stack(cx_);
    JS::ExceptionStack thrown(cx_, reason, stack);
    ReportUncaught(V8ContextImpl::FromRealm(JS::GetObjectRealmOrNull(promise)),
                   ExceptionFromValue(thrown, u"Uncaught (in promise) "));
  }
}

CefRefPtr<CefV8Exception> JsEngine::TakePendingException() {
  if (!JS_IsExceptionPending(cx_)) return nullptr;
  JS::ExceptionStack stack(cx_);
  if (!JS::StealPendingExceptionStack(cx_, &stack)) return nullptr;
  // V8 reports "Uncaught " and the thrown value as a string ("Error: boom").
  return ExceptionFromValue(stack, u"Uncaught ");
}

CefRefPtr<CefV8Exception> JsEngine::ExceptionFromValue(const JS::ExceptionStack& stack,
                                                       const char16_t* prefix) {
  std::u16string text = prefix;
  text += JsValueToUTF16(cx_, stack.exception(), u"exception");
  JS::ErrorReportBuilder builder(cx_);
  std::string file;
  int line = 0, column = 0;
  std::u16string source_line;
  if (builder.init(cx_, stack, JS::ErrorReportBuilder::NoSideEffects) && builder.report()) {
    JSErrorReport* report = builder.report();
    if (report->filename) file = report->filename;
    line = static_cast<int>(report->lineno);
    column = static_cast<int>(report->column);
    if (report->linebuf()) source_line.assign(report->linebuf(), report->linebufLength());
  }
  JS_ClearPendingException(cx_);
  return new V8ExceptionImpl(CefString(text), CefString(source_line), CefString(file), line,
                             column);
}

void JsEngine::ReportUncaught(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception) {
  if (reporter_ && exception) reporter_(context, exception);
}

void JsEngine::CollectGarbage() {
  if (!cx_) return;
  JS_GC(cx_);
  DrainDeferred();
}

ContextScope::ContextScope(JsEngine* engine, V8ContextImpl* context, bool entered)
    : engine_(engine), pushed_(context != nullptr) {
  if (pushed_) engine_->Push(context, entered);
}

ContextScope::~ContextScope() {
  if (pushed_) engine_->Pop();
}

CefString JsStringToCefString(JSContext* cx, JSString* str) {
  if (!str) return CefString();
  JSLinearString* linear = JS_EnsureLinearString(cx, str);
  if (!linear) {
    JS_ClearPendingException(cx);
    return CefString();
  }
  size_t length = 0;
  JS::AutoCheckCannotGC nogc;
  if (!JS::LinearStringHasLatin1Chars(linear)) {
    const char16_t* chars = JS_GetTwoByteStringCharsAndLength(cx, nogc, str, &length);
    return CefString(chars, length);
  }
  const JS::Latin1Char* chars = JS_GetLatin1StringCharsAndLength(cx, nogc, str, &length);
  // Short strings (most arguments) widen on the stack: one allocation, not two.
  char16_t buffer[128];
  if (length <= sizeof buffer / sizeof buffer[0]) {
    for (size_t i = 0; i < length; ++i) buffer[i] = chars[i];
    return CefString(buffer, length);
  }
  std::u16string wide(chars, chars + length);
  return CefString(wide);
}

std::u16string JsStringToUTF16(JSContext* cx, JSString* str) {
  std::u16string out;
  if (!str) return out;
  size_t length = JS_GetStringLength(str);
  out.resize(length);
  if (length && !JS_CopyStringChars(cx, mozilla::Range<char16_t>(&out[0], length), str))
    out.clear();
  return out;
}

std::u16string JsValueToUTF16(JSContext* cx, JS::HandleValue value, const char16_t* fallback) {
  if (value.isString()) return JsStringToUTF16(cx, value.toString());
  JS::RootedString str(cx, JS::ToString(cx, value));
  if (!str) {
    JS_ClearPendingException(cx);
    return fallback;
  }
  return JsStringToUTF16(cx, str);
}

}  // namespace cefimpl
