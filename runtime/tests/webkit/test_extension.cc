// A web process extension for the engine's own tests: every frame gets
// `engineTest.send(name, ...args)`, which sends a process message to the
// browser, and messages from the browser call the main frame's
// `onEngineMessage(name, ...args)`; "Engine.Echo" comes straight back.
#include <webkit2/webkit-web-extension.h>

#include "runtime/cef_app.h"
#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_request.h"
#include "runtime/cef_v8.h"
#include "webkit/web_process/web_process.h"

namespace {

// Backs the script function `send`. It keeps no state of its own: each call builds one message
// from its arguments and finds the browser through the context that is current during the call.
class SendHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
               CefRefPtr<CefV8Value>&, CefString& exception) override {
    if (args.empty() || !args[0]->IsString()) {
      // Returning true marks the call as handled, which is what lets the exception text set here
      // be thrown into the calling script.
      exception = "send needs a message name";
      return true;
    }
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(args[0]->GetStringValue());
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    for (size_t i = 1; i < args.size(); ++i) {
      // The name takes args[0], so each later argument moves down by one: send("A", true, 7) gives
      // a list with true at 0 and 7 at 1.
      int k = static_cast<int>(i - 1);
      CefRefPtr<CefV8Value> a = args[i];
      // Int is asked before double, so a number that answers to both travels as an int. Objects,
      // arrays and whatever else has no branch become null, which keeps the later arguments at
      // their positions.
      if (a->IsBool())
        list->SetBool(k, a->GetBoolValue());
      else if (a->IsInt())
        list->SetInt(k, a->GetIntValue());
      else if (a->IsDouble())
        list->SetDouble(k, a->GetDoubleValue());
      else if (a->IsString())
        list->SetString(k, a->GetStringValue());
      else
        list->SetNull(k);
    }
    CefV8Context::GetCurrentContext()->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
    return true;
  }
  IMPLEMENT_REFCOUNTING(SendHandler);
};

// One object serves as both the app and its render process handler, so the runtime reaches the
// callbacks below through GetRenderProcessHandler.
class TestApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    // Built anew for each context, because a script object belongs to the context it was made in.
    // The announcement comes last, so the browser hears of a context only after `engineTest` has
    // been set on its global.
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
    object->SetValue("send", CefV8Value::CreateFunction("send", new SendHandler),
                     V8_PROPERTY_ATTRIBUTE_NONE);
    object->SetValue("isMain", CefV8Value::CreateBool(frame->IsMain()), V8_PROPERTY_ATTRIBUTE_NONE);
    context->GetGlobal()->SetValue("engineTest", object, V8_PROPERTY_ATTRIBUTE_NONE);
    Announce(frame, "Engine.ContextCreated");
  }

  void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context>) override {
    Announce(frame, "Engine.ContextReleased");
  }

  bool OnBeforeNavigation(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                          NavigationType, bool) override {
    // The rule of the tests: URLs that name "blocked" do not load.
    return request->GetURL().ToString().find("blocked") != std::string::npos;
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    // Sent straight back, for the round trip benchmark.
    if (message->GetName() == "Engine.Echo")
      return browser->SendProcessMessage(PID_BROWSER, message);
    // Messages go to the main frame only, whichever frame the browser had in mind. Script values
    // may be made and called only inside an entered context, so without one the message is
    // reported as not handled.
    CefRefPtr<CefV8Context> context = browser->GetMainFrame()->GetV8Context();
    if (!context || !context->Enter()) return false;
    // Looked up afresh for each message, so a page may define or replace the function at any time.
    // When there is none, the message is dropped but still counts as handled.
    CefRefPtr<CefV8Value> callback = context->GetGlobal()->GetValue("onEngineMessage");
    if (callback && callback->IsFunction()) {
      // The name goes first, so list entry k arrives as script argument k + 1. Types without a
      // case below arrive as null, again to hold the positions.
      CefV8ValueList args{CefV8Value::CreateString(message->GetName())};
      CefRefPtr<CefListValue> list = message->GetArgumentList();
      for (size_t i = 0; i < list->GetSize(); ++i) {
        int k = static_cast<int>(i);
        switch (list->GetType(k)) {
          case VTYPE_BOOL: args.push_back(CefV8Value::CreateBool(list->GetBool(k))); break;
          case VTYPE_INT: args.push_back(CefV8Value::CreateInt(list->GetInt(k))); break;
          case VTYPE_DOUBLE: args.push_back(CefV8Value::CreateDouble(list->GetDouble(k))); break;
          case VTYPE_STRING: args.push_back(CefV8Value::CreateString(list->GetString(k))); break;
          default: args.push_back(CefV8Value::CreateNull()); break;
        }
      }
      callback->ExecuteFunction(nullptr, args);
    }
    // Pairs with the Enter above. Each path that entered the context comes through here, and a
    // return added in between would leave it entered.
    context->Exit();
    return true;
  }

  // The browser hears of each context: its frame's URL and whether it is the main frame.
  static void Announce(CefRefPtr<CefFrame> frame, const char* name) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    message->GetArgumentList()->SetString(0, frame->GetURL());
    message->GetArgumentList()->SetBool(1, frame->IsMain());
    frame->SendProcessMessage(PID_BROWSER, message);
  }

  IMPLEMENT_REFCOUNTING(TestApp);
};

}  // namespace

// WebKit finds this function by its exact name when it loads the extension module, hence the C
// linkage and the export.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  runtime::webkit::StartWebProcess(extension, new TestApp);
}
