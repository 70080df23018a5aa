// A render application of the tests' own: it reports what the runtime does to
// it (navigations, contexts, messages) to the browser process as process
// messages, and gives pages a `testapp` global to send messages.
//
// Navigations to URLs containing "cancel-me" are cancelled. Messages it obeys:
//   Test.Echo       answers Test.Echo.Reply with the same arguments
//   Test.Eval       runs argument 0 in the main frame's context
//   Test.Crash      dies of SIGSEGV
//   Test.Garbage    writes bytes that are no frame to the channel
//   Test.StopReading  keeps the renderer thread, and so the channel, busy for
//                   argument 0 milliseconds
// Any other message is answered with Test.Received [name, arguments...].
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "cef_app.h"
#include "cef_browser.h"
#include "cef_command_line.h"
#include "cef_frame.h"
#include "cef_process_message.h"
#include "cef_render_process_handler.h"
#include "cef_request.h"
#include "cef_scheme.h"
#include "cef_v8.h"
#include "cef_values.h"

namespace {

void CopyArgs(CefRefPtr<CefListValue> from, int from_index, CefRefPtr<CefListValue> to,
              int to_index) {
  for (int k = from_index; k < static_cast<int>(from->GetSize()); ++k, ++to_index) {
    switch (from->GetType(k)) {
      case VTYPE_BOOL: to->SetBool(to_index, from->GetBool(k)); break;
      case VTYPE_INT: to->SetInt(to_index, from->GetInt(k)); break;
      case VTYPE_DOUBLE: to->SetDouble(to_index, from->GetDouble(k)); break;
      case VTYPE_STRING: to->SetString(to_index, from->GetString(k)); break;
      default: to->SetNull(to_index); break;
    }
  }
}

void Report(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  if (browser) browser->SendProcessMessage(PID_BROWSER, message);
}

// testapp.send(name, ...args)
class SendHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>&, CefString& exception) override {
    if (arguments.empty() || !arguments[0]->IsString()) {
      exception = "testapp.send needs a message name";
      return true;
    }
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(arguments[0]->GetStringValue());
    CefRefPtr<CefListValue> args = m->GetArgumentList();
    for (size_t k = 1; k < arguments.size(); ++k) {
      int i = static_cast<int>(k - 1);
      CefRefPtr<CefV8Value> a = arguments[k];
      if (a->IsBool())
        args->SetBool(i, a->GetBoolValue());
      else if (a->IsInt())
        args->SetInt(i, a->GetIntValue());
      else if (a->IsDouble())
        args->SetDouble(i, a->GetDoubleValue());
      else if (a->IsString())
        args->SetString(i, a->GetStringValue());
      else
        args->SetNull(i);
    }
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    Report(context ? context->GetBrowser() : nullptr, m);
    return true;
  }
  IMPLEMENT_REFCOUNTING(SendHandler);
};

class TestApp : public CefApp, public CefRenderProcessHandler {
 public:
  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override {
    registrar->AddCustomScheme("testres", false, false, false);
  }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("Test.BrowserCreated");
    m->GetArgumentList()->SetInt(0, browser->GetIdentifier());
    Report(browser, m);
  }

  bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefRequest> request, NavigationType navigation_type,
                          bool is_redirect) override {
    std::string url = request->GetURL().ToString();
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("Test.Navigation");
    CefRefPtr<CefListValue> args = m->GetArgumentList();
    args->SetString(0, url);
    args->SetInt(1, navigation_type);
    args->SetBool(2, is_redirect);
    args->SetBool(3, frame->IsMain());
    Report(browser, m);
    return url.find("cancel-me") != std::string::npos;
  }

  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    CefRefPtr<CefV8Value> testapp = CefV8Value::CreateObject(nullptr);
    testapp->SetValue("send", CefV8Value::CreateFunction("send", new SendHandler()),
                      V8_PROPERTY_ATTRIBUTE_NONE);
    context->GetGlobal()->SetValue("testapp", testapp, V8_PROPERTY_ATTRIBUTE_NONE);
    ReportContext("Test.ContextCreated", browser, frame);
  }

  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context>) override {
    ReportContext("Test.ContextReleased", browser, frame);
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    std::string name = message->GetName().ToString();
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (name == "Test.Echo") {
      CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("Test.Echo.Reply");
      CopyArgs(args, 0, reply->GetArgumentList(), 0);
      Report(browser, reply);
    } else if (name == "Test.Eval") {
      CefRefPtr<CefV8Context> context = browser->GetMainFrame()->GetV8Context();
      CefRefPtr<CefV8Value> result;
      CefRefPtr<CefV8Exception> exception;
      if (context) context->Eval(args->GetString(0), result, exception);
    } else if (name == "Test.Crash") {
      // The engine catches abort() and SIGSEGV of its own; this is a plain crash.
      signal(SIGSEGV, SIG_DFL);
      raise(SIGSEGV);
    } else if (name == "Test.StopReading") {
      std::this_thread::sleep_for(std::chrono::milliseconds(args->GetInt(0)));
    } else if (name == "Test.Garbage") {
      int fd = std::atoi(
          CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("ipc-fd").ToString().c_str());
      // A length far beyond what any frame may have.
      const unsigned char junk[] = {0xff, 0xff, 0xff, 0x7f, 1, 2, 3, 4};
      (void)!write(fd, junk, sizeof junk);
    } else {
      CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("Test.Received");
      reply->GetArgumentList()->SetString(0, name);
      CopyArgs(args, 0, reply->GetArgumentList(), 1);
      Report(browser, reply);
    }
    return true;
  }

 private:
  void ReportContext(const char* name, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(name);
    m->GetArgumentList()->SetString(0, frame->GetURL());
    m->GetArgumentList()->SetBool(1, frame->IsMain());
    m->GetArgumentList()->SetDouble(2, static_cast<double>(frame->GetIdentifier()));
    Report(browser, m);
  }

  IMPLEMENT_REFCOUNTING(TestApp);
};

}  // namespace

int main(int argc, char** argv) {
  CefMainArgs args(argc, argv);
  CefRefPtr<TestApp> app = new TestApp();
  int code = CefExecuteProcess(args, app.get(), nullptr);
  // Started without --type: not meant to be run by hand.
  return code < 0 ? 2 : code;
}
