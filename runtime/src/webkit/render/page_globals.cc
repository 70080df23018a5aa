/*
 * Gives a page its console, timers and rejection reports on JavaScriptCore, and routes what
 * scripts print or fail at to the host. InstallPageGlobals wraps the console methods around a
 * native sink through a JavaScript factory, binds four timer functions to one shared Timers
 * handler, and hooks the engine's unhandled rejection callback. Timers fire as delayed renderer
 * tasks that enter their context again. ReleasePageGlobals undoes the rejection hook and has to
 * run before the context is invalidated, while its JavaScript context is still there.
 */
#include "webkit/render/page_globals.h"

#include <map>
#include <string>

#include "runtime/cef_task.h"
#include "webkit/render/jsc_engine.h"
#include "webkit/render/jsc_private.h"
#include "webkit/render/jsc_string.h"
#include "webkit/render/render_host.h"
#include "webkit/render/v8_context_impl.h"
#include "webkit/render/v8_value_impl.h"

namespace runtime::webkit {

namespace {

// The calling script's position from the second line of an Error's stack
// ("log@...", then "global code@page.js:1:9").
void CallerPosition(const std::string& stack, std::string* url, int* line) {
  size_t start = stack.find('\n');
  if (start == std::string::npos) return;
  // Without a second newline the count wraps to a huge value, and substr then stops at the end of
  // the string.
  std::string frame = stack.substr(start + 1, stack.find('\n', start + 1) - start - 1);
  size_t at = frame.find('@');
  if (at == std::string::npos) return;
  std::string where = frame.substr(at + 1);
  // Searching from the right keeps colons that belong to the URL, such as the one before a port,
  // inside the URL.
  size_t column_colon = where.rfind(':');
  // A colon at 0 would make `column_colon - 1` wrap and search the whole string again.
  if (column_colon == std::string::npos || column_colon == 0) return;
  size_t line_colon = where.rfind(':', column_colon - 1);
  if (line_colon == std::string::npos) return;
  *url = where.substr(0, line_colon);
  *line = std::atoi(where.substr(line_colon + 1, column_colon - line_colon - 1).c_str());
}

class ConsoleHandler : public CefV8Handler {
 public:
  explicit ConsoleHandler(RenderHost* host) : host_(host) {}
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
               CefRefPtr<CefV8Value>&, CefString&) override {
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    // The factory's sink call passes the error flag, the joined text and the stack, in that order.
    // Without a client or a current context the line is dropped.
    if (args.size() < 3 || !host_->client() || !context) return true;
    std::string url;
    int line = 0;
    CallerPosition(args[2]->GetStringValue().ToString(), &url, &line);
    host_->client()->OnConsoleMessage(context->GetBrowser()->GetIdentifier(),
                                      args[0]->GetBoolValue()
                                          ? runtime::webkit::RenderHostClient::CONSOLE_ERROR
                                          : runtime::webkit::RenderHostClient::CONSOLE_LOG,
                                      args[1]->GetStringValue().ToString(), url, line);
    return true;
  }

 private:
  RenderHost* host_;
  IMPLEMENT_REFCOUNTING(ConsoleHandler);
};

// Console lines reach the driver with the calling script's position; a
// console the engine already has keeps working after its methods.
const char kConsoleFactory[] =
    "(function (sink, original) {"
    "  var target = original || {};"
    "  ['log', 'info', 'debug', 'warn', 'error'].forEach(function (name) {"
    "    var error = name === 'warn' || name === 'error';"
    "    var inner = original && original[name];"
    "    target[name] = function () {"
    "      var parts = [];"
    "      for (var i = 0; i < arguments.length; ++i) parts.push(String(arguments[i]));"
    "      sink(error, parts.join(' '), new Error().stack || '');"
    "      if (inner) return inner.apply(original, arguments);"
    "    };"
    "  });"
    "  return target;"
    "})";

// The timers of one context.
class Timers : public CefV8Handler {
 public:
  Timers(RenderHost* host, CefRefPtr<CefV8Context> context) : host_(host), context_(context) {}

  // The function name picks the operation, since all four globals share this handler. For a first
  // call setInterval(f, 50, 'a') the entry gets interval_ms 50 and args ['a'], and the page
  // receives id 1.
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
               CefRefPtr<CefV8Value>& retval, CefString&) override {
    if (name == "clearTimeout" || name == "clearInterval") {
      // Clearing only removes the map entry. The task already posted still runs, finds no entry in
      // Fire and does nothing; an unknown id is harmless.
      if (!args.empty()) timers_.erase(args[0]->GetIntValue());
      return true;
    }
    if (args.empty()) return true;
    Timer timer;
    // Anything but a function is kept as source text and evaluated when the timer fires.
    if (args[0]->IsFunction())
      timer.callback = args[0];
    else
      timer.code = args[0]->GetStringValue();
    int64 delay = args.size() > 1 ? static_cast<int64>(args[1]->GetDoubleValue()) : 0;
    if (delay < 0) delay = 0;
    for (size_t i = 2; i < args.size(); ++i) timer.args.push_back(args[i]);
    // A negative interval marks a one-shot timer, so setInterval with delay 0 still repeats.
    timer.interval_ms = name == "setInterval" ? delay : -1;
    int id = next_id_++;
    timers_[id] = timer;
    Arm(id, delay);
    retval = CefV8Value::CreateInt(id);
    return true;
  }

  // Runs one due timer. A cleared timer or an invalidated context ends it here, and an interval is
  // then not armed again.
  void Fire(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end() || !context_->IsValid()) return;
    // A copy, because the entry may be erased below or by the callback itself while its function
    // and arguments are still in use.
    Timer timer = it->second;
    // Settled before the callback runs, so clearInterval from inside the callback also disarms the
    // task just posted.
    if (timer.interval_ms < 0)
      timers_.erase(it);
    else
      Arm(id, timer.interval_ms);
    context_->Enter();
    if (timer.callback) {
      timer.callback->ExecuteFunction(nullptr, timer.args);
    } else {
      CefRefPtr<CefV8Value> result;
      CefRefPtr<CefV8Exception> exception;
      // Eval can also fail without an exception, which leaves nothing to report.
      if (!context_->Eval(timer.code, result, exception) && exception)
        host_->ReportException(static_cast<V8ContextImpl*>(context_.get()), exception);
    }
    context_->Exit();
  }

 private:
  struct Timer {
    CefRefPtr<CefV8Value> callback;
    CefString code;
    CefV8ValueList args;
    // Repeat delay in milliseconds, or -1 for a timer that fires once.
    int64 interval_ms;
  };

  class FireTask : public CefTask {
   public:
    // The counted reference keeps the Timers object alive until the task is gone, even if the page
    // has dropped its functions.
    FireTask(CefRefPtr<Timers> timers, int id) : timers_(timers), id_(id) {}
    void Execute() override { timers_->Fire(id_); }

   private:
    CefRefPtr<Timers> timers_;
    int id_;
    IMPLEMENT_REFCOUNTING(FireTask);
  };

  void Arm(int id, int64 delay) { CefPostDelayedTask(TID_RENDERER, new FireTask(this, id), delay); }

  RenderHost* host_;
  CefRefPtr<CefV8Context> context_;
  std::map<int, Timer> timers_;
  // Ids only go up, so a late task of a cleared timer can't hit a newer one.
  int next_id_ = 1;
  IMPLEMENT_REFCOUNTING(Timers);
};

// Receives the engine's call for an unhandled rejection, with the promise first and the reason
// second, and reports the reason as an uncaught exception of the current context.
class RejectionHandler : public CefV8Handler {
 public:
  explicit RejectionHandler(RenderHost* host) : host_(host) {}
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
               CefRefPtr<CefV8Value>&, CefString&) override {
    V8ContextImpl* context = static_cast<V8ContextImpl*>(CefV8Context::GetCurrentContext().get());
    JSValueRef reason = args.size() > 1 ? V8ValueImpl::Unwrap(args[1]) : nullptr;
    if (!context || !context->ctx() || !reason) return true;
    host_->ReportException(context, host_->engine()->MakeException(
                                        context->ctx(), reason, "Uncaught (in promise) ", "", 0));
    return true;
  }

 private:
  RenderHost* host_;
  IMPLEMENT_REFCOUNTING(RejectionHandler);
};

}  // namespace

// The factory changes an existing console object in place, so its other methods and its identity
// survive; only a newly made console has to be stored on the global.
void InstallConsole(RenderHost* host, CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> factory;
  CefRefPtr<CefV8Exception> exception;
  if (!global || !context->Eval(kConsoleFactory, factory, exception)) return;
  CefRefPtr<CefV8Value> original = global->GetValue("console");
  CefRefPtr<CefV8Value> console = factory->ExecuteFunction(
      nullptr,
      CefV8ValueList{CefV8Value::CreateFunction("console", new ConsoleHandler(host)),
                     original && original->IsObject() ? original : CefV8Value::CreateNull()});
  if (console && !(original && original->IsObject()))
    global->SetValue("console", console, V8_PROPERTY_ATTRIBUTE_DONTENUM);
}

void InstallPageGlobals(RenderHost* host, CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  V8ContextImpl* impl = static_cast<V8ContextImpl*>(context.get());
  const CefV8PropertyAttribute hidden = V8_PROPERTY_ATTRIBUTE_DONTENUM;
  global->SetValue("window", global, V8_PROPERTY_ATTRIBUTE_DONTDELETE);
  InstallConsole(host, context);

  CefRefPtr<Timers> timers = new Timers(host, context);
  for (const char* name : {"setTimeout", "clearTimeout", "setInterval", "clearInterval"})
    global->SetValue(name, CefV8Value::CreateFunction(name, timers.get()), hidden);

  CefRefPtr<CefV8Value> on_rejection =
      CefV8Value::CreateFunction("onRejection", new RejectionHandler(host));
  if (JSValueRef fn = V8ValueImpl::Unwrap(on_rejection))
    JSGlobalContextSetUnhandledRejectionCallback(impl->ctx(), const_cast<JSObjectRef>(fn), nullptr);
  // Tells ReleasePageGlobals that this context's rejection slot was set up here.
  impl->set_has_page_globals();
}

// Contexts that never got page globals are left alone, so a callback set by someone else on their
// global stays.
void ReleasePageGlobals(RenderHost* host, V8ContextImpl* context) {
  // The engine takes no empty callback, so the slot gets a function of the
  // anchor's realm instead.
  JSObjectRef inert = host->engine()->inert_function();
  if (context->has_page_globals() && context->ctx() && inert)
    JSGlobalContextSetUnhandledRejectionCallback(context->ctx(), inert, nullptr);
}

}  // namespace runtime::webkit
