// CefURLRequest against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "loop_helpers.h"
#include "runtime/cef_task.h"
#include "runtime/cef_urlrequest.h"
#include "testsupport/test_http_server.h"

namespace {

using testing_http::Route;

class RecordingClient : public CefURLRequestClient {
 public:
  explicit RecordingClient(bool cancel_on_data = false) : cancel_on_data_(cancel_on_data) {}

  void OnRequestComplete(CefRefPtr<CefURLRequest>) override {
    ++completions;
    all_on_file_thread &= CefCurrentlyOn(TID_FILE);
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, uint64, uint64) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, uint64 current, uint64) override {
    last_progress = current;
  }
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data, size_t length) override {
    all_on_file_thread &= CefCurrentlyOn(TID_FILE);
    if (completions) data_after_complete = true;
    body.append(static_cast<const char*>(data), length);
    ++pieces;
    if (cancel_on_data_) request->Cancel();
  }
  bool GetAuthCredentials(bool, const CefString&, int, const CefString& realm, const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    auth_realm = realm.ToString();
    return false;
  }

  int completions = 0;
  int pieces = 0;
  uint64 last_progress = 0;
  bool all_on_file_thread = true;
  bool data_after_complete = false;
  std::string body;
  std::string auth_realm;

 private:
  bool cancel_on_data_;
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

class URLRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(server_.Start(), 0); }

  // Runs a GET of `url` to completion on the file thread.
  CefRefPtr<CefURLRequest> Fetch(const std::string& url, CefRefPtr<RecordingClient> client,
                                 int flags = UR_FLAG_NONE) {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request->SetFlags(flags);
    CefRefPtr<CefURLRequest> r = CefURLRequest::Create(request, client.get());
    EXPECT_TRUE(r);
    if (!r) return r;
    EXPECT_EQ(r->GetRequestStatus(), UR_IO_PENDING);
    EXPECT_TRUE(thread_.RunUntil([&] { return client->completions > 0; }));
    // Nothing more arrives after completion.
    thread_.RunUntil([] { return false; }, 100);
    EXPECT_EQ(client->completions, 1);
    return r;
  }

  runtime::testkit::BoundThread thread_{TID_FILE};
  testing_http::TestHttpServer server_;
};

TEST_F(URLRequestTest, StreamsBodyOnCreatingThread) {
  Route route;
  route.content_type = "application/zip";
  for (int i = 0; i < 200000; ++i) route.body += static_cast<char>('a' + i % 26);
  server_.SetRoute("/pkg.zip", route);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefRefPtr<CefURLRequest> r = Fetch(server_.URL("/pkg.zip"), client);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetRequestStatus(), UR_SUCCESS);
  EXPECT_EQ(r->GetRequestError(), ERR_NONE);
  ASSERT_TRUE(r->GetResponse());
  EXPECT_EQ(r->GetResponse()->GetStatus(), 200);
  EXPECT_EQ(r->GetResponse()->GetMimeType().ToString(), "application/zip");
  EXPECT_EQ(client->body, route.body);
  EXPECT_GT(client->pieces, 1);  // streamed, not delivered whole
  EXPECT_EQ(client->last_progress, route.body.size());
  EXPECT_TRUE(client->all_on_file_thread);
  EXPECT_EQ(r->GetRequest()->GetURL().ToString(), server_.URL("/pkg.zip"));
  EXPECT_TRUE(r->GetRequest()->IsReadOnly());
}

TEST_F(URLRequestTest, NotFoundIsSuccessWithStatus404) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefRefPtr<CefURLRequest> r = Fetch(server_.URL("/missing.zip"), client);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetRequestStatus(), UR_SUCCESS);
  EXPECT_EQ(r->GetResponse()->GetStatus(), 404);
}

TEST_F(URLRequestTest, FollowsRedirects) {
  Route moved;
  moved.status = 302;
  moved.headers = {"Location: /final"};
  server_.SetRoute("/start", moved);
  Route final_route;
  final_route.body = "here";
  server_.SetRoute("/final", final_route);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefRefPtr<CefURLRequest> r = Fetch(server_.URL("/start"), client);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetResponse()->GetStatus(), 200);
  EXPECT_EQ(client->body, "here");
}

TEST_F(URLRequestTest, DroppedConnectionFails) {
  Route route;
  route.body = std::string(10000, 'x');
  route.behaviour = Route::kDropMidBody;
  server_.SetRoute("/drop", route);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefRefPtr<CefURLRequest> r = Fetch(server_.URL("/drop"), client);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetRequestStatus(), UR_FAILED);
  EXPECT_EQ(r->GetRequestError(), ERR_CONNECTION_CLOSED);
}

TEST_F(URLRequestTest, CancelFromDataCallbackCompletesOnce) {
  Route route;
  route.body = std::string(1000, 'y');
  route.behaviour = Route::kStall;
  server_.SetRoute("/stall", route);
  CefRefPtr<RecordingClient> client = new RecordingClient(/*cancel_on_data=*/true);
  CefRefPtr<CefURLRequest> r = Fetch(server_.URL("/stall"), client);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetRequestStatus(), UR_CANCELED);
  EXPECT_EQ(r->GetRequestError(), ERR_ABORTED);
  EXPECT_EQ(client->body, "y");
  EXPECT_FALSE(client->data_after_complete);
  r->Cancel();  // after completion: nothing happens
  thread_.RunUntil([] { return false; }, 50);
  EXPECT_EQ(client->completions, 1);
}

TEST_F(URLRequestTest, CancelBeforeAnyData) {
  Route route;
  route.body = "late";
  route.behaviour = Route::kStall;
  server_.SetRoute("/stall", route);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(server_.URL("/stall"));
  CefRefPtr<CefURLRequest> r = CefURLRequest::Create(request, client.get());
  ASSERT_TRUE(r);
  r->Cancel();
  EXPECT_EQ(r->GetRequestStatus(), UR_CANCELED);
  EXPECT_EQ(client->completions, 0);  // completion comes as a task, not inside Cancel
  ASSERT_TRUE(thread_.RunUntil([&] { return client->completions > 0; }));
  thread_.RunUntil([] { return false; }, 100);
  EXPECT_EQ(client->completions, 1);
  EXPECT_EQ(client->pieces, 0);
}

TEST_F(URLRequestTest, ConnectionErrorsAndSchemes) {
  testing_http::TestHttpServer closed;
  int port = closed.Start();
  closed.Stop();  // nothing listens there now
  struct Case {
    std::string url;
    cef_errorcode_t error;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/", ERR_CONNECTION_REFUSED},
      {"ftp://127.0.0.1/file", ERR_UNKNOWN_URL_SCHEME},
      {"http://[::1/", ERR_INVALID_URL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CefRefPtr<RecordingClient> client = new RecordingClient();
    CefRefPtr<CefURLRequest> r = Fetch(c.url, client);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetRequestStatus(), UR_FAILED);
    EXPECT_EQ(r->GetRequestError(), c.error);
  }
}

TEST_F(URLRequestTest, SkipCacheAsksCachesNotToAnswer) {
  server_.SetRoute("/a", Route());
  CefRefPtr<RecordingClient> plain = new RecordingClient();
  Fetch(server_.URL("/a"), plain);
  CefRefPtr<RecordingClient> skipping = new RecordingClient();
  Fetch(server_.URL("/a"), skipping, UR_FLAG_SKIP_CACHE);
  std::vector<std::string> heads = server_.Requests();
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0].find("no-cache"), std::string::npos);
  EXPECT_NE(heads[1].find("Cache-Control: no-cache"), std::string::npos);
}

TEST_F(URLRequestTest, RefusedCredentialsFailTheRequest) {
  Route route;
  route.status = 401;
  route.headers = {"WWW-Authenticate: Basic realm=\"pkg\""};
  route.body = "denied";
  server_.SetRoute("/auth", route);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefRefPtr<CefURLRequest> r = Fetch(server_.URL("/auth"), client);
  ASSERT_TRUE(r);
  EXPECT_EQ(client->auth_realm, "pkg");
  EXPECT_EQ(r->GetRequestStatus(), UR_FAILED);
  EXPECT_EQ(r->GetRequestError(), ERR_ACCESS_DENIED);
  EXPECT_EQ(client->body, "");  // the challenge's page is not handed on
}

TEST(URLRequestThreadTest, NeedsANamedThread) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL("http://127.0.0.1:1/");
  CefRefPtr<RecordingClient> client = new RecordingClient();
  EXPECT_FALSE(CefURLRequest::Create(request, client.get()));
}

}  // namespace
