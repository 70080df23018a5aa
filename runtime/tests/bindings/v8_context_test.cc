// Contexts: the enter/exit stack, the caller's context during native calls,
// evaluation, released contexts and the render-process callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_test_kit.h"
#include "runtime/cef_render_process_handler.h"
#include "v8_test_util.h"

namespace {

// Records the render-process callbacks and checks that each context callback
// runs with its context current.
class RecordingApp : public CefApp, public CefRenderProcessHandler {
 public:
  // One object is both app and handler, so the callbacks below all land in the same events list.
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  void OnWebKitInitialized() override { events.push_back("webkit"); }
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    events.push_back("browser+" + std::to_string(browser->GetIdentifier()));
  }
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override {
    events.push_back("browser-" + std::to_string(browser->GetIdentifier()));
  }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    EXPECT_TRUE(context->IsSame(CefV8Context::GetCurrentContext()));
    EXPECT_TRUE(context->IsSame(frame->GetV8Context()));
    // Native code writes into the new global before the tests run any script in it; the lifecycle
    // test reads marker back to tell which document a context belongs to.
    context->GetGlobal()->SetValue("marker", CefV8Value::CreateString(frame->GetURL()),
                                   V8_PROPERTY_ATTRIBUTE_NONE);
    events.push_back("context+" + frame->GetURL().ToString());
  }
  void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override {
    // The release callback comes before the context is torn down, so a handler can still use its
    // objects here.
    EXPECT_TRUE(context->IsValid());
    EXPECT_TRUE(context->IsSame(CefV8Context::GetCurrentContext()));
    events.push_back("context-" + frame->GetURL().ToString());
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    EXPECT_EQ(PID_BROWSER, source);
    events.push_back("message " + message->GetName().ToString() + " to " +
                     std::to_string(browser->GetIdentifier()));
    // This result becomes the return value of TestRenderer::Deliver: true for "Known", false for
    // another name.
    return message->GetName() == "Known";
  }

  std::vector<std::string> events;

  IMPLEMENT_REFCOUNTING(RecordingApp);
};

// The holder pattern of native callers: enter unless already current.
struct Holder {
  explicit Holder(CefRefPtr<CefV8Context> c) : context(c) {
    // InContext is asked first, so the current context is compared only when there is one. The
    // flag records that an entry was needed, not that Enter succeeded.
    entered = !(CefV8Context::InContext() && context->IsSame(CefV8Context::GetCurrentContext()));
    if (entered) context->Enter();
  }
  ~Holder() {
    if (entered) context->Exit();
  }
  CefRefPtr<CefV8Context> context;
  bool entered;
};

class V8ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer_.ok());
    browser_ = renderer_.CreateBrowser("http://localhost/a/main.html");
    main_ = browser_->GetMainFrame();
    child_ = renderer_.AddFrame(main_, "http://localhost/a/child.html", "kid");
  }

  // Members are destroyed in reverse order: the frame and browser references go first, then the
  // renderer, and app_ last, so the callbacks made during shutdown still have their handler.
  CefRefPtr<RecordingApp> app_ = new RecordingApp;
  runtime::testkit::TestRenderer renderer_{app_.get()};
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> main_, child_;
};

TEST_F(V8ContextTest, EnterAndExitNest) {
  CefRefPtr<CefV8Context> a = main_->GetV8Context(), b = child_->GetV8Context();
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_FALSE(a->IsSame(b));
  // The stack is now a alone; the block below puts b on top of it, and leaving the block must
  // bring a back as the current context.
  ASSERT_TRUE(a->Enter());
  EXPECT_TRUE(a->IsSame(CefV8Context::GetCurrentContext()));
  {
    Holder same(a);  // already current: no second entry
    EXPECT_FALSE(same.entered);
    Holder other(b);  // another context: entered and left
    EXPECT_TRUE(other.entered);
    EXPECT_TRUE(b->IsSame(CefV8Context::GetCurrentContext()));
    EXPECT_TRUE(b->IsSame(CefV8Context::GetEnteredContext()));
    EXPECT_FALSE(a->Exit());  // not the innermost
  }
  EXPECT_TRUE(a->IsSame(CefV8Context::GetCurrentContext()));
  EXPECT_TRUE(a->Exit());
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_FALSE(a->Exit());
}

TEST_F(V8ContextTest, NativeCallsRunInTheirOwnRealm) {
  CefRefPtr<CefV8Context> a = main_->GetV8Context(), b = child_->GetV8Context();
  std::vector<std::string> seen;
  // Made in the child's realm, called from either page's script: the engine
  // tells a native callback nothing about its caller, so the child's context
  // is the current one, and none is current after the call.
  ASSERT_TRUE(b->Enter());
  // Creating the function while b is entered ties it to the child's realm; the same function
  // object is then stored in both globals.
  CefRefPtr<CefV8Value> fn = CefV8Value::CreateFunction(
      "where", new LambdaHandler([&](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                                     CefRefPtr<CefV8Value>&, CefString&) {
        seen.push_back(CefV8Context::GetCurrentContext()->GetFrame()->GetName().ToString());
      }));
  a->GetGlobal()->SetValue("where", fn, V8_PROPERTY_ATTRIBUTE_NONE);
  b->GetGlobal()->SetValue("where", fn, V8_PROPERTY_ATTRIBUTE_NONE);
  b->Exit();
  EXPECT_TRUE(renderer_.Run(child_, "where()"));
  EXPECT_TRUE(renderer_.Run(main_, "where()"));
  // Two entries of "kid" show that the call from the main page also ran in the child's context;
  // following the caller would have given the main frame's name second.
  EXPECT_EQ((std::vector<std::string>{"kid", "kid"}), seen);
  EXPECT_FALSE(CefV8Context::InContext());
}

TEST_F(V8ContextTest, EvalGivesTheValueOrThePositionedException) {
  CefRefPtr<CefV8Context> context = main_->GetV8Context();
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  // The completion value is that of the last expression, 20 + 1 = 21, and the var declaration
  // leaves n on the global object, where the check below reads it.
  ASSERT_TRUE(context->Eval("var n = 20; n + 1", result, exception));
  EXPECT_EQ(21, result->GetIntValue());
  EXPECT_FALSE(exception);
  EXPECT_EQ(20, context->GetGlobal()->GetValue("n")->GetIntValue());

  // The engine words its own errors; the message starts with the kind.
  struct Case {
    const char* code;
    const char* message;
    // True where the script supplies the whole message; false where the engine words the rest, so
    // only the start is compared.
    bool exact;
    int line;
  } cases[] = {
      {"\n\nthrow new Error('boom')", "Uncaught Error: boom", true, 3},
      {"undefinedName + 1", "Uncaught ReferenceError: ", false, 1},
      {"\nfunction (", "Uncaught SyntaxError", false, 2},
      {"throw 'plain'", "Uncaught plain", true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(context->Eval(c.code, result, exception)) << c.code;
    ASSERT_TRUE(exception) << c.code;
    std::string message = exception->GetMessage().ToString();
    if (c.exact)
      EXPECT_EQ(c.message, message) << c.code;
    else
      EXPECT_EQ(0u, message.find(c.message)) << c.code << ": " << message;
    EXPECT_EQ(c.line, exception->GetLineNumber()) << c.code;
  }
  // The lambda returns the position of the name in the message, or npos if the engine left it out;
  // only its presence is checked, not where it stands.
  EXPECT_NE(std::string::npos, [&] {
    context->Eval("undefinedName + 1", result, exception);
    return exception->GetMessage().ToString().find("undefinedName");
  }());
  EXPECT_FALSE(CefV8Context::InContext());
}

TEST_F(V8ContextTest, PageScriptsReportUncaughtExceptionsOnTheConsole) {
  // An argument that is an object goes through its string form, and the three arguments are joined
  // by spaces into one line, "a 1 [object Object]".
  EXPECT_TRUE(renderer_.Run(main_, "console.log('a', 1, {}); console.error('bad')", "page.js"));
  EXPECT_FALSE(renderer_.Run(main_, "\nnull.x", "page.js", 10));
  std::vector<runtime::testkit::ConsoleLine> lines = renderer_.TakeConsole();
  ASSERT_EQ(3u, lines.size());
  EXPECT_FALSE(lines[0].error);
  EXPECT_EQ("a 1 [object Object]", lines[0].message);
  EXPECT_EQ("page.js", lines[0].source);
  EXPECT_EQ(1, lines[0].line);
  EXPECT_TRUE(lines[1].error);
  EXPECT_EQ("bad", lines[1].message);
  EXPECT_TRUE(lines[2].error);
  EXPECT_EQ(0u, lines[2].message.find("Uncaught TypeError")) << lines[2].message;
  EXPECT_EQ("page.js", lines[2].source);
  EXPECT_EQ(11, lines[2].line);
  EXPECT_EQ(browser_->GetIdentifier(), lines[2].browser_id);
}

TEST_F(V8ContextTest, AReleasedContextIsInvalidAndCallsIntoItDoNothing) {
  CefRefPtr<CefV8Context> context = child_->GetV8Context();
  int calls = 0;
  ASSERT_TRUE(context->Enter());
  InstallFunction(context, "count",
                  [&](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                      CefRefPtr<CefV8Value>&, CefString&) { ++calls; });
  context->Exit();
  std::string error;
  // The callback reaches count through the child's global, so any call that got through after the
  // release would raise calls.
  CefRefPtr<CefV8Value> callback = renderer_.Eval(child_, "(function () { count(); })", &error);
  ASSERT_TRUE(callback) << error;
  // Taken before the release, since GetGlobal returns nothing afterwards; this handle and the
  // callback must turn invalid with the context.
  CefRefPtr<CefV8Value> global = context->GetGlobal();

  renderer_.ReleaseContext(child_);
  EXPECT_FALSE(child_->GetV8Context());
  EXPECT_FALSE(context->IsValid());
  EXPECT_FALSE(context->Enter());
  EXPECT_FALSE(context->GetGlobal());
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_FALSE(context->Eval("count()", result, exception));
  EXPECT_FALSE(callback->IsValid());
  EXPECT_FALSE(global->IsValid());
  EXPECT_FALSE(callback->ExecuteFunction(nullptr, CefV8ValueList()));
  {
    Holder holder(context);  // Enter fails; the call still does nothing
    EXPECT_FALSE(callback->ExecuteFunction(nullptr, CefV8ValueList()));
  }
  EXPECT_FALSE(CefV8Context::InContext());
  // Three routes were tried, Eval, a bare call and a call inside Holder, and none reached the
  // native function.
  EXPECT_EQ(0, calls);
  // The context object itself still answers.
  EXPECT_EQ(child_.get(), context->GetFrame().get());
}

TEST_F(V8ContextTest, CallbacksFollowTheBrowserAndFrameLifecycle) {
  CefRefPtr<CefV8Context> old_context = main_->GetV8Context();
  EXPECT_EQ("http://localhost/a/main.html", renderer_.EvalString(main_, "marker"));
  EXPECT_EQ("http://localhost/a/child.html", renderer_.EvalString(child_, "marker"));
  EXPECT_EQ("object", renderer_.EvalString(child_, "typeof window.console"));
  // Only the main frame's context is replaced. The frame objects stay, so main_ is still usable
  // and the child is still counted below.
  renderer_.Reload(main_);
  EXPECT_FALSE(old_context->IsValid());
  EXPECT_TRUE(main_->GetV8Context()->IsValid());
  EXPECT_FALSE(main_->GetV8Context()->IsSame(old_context));
  EXPECT_EQ("http://localhost/a/main.html", renderer_.EvalString(main_, "marker"));

  EXPECT_EQ(2u, browser_->GetFrameCount());
  EXPECT_EQ(child_.get(), browser_->GetFrame("kid").get());
  EXPECT_EQ(main_.get(), child_->GetParent().get());
  EXPECT_TRUE(main_->IsMain());
  EXPECT_FALSE(child_->IsMain());

  // Navigation is the loader's: the frame only asks for it.
  child_->LoadURL("http://localhost/next.html");
  browser_->Reload();
  // The kit records requests without acting on them, so the child's URL is unchanged; the empty
  // string comes from Reload.
  EXPECT_EQ((std::vector<std::string>{"http://localhost/next.html", ""}), renderer_.TakeLoads());
  EXPECT_EQ("http://localhost/a/child.html", child_->GetURL().ToString());

  EXPECT_TRUE(renderer_.Deliver(browser_, CefProcessMessage::Create("Known")));
  EXPECT_FALSE(renderer_.Deliver(browser_, CefProcessMessage::Create("Other")));

  renderer_.DestroyBrowser(browser_);
  EXPECT_FALSE(main_->IsValid());
  EXPECT_FALSE(child_->IsValid());
  // Sending through a destroyed browser returns false, and the call adds no event.
  EXPECT_FALSE(browser_->SendProcessMessage(PID_BROWSER, CefProcessMessage::Create("Late")));
  // The list fixes the order: on reload the old context is released before the new one is made,
  // and on destruction the child's context goes before the main frame's, with the browser's own
  // callback last. Ids start at 1 in each TestRenderer, hence browser 1.
  EXPECT_EQ((std::vector<std::string>{"webkit", "browser+1", "context+http://localhost/a/main.html",
                                      "context+http://localhost/a/child.html",
                                      "context-http://localhost/a/main.html",
                                      "context+http://localhost/a/main.html", "message Known to 1",
                                      "message Other to 1", "context-http://localhost/a/child.html",
                                      "context-http://localhost/a/main.html", "browser-1"}),
            app_->events);
}

TEST_F(V8ContextTest, PageCodeSendsMessagesThroughItsBrowser) {
  CefRefPtr<CefV8Context> context = main_->GetV8Context();
  ASSERT_TRUE(context->Enter());
  InstallFunction(
      context, "send",
      [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
         CefRefPtr<CefV8Value>&, CefString&) {
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Zenno.Test.Request");
        message->GetArgumentList()->SetString(0, args[0]->GetStringValue());
        // The handler captures nothing and finds its browser through the current context, which
        // during a native call is the one the function was made in.
        CefV8Context::GetCurrentContext()->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
      });
  context->Exit();
  EXPECT_TRUE(renderer_.Run(main_, "send('hi')"));
  std::vector<runtime::testkit::SentMessage> sent = renderer_.TakeSentMessages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(browser_->GetIdentifier(), sent[0].browser_id);
  EXPECT_EQ(PID_BROWSER, sent[0].target);
  EXPECT_EQ("Zenno.Test.Request", sent[0].message->GetName().ToString());
  EXPECT_EQ("hi", sent[0].message->GetArgumentList()->GetString(0).ToString());
  // The first Take emptied the list, so the message is handed out once.
  EXPECT_TRUE(renderer_.TakeSentMessages().empty());
}

TEST_F(V8ContextTest, PagesMayHoldMoreThanTheEngineLibraryDefaultHeap) {
  // About 100 MB of live objects; the library's default limit is 32 MiB.
  EXPECT_EQ("2000000", renderer_.EvalString(main_,
                                            "var big = [];"
                                            "for (var i = 0; i < 2e6; ++i) big.push({i: i});"
                                            "big.length"));
  // The array is a global variable, so its objects stay reachable until it is cleared; a script
  // that still completes also shows that the engine works after the growth.
  EXPECT_TRUE(renderer_.Run(main_, "big = null"));
}

}  // namespace
