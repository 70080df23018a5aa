// The JavaScript engine of a render process: one SpiderMonkey context on the
// renderer thread, the stack of entered V8 contexts, and the bookkeeping that
// lets reference-counted wrappers outlive neither the engine nor their thread
// (render/engine_base.h).
//
// Only one engine runs at a time in a process. Everything here is called on
// the engine's thread.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_JS_ENGINE_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_JS_ENGINE_H_

#include <js/Promise.h>
#include <jsapi.h>

// GCC 12 takes JS::Rooted's link into the context's root list for a dangling
// pointer; the destructor unlinks it, so the warning is a false positive.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cef_v8.h"
#include "render/context_stack.h"
#include "render/engine_base.h"

namespace cefimpl {

class V8ContextImpl;

// Ends the engine library for the process (JS_ShutDown) once no engine runs;
// no engine can start afterwards. Also run at exit. Idempotent.
void ShutDownEngineForProcess();

class JsEngine : public EngineBase, public ContextStack<V8ContextImpl> {
 public:
  // Reports an exception that no script caught; `context` may be null.
  typedef std::function<void(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception)>
      UncaughtReporter;
  // Reports console output; `error` for console.error and console.warn.
  typedef std::function<void(V8ContextImpl* context, bool error, const std::string& message,
                             const std::string& source, int line)>
      ConsoleReporter;

  JsEngine();
  ~JsEngine() override;

  // Starts the engine on the calling thread. False when one already runs or the
  // engine cannot start.
  bool Start();
  // Drops every root, destroys the engine context and releases what its final
  // collection freed. Idempotent; the destructor calls it.
  void Shutdown() override;

  // The running engine if the calling thread is its thread, else null.
  static JsEngine* Current() { return static_cast<JsEngine*>(t_current_engine); }

  JSContext* cx() const { return cx_; }
  bool OnThread() const { return t_current_engine == this; }
  // A global of no V8 context, for values made while no context is current.
  JSObject* anchor() const { return anchor_; }

  // A new global object in the shared compartment (all frames' globals share
  // one, so values pass between contexts without wrappers).
  JSObject* NewGlobal();

  // The stack of current contexts (ContextStack); an entry holds an engine
  // reference to its context.
  void Push(V8ContextImpl* context, bool entered);
  void Pop();
  // An empty argument list for a native call at the current depth, reused so
  // that a call allocates no list; give it back with ReturnArguments.
  CefV8ValueList* BorrowArguments();
  void ReturnArguments(CefV8ValueList* list);

  // Memory for value wrappers: a small pool of the engine thread, since every
  // native call makes and drops a few. Other threads use the heap.
  static void* AllocateValue(size_t size) {
    JsEngine* engine = Current();
    if (engine && size == engine->pool_size_ && !engine->pool_.empty()) {
      void* block = engine->pool_.back();
      engine->pool_.pop_back();
      return block;
    }
    return ::operator new(size);
  }
  static void FreeValue(void* block, size_t size) {
    JsEngine* engine = Current();
    if (engine && engine->pool_.size() < kPoolLimit &&
        (size == engine->pool_size_ || engine->pool_size_ == 0)) {
      engine->pool_size_ = size;
      engine->pool_.push_back(block);
      return;
    }
    ::operator delete(block);
  }

  // Native handler calls now running.
  int native_depth() const { return native_depth_; }
  void set_native_depth(int depth) { native_depth_ = depth; }
  // Calls into script now running (see BusyScope).
  int busy() const { return busy_; }
  void set_busy(int busy) { busy_ = busy; }

  // Runs queued promise jobs; a no-op while script or native code is running.
  void RunJobs();

  // Takes the pending exception off the engine as a CefV8Exception; null when
  // none is pending (an uncatchable stop).
  CefRefPtr<CefV8Exception> TakePendingException();
  // The same for a thrown value, with `prefix` before its text ("Uncaught ").
  CefRefPtr<CefV8Exception> ExceptionFromValue(const JS::ExceptionStack& thrown,
                                               const char16_t* prefix);
  void set_uncaught_reporter(UncaughtReporter reporter) { reporter_ = std::move(reporter); }
  void ReportUncaught(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception);
  void set_console_reporter(ConsoleReporter reporter) { console_ = std::move(reporter); }
  void ReportConsole(V8ContextImpl* context, bool error, const std::string& message,
                     const std::string& source, int line) {
    if (console_) console_(context, error, message, source, line);
  }

  void CollectGarbage() override;

 private:
  static void TrackRejection(JSContext* cx, bool muted, JS::HandleObject promise,
                             JS::PromiseRejectionHandlingState state, void* data);
  void ReportUnhandledRejections();

  JSContext* cx_ = nullptr;
  std::thread::id thread_;
  JS::PersistentRooted<JSObject*>* anchor_root_ = nullptr;
  JSObject* anchor_ = nullptr;
  std::vector<CefV8ValueList*> spare_lists_;
  // Promises rejected with no handler yet, reported at the next checkpoint.
  std::vector<std::unique_ptr<JS::PersistentRooted<JSObject*>>> unhandled_;
  static constexpr size_t kPoolLimit = 256;
  std::vector<void*> pool_;
  size_t pool_size_ = 0;
  int native_depth_ = 0;
  int busy_ = 0;
  bool running_jobs_ = false;
  UncaughtReporter reporter_;
  ConsoleReporter console_;
};

// Enters `context`'s realm and puts it on the context stack for a scope.
class ContextScope {
 public:
  ContextScope(JsEngine* engine, V8ContextImpl* context, bool entered);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  JsEngine* engine_;
  bool pushed_;
};

// Marks a call into script; when the outermost one ends, promise jobs run (the
// microtask checkpoint).
class BusyScope {
 public:
  explicit BusyScope(JsEngine* engine) : engine_(engine) { engine_->set_busy(engine_->busy() + 1); }
  ~BusyScope() {
    engine_->set_busy(engine_->busy() - 1);
    if (engine_->busy() == 0) engine_->RunJobs();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  JsEngine* engine_;
};

// Marks a native handler call.
class NativeCallScope {
 public:
  explicit NativeCallScope(JsEngine* engine) : engine_(engine) {
    engine_->set_native_depth(engine_->native_depth() + 1);
  }
  ~NativeCallScope() { engine_->set_native_depth(engine_->native_depth() - 1); }
  NativeCallScope(const NativeCallScope&) = delete;
  NativeCallScope& operator=(const NativeCallScope&) = delete;

 private:
  JsEngine* engine_;
};

// UTF-16 text of a JavaScript string.
std::u16string JsStringToUTF16(JSContext* cx, JSString* str);
// The same as a CefString, with one copy of the characters.
CefString JsStringToCefString(JSContext* cx, JSString* str);
// ToString of any value, with a pending exception cleared; `fallback` on failure.
std::u16string JsValueToUTF16(JSContext* cx, JS::HandleValue value, const char16_t* fallback);

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_JS_ENGINE_H_
