// Local files reach only local pages: a web or scheme page gets no file:
// script, frame or navigation, also not through a redirect.
#include <cstring>
#include <string>

#include "cef_scheme.h"
#include "runtime_fixture.h"
#include "testsupport/test_http_server.h"

namespace runtime_test {

namespace {

// Serves one page for every testres: URL.
class OnePageHandler : public CefResourceHandler {
 public:
  explicit OnePageHandler(std::string body) : body_(std::move(body)) {}
  bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
    callback->Continue();
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& length, CefString&) override {
    response->SetStatus(200);
    response->SetMimeType("text/html");
    length = static_cast<int64>(body_.size());
  }
  bool ReadResponse(void* out, int size, int& read, CefRefPtr<CefCallback>) override {
    size_t n = std::min(body_.size() - pos_, static_cast<size_t>(size));
    if (n == 0) return false;
    std::memcpy(out, body_.data() + pos_, n);
    pos_ += n;
    read = static_cast<int>(n);
    return true;
  }
  void Cancel() override {}

 private:
  std::string body_;
  size_t pos_ = 0;
  IMPLEMENT_REFCOUNTING(OnePageHandler);
};

class OnePageFactory : public CefSchemeHandlerFactory {
 public:
  explicit OnePageFactory(std::string body) : body_(std::move(body)) {}
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString&, CefRefPtr<CefRequest>) override {
    return new OnePageHandler(body_);
  }

 private:
  std::string body_;
  IMPLEMENT_REFCOUNTING(OnePageFactory);
};

class LocalFilesTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    WriteFile("secret.js", "console.log('secret read')");
    WriteFile("secret.html", "<script>console.log('secret frame')</script>");
  }

  // A page that tries every way to a local file, and says when it is done.
  std::string Attempts() const {
    return "<script src='" + FileURL("secret.js") + "'></script>"
           "<iframe src='" + FileURL("secret.html") + "'></iframe>"
           "<script>console.log('page ran')</script>";
  }

  // The frame loads refused as a local file.
  int RefusedFrames() const {
    int n = 0;
    for (const Event& e : recorder_->events)
      n += e.kind == "load-error" && !e.is_main && e.code == ERR_ACCESS_DENIED;
    return n;
  }
  bool ScriptRefused() const {
    for (const Event& e : recorder_->events)
      if (e.kind == "error" && e.name.find("Failed to load script: " + FileURL("secret.js")) == 0)
        return true;
    return false;
  }
};

TEST_F(LocalFilesTest, AWebPageGetsNoLocalScriptFrameOrRedirect) {
  testing_http::TestHttpServer server;
  ASSERT_NE(server.Start(), 0);
  testing_http::Route page;
  page.body = Attempts();
  server.SetRoute("/page.html", page);
  testing_http::Route to_file;
  to_file.status = 302;
  to_file.headers = {"Location: " + FileURL("secret.js")};
  server.SetRoute("/to-file.js", to_file);
  server.SetRoute("/to-file.html", to_file);
  testing_http::Route redirected;
  redirected.body = "<script src='/to-file.js'></script><script>console.log('second ran')</script>";
  server.SetRoute("/second.html", redirected);

  ASSERT_TRUE(LoadAndWait(server.URL("/page.html")));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"page ran"}));
  EXPECT_TRUE(ScriptRefused());
  EXPECT_EQ(RefusedFrames(), 1);

  ASSERT_TRUE(LoadAndWait(server.URL("/second.html")));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"page ran", "second ran"}));
  EXPECT_FALSE(LoadAndWait(server.URL("/to-file.html")));
  EXPECT_EQ(recorder_->events.back().code, ERR_ACCESS_DENIED);
}

TEST_F(LocalFilesTest, ASchemePageGetsNoLocalFileAndScriptCannotNavigateToOne) {
  CefRegisterSchemeHandlerFactory(
      "testres", "",
      new OnePageFactory(Attempts() + "<script>setTimeout(function () { location.href = '" +
                         FileURL("secret.html") + "'; testapp.send('Test.Navigated'); }, 1)"
                         "</script>"));
  ASSERT_TRUE(LoadAndWait("testres:///page.html"));
  ASSERT_TRUE(WaitFor("message", "Test.Navigated"));
  ASSERT_TRUE(RunUntil([&] {
    for (const Event& e : recorder_->events)
      if (e.kind == "load-error" && e.is_main && e.code == ERR_ACCESS_DENIED) return true;
    return false;
  }));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"page ran"}));
  EXPECT_TRUE(ScriptRefused());
  EXPECT_EQ(RefusedFrames(), 1);
}

TEST_F(LocalFilesTest, AFilePageLoadsLocalScriptsAndFrames) {
  WriteFile("index.html", Attempts());
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"secret read", "page ran", "secret frame"}));
  EXPECT_EQ(RefusedFrames(), 0);
}

}  // namespace

}  // namespace runtime_test
