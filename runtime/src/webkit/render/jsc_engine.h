// The JavaScriptCore engine of one renderer thread: the context group every
// frame's global lives in, the classes behind native functions and accessor
// objects, the thread's context stack, and the releases that wait for the
// renderer thread or for a collection (render/engine_base.h).
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_ENGINE_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_ENGINE_H_

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <string>

#include "runtime/cef_v8.h"
#include "webkit/render/context_stack.h"
#include "webkit/render/engine_base.h"

namespace runtime::webkit {

class V8ContextImpl;

class JscEngine : public EngineBase, public ContextStack<V8ContextImpl> {
 public:
  typedef std::function<void(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception)>
      UncaughtReporter;

  JscEngine();
  ~JscEngine() override;

  // Starts on the calling thread. `group` is the group of the contexts to
  // come (a web process's own); null makes a private one.
  bool Start(JSContextGroupRef group = nullptr);
  // Lets go of every value, context and class; pending releases are done.
  void Shutdown() override;
  bool running() const { return running_; }

  static JscEngine* Current() { return static_cast<JscEngine*>(runtime::webkit::t_current_engine); }
  bool OnThread() const { return Current() == this; }

  // A context of the group for work that belongs to no frame (protecting
  // values, making primitives when no context is current).
  JSGlobalContextRef anchor() const { return anchor_; }
  JSContextGroupRef group() const { return group_; }
  // A new global of the group (a frame's document in the in-process runtime).
  JSGlobalContextRef NewGlobal();

  JSClassRef function_class() const { return function_class_; }
  JSClassRef accessor_class() const { return accessor_class_; }
  // A function of the anchor's realm that defines an accessor property
  // (o, key, getter, setter, enumerable, configurable); untouched by pages.
  JSObjectRef define_accessor();
  // A function of the anchor's realm that does nothing, for engine slots that
  // must always hold a function but should no longer hold a page's.
  JSObjectRef inert_function();
  // Collected objects' releases happen at once while the engine stops.
  bool stopping() const { return stopping_; }

  // The context stack (ContextStack): Enter pushes entered entries, native
  // calls push the context they run in; an entry holds a reference.
  void Push(V8ContextImpl* context, bool entered);
  void Pop();
  // The context to make values in: the current one, else the anchor.
  JSContextRef WorkContext() const;

  int native_depth() const { return native_depth_; }
  void set_native_depth(int depth) { native_depth_ = depth; }
  // An exception a call from inside a native handler left to propagate.
  void SetPendingException(JSValueRef exception);
  JSValueRef TakePendingException();

  // The exception as CefV8Exception: "Uncaught " plus its string, and its
  // position when the engine recorded one (else `fallback_*`).
  CefRefPtr<CefV8Exception> MakeException(JSContextRef ctx, JSValueRef exception,
                                          const char* prefix, const std::string& fallback_url,
                                          int fallback_line);
  void set_uncaught_reporter(UncaughtReporter reporter) { reporter_ = std::move(reporter); }
  void ReportUncaught(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception);

  // The handlers and accessors of collected objects, found during a
  // collection when the engine cannot be called, wait for a drain.
  void DeferFromFinalizer(EngineOwned* object);
  // A full, synchronous collection, then the releases it allowed.
  void CollectGarbage() override;

 private:
  bool running_ = false;
  bool stopping_ = false;
  // Made from `code` in the anchor's realm on first use, protected until
  // the engine stops.
  JSObjectRef AnchorFunction(JSObjectRef* slot, const char* code);

  JSObjectRef define_accessor_ = nullptr;
  JSObjectRef inert_function_ = nullptr;
  JSContextGroupRef group_ = nullptr;
  JSGlobalContextRef anchor_ = nullptr;
  JSClassRef function_class_ = nullptr;
  JSClassRef accessor_class_ = nullptr;
  int native_depth_ = 0;
  JSValueRef pending_exception_ = nullptr;
  UncaughtReporter reporter_;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_ENGINE_H_
