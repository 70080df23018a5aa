// Pages through the two processes: file:, a custom scheme and http: loads,
// script order, frames, navigation, redirects and reloads.
#include <map>
#include <mutex>

#include "cef_scheme.h"
#include "cef_task.h"
#include "runtime_fixture.h"
#include "testsupport/test_http_server.h"

namespace runtime_test {

namespace {

// Serves testres: URLs from a table, logging each call CEF-style handlers get.
struct SchemeLog {
  std::mutex mutex;
  std::vector<std::string> calls;
  bool all_on_io = true;
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
    all_on_io &= CefCurrentlyOn(TID_IO);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

class TableHandler : public CefResourceHandler {
 public:
  TableHandler(SchemeLog* log, const std::map<std::string, std::string>* table)
      : log_(log), table_(table) {}

  bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override {
    url_ = request->GetURL().ToString();
    log_->Add("ProcessRequest " + url_);
    if (url_.find("missing") != std::string::npos) return false;
    auto it = table_->find(url_);
    body_ = it == table_->end() ? std::string() : it->second;
    stall_ = url_.find("stall") != std::string::npos;
    // Headers come later, from another thread: Continue may be called anywhere.
    CefRefPtr<CefCallback> cb = callback;
    std::thread([cb] { cb->Continue(); }).detach();
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                          CefString& redirectUrl) override {
    log_->Add("GetResponseHeaders " + url_);
    size_t r = url_.find("redirect-to=");
    if (r != std::string::npos) {
      redirectUrl = url_.substr(r + 12);
      return;
    }
    response->SetStatus(200);
    response->SetMimeType(url_.find(".js") != std::string::npos ? "application/javascript"
                                                                : "text/html");
    response_length = static_cast<int64>(body_.size());
  }
  bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                    CefRefPtr<CefCallback>) override {
    log_->Add("ReadResponse " + url_);
    if (stall_) {
      bytes_read = 0;  // more later, which never comes
      return true;
    }
    size_t n = std::min(body_.size() - pos_, static_cast<size_t>(bytes_to_read));
    if (n == 0) return false;
    std::memcpy(data_out, body_.data() + pos_, n);
    pos_ += n;
    bytes_read = static_cast<int>(n);
    return true;
  }
  void Cancel() override { log_->Add("Cancel " + url_); }

 private:
  SchemeLog* log_;
  const std::map<std::string, std::string>* table_;
  std::string url_;
  std::string body_;
  size_t pos_ = 0;
  bool stall_ = false;
  IMPLEMENT_REFCOUNTING(TableHandler);
};

class TableFactory : public CefSchemeHandlerFactory {
 public:
  TableFactory(SchemeLog* log, const std::map<std::string, std::string>* table)
      : log_(log), table_(table) {}
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString& scheme,
                                       CefRefPtr<CefRequest> request) override {
    log_->Add("Create " + scheme.ToString() + " " + request->GetURL().ToString());
    return new TableHandler(log_, table_);
  }

 private:
  SchemeLog* log_;
  const std::map<std::string, std::string>* table_;
  IMPLEMENT_REFCOUNTING(TableFactory);
};

class PageLoadTest : public RuntimeTest {
 protected:
  // The navigations the render application saw: "url type redirect main".
  std::vector<std::string> Navigations() const {
    std::vector<std::string> out;
    for (const Event& e : Messages("Test.Navigation"))
      out.push_back(e.args[0].substr(2) + " " + e.args[1].substr(2) + " " + e.args[2].substr(2) +
                    " " + e.args[3].substr(2));
    return out;
  }
  // "created URL" / "released URL" for each context, in order.
  std::vector<std::string> Contexts() const {
    std::vector<std::string> out;
    for (const Event& e : recorder_->events) {
      if (e.kind != "message") continue;
      if (e.name == "Test.ContextCreated") out.push_back("created " + e.args[0].substr(2));
      if (e.name == "Test.ContextReleased") out.push_back("released " + e.args[0].substr(2));
    }
    return out;
  }
};

TEST_F(PageLoadTest, FilePageRunsInlineAndExternalScriptsInDocumentOrder) {
  WriteFile("two.js", "console.log('two');");
  WriteFile("four.js", "console.log('four ' + typeof window + ' ' + location.href);");
  WriteFile("index.html",
            "<html><head><script>console.log('one');</script>\n"
            "<script src='two.js'></script></head>\n"
            "<body><script>console.log('three');</script>\n"
            "<script type='text/template'>console.log('never');</script>\n"
            "<script src=\"sub/../four.js\"></script></body></html>");
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"one", "two", "three",
                                      "four object " + FileURL("index.html")}));
  EXPECT_EQ(Navigations(), (std::vector<std::string>{FileURL("index.html") + " 5 0 1"}));
  EXPECT_EQ(Contexts(), (std::vector<std::string>{"created " + FileURL("index.html")}));
}

TEST_F(PageLoadTest, UncaughtErrorsAndMissingScriptsGoToTheConsole) {
  WriteFile("index.html",
            "<script>\n\nthrow new Error('boom');</script>\n"
            "<script src='nothere.js'></script>\n"
            "<script>console.log('after');</script>");
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  std::vector<Event> errors;
  for (const Event& e : recorder_->events)
    if (e.kind == "error") errors.push_back(e);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].name, "Uncaught Error: boom");
  EXPECT_EQ(errors[0].args[0], FileURL("index.html"));
  EXPECT_EQ(errors[0].detail, 3);
  EXPECT_NE(errors[1].name.find("nothere.js"), std::string::npos);
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"after"}));
}

TEST_F(PageLoadTest, ScriptPageAndMissingDocument) {
  WriteFile("page.js", "console.log('script page ' + location.href);");
  ASSERT_TRUE(LoadAndWait(FileURL("page.js")));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"script page " + FileURL("page.js")}));

  EXPECT_FALSE(LoadAndWait(FileURL("absent.html")));
  const Event& failure = recorder_->events.back();
  EXPECT_EQ(failure.kind, "load-error");
  EXPECT_EQ(failure.code, ERR_FILE_NOT_FOUND);
}

TEST_F(PageLoadTest, CustomSchemeHandlerIsDrivenInOrderOnIOThread) {
  SchemeLog log;
  std::map<std::string, std::string> table = {
      {"testres:///file/page.html",
       "<script src='app.js'></script><script>console.log('inline')</script>"
       "<iframe src='stall.html'></iframe>"},
      {"testres:///file/app.js", "console.log('from app.js')"},
  };
  ASSERT_TRUE(CefRegisterSchemeHandlerFactory("testres", "", new TableFactory(&log, &table)));
  ASSERT_TRUE(host_->LoadURL(browser_, "testres:///file/page.html"));
  ASSERT_TRUE(RunUntil([&] { return ConsoleLines().size() == 2; }));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"from app.js", "inline"}));
  // The frame's document never finishes: navigating the page away abandons it.
  RunUntil([&] {
    std::vector<std::string> c = log.Calls();
    return !c.empty() && c.back() == "ReadResponse testres:///file/stall.html";
  });
  WriteFile("next.html", "<p>next</p>");
  ASSERT_TRUE(LoadAndWait(FileURL("next.html")));
  RunUntil([&] { return log.Calls().back() == "Cancel testres:///file/stall.html"; }, 2000);
  std::vector<std::string> calls = log.Calls();
  std::vector<std::string> expected = {
      "Create testres testres:///file/page.html", "ProcessRequest testres:///file/page.html",
      "GetResponseHeaders testres:///file/page.html", "ReadResponse testres:///file/page.html",
      "ReadResponse testres:///file/page.html",  // false: the end
      "Create testres testres:///file/app.js", "ProcessRequest testres:///file/app.js",
      "GetResponseHeaders testres:///file/app.js", "ReadResponse testres:///file/app.js",
      "ReadResponse testres:///file/app.js",
      "Create testres testres:///file/stall.html", "ProcessRequest testres:///file/stall.html",
      "GetResponseHeaders testres:///file/stall.html",
      "ReadResponse testres:///file/stall.html", "Cancel testres:///file/stall.html"};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(log.all_on_io);
}

TEST_F(PageLoadTest, RefusedAndRedirectedCustomSchemeLoads) {
  SchemeLog log;
  std::map<std::string, std::string> table = {
      {"testres:///file/final.html", "<script>console.log('final')</script>"}};
  CefRegisterSchemeHandlerFactory("testres", "", new TableFactory(&log, &table));
  EXPECT_FALSE(LoadAndWait("testres:///file/missing.html"));
  EXPECT_EQ(recorder_->events.back().kind, "load-error");
  ASSERT_TRUE(LoadAndWait("testres:///file/x?redirect-to=testres:///file/final.html"));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"final"}));
  std::vector<std::string> nav = Navigations();
  ASSERT_EQ(nav.size(), 3u);
  EXPECT_EQ(nav[2], "testres:///file/final.html 5 1 1");  // the hop is marked as a redirect
  // A load nobody can serve.
  EXPECT_FALSE(LoadAndWait("nosuchscheme:thing"));
  EXPECT_EQ(recorder_->events.back().code, ERR_UNKNOWN_URL_SCHEME);
}

TEST_F(PageLoadTest, HttpPagesRedirectsAndCancelledRedirects) {
  testing_http::TestHttpServer server;
  ASSERT_NE(server.Start(), 0);
  testing_http::Route page;
  page.body = "<script src='/lib.js'></script><script>console.log('page ' + location.href)</script>";
  server.SetRoute("/page.html", page);
  testing_http::Route lib;
  lib.content_type = "application/javascript";
  lib.body = "console.log('lib')";
  server.SetRoute("/lib.js", lib);
  testing_http::Route moved;
  moved.status = 302;
  moved.headers = {"Location: /page.html"};
  server.SetRoute("/start", moved);
  testing_http::Route away;
  away.status = 302;
  away.headers = {"Location: /cancel-me.html"};
  server.SetRoute("/away", away);

  ASSERT_TRUE(LoadAndWait(server.URL("/start")));
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"lib", "page " + server.URL("/page.html")}));
  EXPECT_EQ(Navigations(), (std::vector<std::string>{server.URL("/start") + " 5 0 1",
                                                      server.URL("/page.html") + " 5 1 1"}));

  // A redirect the application cancels leaves the page where it was.
  size_t before = Contexts().size();
  host_->LoadURL(browser_, server.URL("/away"));
  ASSERT_TRUE(RunUntil([&] { return Navigations().size() == 4; }));
  EXPECT_EQ(Navigations()[3], server.URL("/cancel-me.html") + " 5 1 1");
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(Contexts().size(), before);
  EXPECT_EQ(server.Hits("/cancel-me.html"), 0);

  // A 404 document is a failed load.
  EXPECT_FALSE(LoadAndWait(server.URL("/gone.html")));
  EXPECT_EQ(recorder_->events.back().code, ERR_HTTP_RESPONSE_CODE_FAILURE);
}

TEST_F(PageLoadTest, FramesGetTheirOwnContextsAndFinishBeforeThePage) {
  WriteFile("child.html",
            "<script>console.log('child ' + location.href + ' ' + (typeof parentOnly))</script>");
  WriteFile("index.html",
            "<script>var parentOnly = 1; console.log('parent')</script>"
            "<iframe name='c' src='child.html'></iframe>"
            "<iframe src='cancel-me.html'></iframe>"
            "<script>console.log('parent end')</script>");
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  // The page's load ends after its frame's scripts ran.
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"parent", "parent end",
                                      "child " + FileURL("child.html") + " undefined"}));
  std::vector<Event> created = Messages("Test.ContextCreated");
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].args[1], "b:1");
  EXPECT_EQ(created[1].args[0], "s:" + FileURL("child.html"));
  EXPECT_EQ(created[1].args[1], "b:0");
  EXPECT_NE(created[0].args[2], created[1].args[2]);  // frame identifiers differ
  std::vector<std::string> nav = Navigations();
  ASSERT_EQ(nav.size(), 3u);
  EXPECT_EQ(nav[1], FileURL("child.html") + " 5 0 0");
  EXPECT_EQ(nav[2], FileURL("cancel-me.html") + " 5 0 0");
  // The cancelled frame failed; the page still loaded.
  bool frame_failed = false;
  for (const Event& e : recorder_->events)
    frame_failed |= e.kind == "load-error" && !e.is_main && e.code == ERR_ABORTED;
  EXPECT_TRUE(frame_failed);
}

TEST_F(PageLoadTest, LocationNavigatesThroughTheHandler) {
  WriteFile("next.html", "<script>console.log('next')</script>");
  WriteFile("index.html",
            "<script>console.log('start'); location.href = 'cancel-me.html';"
            "console.log('still ' + location.href);</script>"
            "<script>setTimeout(function(){ location.href = 'next.html'; }, 5)</script>");
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  ASSERT_TRUE(WaitFor("console", "next"));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"start", "still " + FileURL("index.html"),
                                                      "next"}));
  EXPECT_EQ(Contexts(), (std::vector<std::string>{"created " + FileURL("index.html"),
                                                  "released " + FileURL("index.html"),
                                                  "created " + FileURL("next.html")}));
  std::vector<std::string> nav = Navigations();
  ASSERT_EQ(nav.size(), 3u);
  EXPECT_EQ(nav[1], FileURL("cancel-me.html") + " 5 0 1");
  EXPECT_EQ(nav[2], FileURL("next.html") + " 5 0 1");
}

TEST_F(PageLoadTest, ReloadGivesANewContext) {
  WriteFile("index.html", "<script>console.log('loaded ' + window.seen);</script>");
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  size_t from = recorder_->events.size();
  Send("Test.Eval", {"window.seen = 1; console.log('seen ' + window.seen); location.reload();"});
  ASSERT_TRUE(WaitFor("load", FileURL("index.html"), from));
  Send("Test.Eval", {"console.log('after reload ' + window.seen)"});
  ASSERT_TRUE(WaitFor("console", "after reload undefined"))
      << ::testing::PrintToString(ConsoleLines());
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"loaded undefined", "seen 1",
                                                      "loaded undefined",
                                                      "after reload undefined"}));
  std::vector<std::string> nav = Navigations();
  ASSERT_EQ(nav.size(), 2u);
  EXPECT_EQ(nav[1], FileURL("index.html") + " 3 0 1");  // NAVIGATION_RELOAD
  EXPECT_EQ(Contexts(), (std::vector<std::string>{"created " + FileURL("index.html"),
                                                  "released " + FileURL("index.html"),
                                                  "created " + FileURL("index.html")}));
}

}  // namespace
}  // namespace runtime_test
