// The usage beacon: its URL and its request, against a local HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/appfuncs.h"
#include "app/beacon.h"
#include "app/percent_encode.h"
#include "helper_test_support.h"
#include "orvellib/log.h"
#include "orvellib/osutil.h"
#include "render_test_kit.h"
#include "testsupport/test_http_server.h"

namespace {

TEST(BeaconURL, EncodesEveryValue) {
  struct Case {
    const char* key;
    const char* event;
    const char* user;
    const char* query;
  };
  const Case cases[] = {
      {"k", "Shutdown", "ann", "?_k=k&_n=Shutdown&_p=ann&_d=1&_t=1700000000"},
      {"a-b.c_d~e", "App Shutdown", "ann&bob=1",
       "?_k=a-b.c_d~e&_n=App%20Shutdown&_p=ann%26bob%3D1&_d=1&_t=1700000000"},
      {"k/?#", "x+y%", "Ren\xC3\xA9@mail.example",
       "?_k=k%2F%3F%23&_n=x%2By%25&_p=Ren%C3%A9%40mail.example&_d=1&_t=1700000000"},
      {"", "", "", "?_k=&_n=&_p=&_d=1&_t=1700000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string("https://trk.example/e") + c.query,
              buildBeaconURL("https://trk.example/e", c.key, c.event, c.user, 1700000000));
  }
}

TEST(PercentEncode, KeepsUnreservedAndAskedForCharacters) {
  EXPECT_EQ("a%2Fb%20c~%00", percentEncode(std::string("a/b c~\0", 7)));
  EXPECT_EQ("/home/ann/My%20Mail/%C3%A9.eml", percentEncode("/home/ann/My Mail/\xC3\xA9.eml", "/"));
  // A zero byte is never kept, whatever the set holds.
  EXPECT_EQ("%00", percentEncode(std::string(1, '\0'), "/"));
}

class BeaconRequest : public ::testing::Test {
 protected:
  BeaconRequest() : log_(orvellib::osutil::joinPath(home_.root(), "beacon.log")) {
    orvellib::dlog.open(log_);
  }
  ~BeaconRequest() override { orvellib::dlog.close(); }

  // Runs the renderer thread until the shutdown has finished.
  bool runUntilShutdown() {
    // The request completes on its own thread and then posts to this one; an
    // empty queue says nothing about it, so wait by the clock.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      renderer_.RunUntilEmpty(25);
      if (helper_test::readFile(log_).find("About to call AppQuitMessageLoop.") !=
          std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  helper_test::TempHome home_;
  std::string log_;
  runtime::testkit::TestRenderer renderer_;
};

TEST_F(BeaconRequest, ReportsTheLastUserThenShutsDown) {
  testing_http::TestHttpServer server;
  ASSERT_NE(0, server.Start());
  server.SetRoute("/e", testing_http::Route());
  AppSetUser("first", "Old", "old-key");
  AppSetUser("ann&bob smith", "App Shutdown", "key1");
  time_t before = time(nullptr);
  AppSendBeacon(server.URL("/e"));
  ASSERT_TRUE(runUntilShutdown()) << helper_test::readFile(log_);
  time_t after = time(nullptr);

  auto requests = server.Requests();
  ASSERT_EQ(1u, requests.size());
  const std::string prefix = "GET /e?_k=key1&_n=App%20Shutdown&_p=ann%26bob%20smith&_d=1&_t=";
  ASSERT_EQ(0u, requests[0].rfind(prefix, 0)) << requests[0];
  long long stamp = std::stoll(requests[0].substr(prefix.size()));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);

  std::string text = helper_test::readFile(log_);
  size_t sending = text.find("AppSendBeacon (");
  size_t sent = text.find("Sending Kissmetrics beacon.");
  size_t completed = text.find("OnRequestComplete (");
  size_t done = text.find("AppSendBeacon completed.");
  ASSERT_NE(std::string::npos, sending);
  ASSERT_NE(std::string::npos, completed);
  EXPECT_LT(sent, done);
  EXPECT_LT(done, text.find("About to call AppQuitMessageLoop."));
}

TEST_F(BeaconRequest, ShutsDownWhenTheServiceCannotBeReached) {
  testing_http::TestHttpServer server;
  ASSERT_NE(0, server.Start());
  const std::string url = server.URL("/e");
  server.Stop();  // nothing listens on the port any more
  AppSetUser("ann", "Shutdown", "k");
  AppSendBeacon(url);
  EXPECT_TRUE(runUntilShutdown()) << helper_test::readFile(log_);
}

TEST_F(BeaconRequest, ShutsDownOnAnErrorStatus) {
  testing_http::TestHttpServer server;
  ASSERT_NE(0, server.Start());
  testing_http::Route failing;
  failing.status = 503;
  server.SetRoute("/e", failing);
  AppSetUser("ann", "Shutdown", "k");
  AppSendBeacon(server.URL("/e"));
  EXPECT_TRUE(runUntilShutdown()) << helper_test::readFile(log_);
  EXPECT_NE(std::string::npos, helper_test::readFile(log_).find("AppSendBeacon completed."));
}

}  // namespace
