/*
 * Gives a document's global its console and timer functions as native JavaScript functions. The
 * natives keep no state: they look up the V8ContextImpl of the current realm, so one set of
 * functions serves every window. Console calls join their arguments into one line for the engine's
 * ReportConsole, while timer calls wrap the callback and its arguments and leave the scheduling to
 * the context. Without a valid context they return normally and do nothing.
 */
#include "spidermonkey/window_globals.h"

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <string>

#include "spidermonkey/v8_context_impl.h"
#include "spidermonkey/v8_value_impl.h"

namespace cefimpl {

namespace {

// The context of the window whose function was called: natives run in the
// realm of the global they were defined on.
V8ContextImpl* OwnContext(JSContext* cx) {
  V8ContextImpl* context = V8ContextImpl::FromRealm(JS::GetCurrentRealmOrNull(cx));
  return context && context->IsValid() ? context : nullptr;
}

bool Print(JSContext* cx, unsigned argc, JS::Value* vp, bool error) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  V8ContextImpl* context = OwnContext(cx);
  if (!context) return true;
  std::u16string line;
  for (unsigned i = 0; i < args.length(); ++i) {
    if (i) line += u' ';
    line += JsValueToUTF16(cx, args[i], u"[object]");
  }
  JS::AutoFilename file;
  unsigned lineno = 0;
  // Failing to find a scripted caller must not lose the message or leave an exception pending
  // behind a true return, so it is reported with an empty file name.
  if (!JS::DescribeScriptedCaller(cx, &file, &lineno)) JS_ClearPendingException(cx);
  context->engine()->ReportConsole(context, error, CefString(line).ToString(),
                                   file.get() ? file.get() : "", static_cast<int>(lineno));
  return true;
}

bool ConsoleLog(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Print(cx, argc, vp, false);
}

bool ConsoleError(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Print(cx, argc, vp, true);
}

// setTimeout(callback or code, delay, ...arguments) and setInterval alike.
bool AddTimer(JSContext* cx, unsigned argc, JS::Value* vp, bool repeat) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Set before the early return, so a dead context or a call without arguments yields id 0.
  args.rval().setInt32(0);
  V8ContextImpl* context = OwnContext(cx);
  if (!context || args.length() == 0) return true;
  JsEngine* engine = context->engine();
  CefRefPtr<CefV8Value> callback;
  std::u16string code;
  if (args[0].isObject() && JS::IsCallable(&args[0].toObject())) {
    callback = V8ValueImpl::Wrap(engine, args[0], context);
  } else {
    // ToString may run script and throw; returning false passes that exception to the caller. For
    // example, setTimeout(5) gets the code "5".
    JS::RootedString str(cx, JS::ToString(cx, args[0]));
    if (!str) return false;
    code = JsStringToUTF16(cx, str);
  }
  int32_t delay = 0;
  // The delay is a WebIDL long: ToInt32, negative counts as 0.
  if (args.length() > 1 && !JS::ToInt32(cx, args[1], &delay)) return false;
  CefV8ValueList extra;
  for (unsigned i = 2; i < args.length(); ++i)
    extra.push_back(V8ValueImpl::Wrap(engine, args[i], context));
  // setTimeout(f, 4294967295, 'a') arrives here with a delay of -1, passed on as 0, and 'a' as the
  // one extra argument.
  args.rval().setInt32(context->AddTimer(callback, code, extra, delay < 0 ? 0 : delay, repeat));
  return true;
}

bool SetTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
  return AddTimer(cx, argc, vp, false);
}

bool SetInterval(JSContext* cx, unsigned argc, JS::Value* vp) {
  return AddTimer(cx, argc, vp, true);
}

bool ClearTimer(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  V8ContextImpl* context = OwnContext(cx);
  int32_t id = 0;
  if (!context || args.length() == 0) return true;
  if (!JS::ToInt32(cx, args[0], &id)) return false;
  context->ClearTimer(id);
  return true;
}

// ReportConsole gets just an error flag, so info and debug are reported like log, and warn like
// error.
const JSFunctionSpec kConsoleFunctions[] = {
    JS_FN("log", ConsoleLog, 0, JSPROP_ENUMERATE),
    JS_FN("info", ConsoleLog, 0, JSPROP_ENUMERATE),
    JS_FN("debug", ConsoleLog, 0, JSPROP_ENUMERATE),
    JS_FN("warn", ConsoleError, 0, JSPROP_ENUMERATE),
    JS_FN("error", ConsoleError, 0, JSPROP_ENUMERATE),
    JS_FS_END};

const JSFunctionSpec kWindowFunctions[] = {
    JS_FN("setTimeout", SetTimeout, 2, JSPROP_ENUMERATE),
    JS_FN("setInterval", SetInterval, 2, JSPROP_ENUMERATE),
    JS_FN("clearTimeout", ClearTimer, 1, JSPROP_ENUMERATE),
    JS_FN("clearInterval", ClearTimer, 1, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

// Stops at the first failure, leaving what was already defined in place. Scripts cannot replace
// window, but console and self stay writable.
bool InstallWindowGlobals(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject console(cx, JS_NewPlainObject(cx));
  return console && JS_DefineFunctions(cx, console, kConsoleFunctions) &&
         JS_DefineProperty(cx, global, "console", console, 0) &&
         JS_DefineFunctions(cx, global, kWindowFunctions) &&
         JS_DefineProperty(cx, global, "window", global, JSPROP_READONLY | JSPROP_PERMANENT) &&
         JS_DefineProperty(cx, global, "self", global, 0);
}

}  // namespace cefimpl
