// The "zenno:" handler driven as the runtime drives it on TID_IO: which URLs
// are served from the plug-in directory, the response, the reads, Cancel, and
// the contract checks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "cef_response.h"
#include "orvellib/orvel_paths.h"
#include "scheme/zenno_scheme.h"
#include "scheme/zenno_scheme_handler.h"
#include "scheme_test_support.h"
#include "testsupport/scratch.h"
#include "testsupport/test_home.h"

using scheme_test::onIo;
using scheme_test::requestFor;

namespace {

using scratch::openDescriptors;
using scratch::writeFile;

// The plug-in directory of the test's home.
std::string pluginDirectory() { return orvellib::orvel_paths::getPluginDirectory(); }

class CountingCallback : public CefCallback {
 public:
  void Continue() override { ++continued; }
  void Cancel() override { ++cancelled; }
  int continued = 0;
  int cancelled = 0;
  IMPLEMENT_REFCOUNTING(CountingCallback);
};

// What one request produced.
struct Served {
  bool accepted = false;
  int continued = 0;
  int status = 0;
  std::string mimeType;
  int64 length = -1;
  std::string body;
};

// ProcessRequest, then (when accepted) the headers and reads of `chunk` bytes
// until ReadResponse says the end.
Served serve(const std::string& url, int chunk = 64 * 1024) {
  Served out;
  onIo([&] {
    CefRefPtr<CefResourceHandler> handler = ZennoSchemeHandlerFactory().Create(
        nullptr, nullptr, "zenno", requestFor(url));
    CefRefPtr<CountingCallback> callback = new CountingCallback();
    out.accepted = handler->ProcessRequest(requestFor(url), callback.get());
    out.continued = callback->continued;
    if (!out.accepted) return;
    CefRefPtr<CefResponse> response = CefResponse::Create();
    CefString redirect;
    handler->GetResponseHeaders(response, out.length, redirect);
    EXPECT_TRUE(redirect.empty());
    out.status = response->GetStatus();
    out.mimeType = response->GetMimeType().ToString();
    std::vector<char> buffer(chunk);
    int bytes_read = -7;
    while (handler->ReadResponse(buffer.data(), chunk, bytes_read, callback.get())) {
      ASSERT_GT(bytes_read, 0);
      ASSERT_LE(bytes_read, chunk);
      out.body.append(buffer.data(), bytes_read);
    }
  });
  return out;
}

class SchemeHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string plugin = pluginDirectory();
    mkdir((plugin + "/themes").c_str(), 0700);
    mkdir((plugin + "/a").c_str(), 0700);
    mkdir((plugin + "/a/...").c_str(), 0700);
    writeFile(plugin + "/index.html", "<p>index</p>\n");
    writeFile(plugin + "/b.html", "outside a");
    writeFile(plugin + "/themes/a b.css", "body { color: red }");
    writeFile(plugin + "/a/.../b.html", "three dots");
    writeFile(plugin + "/page.html?x=1", "with query");
    writeFile(plugin + "/empty.txt", "");
    writeFile(plugin + "/two\nlines.html", "line feed");
  }

  scratch::TestHome home_;
};

struct UrlCase {
  const char* url;
  const char* body;  // nullptr: refused
  const char* mimeType;
};

TEST_F(SchemeHandlerTest, ServesFilesOfThePluginDirectoryAndRefusesEverythingElse) {
  const UrlCase cases[] = {
      {"zenno:///file/index.html", "<p>index</p>\n", ""},
      {"zenno:file/index.html", "<p>index</p>\n", ""},
      {"zenno:/file/index.html", "<p>index</p>\n", ""},
      {"zenno://file/index.html", "<p>index</p>\n", ""},
      {"ZENNO:///file/index.html", "<p>index</p>\n", ""},
      {"zenno:text/html,///file/index.html", "<p>index</p>\n", "text/html"},
      {"zenno:text/css,///file/themes/a%20b.css", "body { color: red }", "text/css"},
      {"zenno:image/png,file/index.html", "<p>index</p>\n", "image/png"},
      // The MIME type is taken as written, without decoding.
      {"zenno:text/x%41,///file/index.html", "<p>index</p>\n", "text/x%41"},
      {"zenno:///file/a/.../b.html", "three dots", ""},
      {"zenno:///file//index.html", "<p>index</p>\n", ""},
      {"zenno:///file/./index.html", "<p>index</p>\n", ""},
      {"zenno:///file/page.html?x=1", "with query", ""},
      // A "%" without two bytes after it ends the path.
      {"zenno:///file/index.html%4", "<p>index</p>\n", ""},
      {"zenno:///file/index.html%", "<p>index</p>\n", ""},
      {"zenno:///file/%69ndex%2Ehtml", "<p>index</p>\n", ""},
      // The component must be "file" exactly.
      {"zenno:///File/index.html", nullptr, ""},
      {"zenno:///files/index.html", nullptr, ""},
      {"zenno:,///file/index.html", nullptr, ""},
      // Not of the form.
      {"zenno:////file/index.html", nullptr, ""},
      {"zenno:///file", nullptr, ""},
      // The path runs to the end without a line feed (Perl's "."); an encoded
      // one is part of the name.
      {"zenno:///file/two\nlines.html", nullptr, ""},
      {"zenno:///file/index.html\n", nullptr, ""},
      {"zenno:///file/two%0Alines.html", "line feed", ""},
      {"http://localhost/file/index.html", nullptr, ""},
      {" zenno:///file/index.html", nullptr, ""},
      // Parent pieces, also encoded.
      {"zenno:///file/a/../b.html", nullptr, ""},
      {"zenno:///file/a/%2e%2e/b.html", nullptr, ""},
      {"zenno:///file/a%2F..%2Fb.html", nullptr, ""},
      {"zenno:///file/..//x", nullptr, ""},
      {"zenno:///file/..", nullptr, ""},
      // A zero byte would cut the name short at "index.html".
      {"zenno:///file/index.html%00.png", nullptr, ""},
      {"zenno:///file/index.html%zz", nullptr, ""},
      // Missing files and directories.
      {"zenno:///file/missing.html", nullptr, ""},
      {"zenno:///file/page.html", nullptr, ""},
      {"zenno:///file/", nullptr, ""},
      {"zenno:///file/themes", nullptr, ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    Served served = serve(c.url);
    if (!c.body) {
      EXPECT_FALSE(served.accepted);
      EXPECT_EQ(served.continued, 0);
      continue;
    }
    ASSERT_TRUE(served.accepted);
    EXPECT_EQ(served.continued, 1);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.mimeType, c.mimeType);
    EXPECT_EQ(served.length, static_cast<int64>(std::string(c.body).size()));
    EXPECT_EQ(served.body, c.body);
  }
}

TEST_F(SchemeHandlerTest, ReadsFollowTheBufferTheRuntimeOffers) {
  std::string big;
  for (int i = 0; i < 100000; ++i) big += static_cast<char>('a' + i % 26);
  big[5] = '\0';  // binary content passes unchanged
  writeFile(pluginDirectory() + "/big.bin", big);
  for (int chunk : {1, 7, 4096, 1 << 20}) {
    SCOPED_TRACE(chunk);
    Served served = serve("zenno:application/octet-stream,///file/big.bin", chunk);
    ASSERT_TRUE(served.accepted);
    EXPECT_EQ(served.length, 100000);
    EXPECT_EQ(served.body, big);
  }
}

TEST_F(SchemeHandlerTest, EmptyFileAnswers200WithLengthZeroAndNoData) {
  Served served = serve("zenno:///file/empty.txt");
  ASSERT_TRUE(served.accepted);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.length, 0);
  EXPECT_EQ(served.body, "");
}

TEST_F(SchemeHandlerTest, OnlyRegularFilesAreServedAndNoneBlocksTheResourceThread) {
  const std::string fifo = pluginDirectory() + "/pipe.html";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), (pluginDirectory() + "/to-pipe.html").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (pluginDirectory() + "/zero.bin").c_str()), 0);
  for (const char* url :
       {"zenno:///file/pipe.html", "zenno:///file/to-pipe.html", "zenno:///file/zero.bin"}) {
    SCOPED_TRACE(url);
    std::future<Served> served = std::async(std::launch::async, [url] { return serve(url); });
    if (served.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) {
      // A writer lets the blocked open return, so that the test can end.
      int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      ADD_FAILURE() << "ProcessRequest did not return within 3 s: it hung opening " << url;
      if (writer >= 0) close(writer);
    }
    EXPECT_FALSE(served.get().accepted);
  }
  // The resource thread still serves.
  EXPECT_TRUE(serve("zenno:///file/index.html").accepted);
}

TEST_F(SchemeHandlerTest, CancelClosesTheFileOnceAndRefusalsLeaveNoneOpen) {
  onIo([&] {
    const int before = openDescriptors();
    {
      CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
      CefRefPtr<CountingCallback> callback = new CountingCallback();
      ASSERT_TRUE(handler->ProcessRequest(requestFor("zenno:///file/index.html"), callback.get()));
      EXPECT_EQ(openDescriptors(), before + 1);
      CefRefPtr<CefResponse> response = CefResponse::Create();
      int64 length = 0;
      CefString redirect;
      handler->GetResponseHeaders(response, length, redirect);
      handler->Cancel();
      EXPECT_EQ(openDescriptors(), before);
      handler->Cancel();  // a second Cancel has nothing left to close
    }
    // The destruction after Cancel closed nothing more (ASan would see a
    // second fclose), and one that was never cancelled closes the file.
    {
      CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
      ASSERT_TRUE(handler->ProcessRequest(requestFor("zenno:///file/index.html"),
                                          new CountingCallback()));
      EXPECT_EQ(openDescriptors(), before + 1);
    }
    EXPECT_EQ(openDescriptors(), before);
    {
      CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
      EXPECT_FALSE(handler->ProcessRequest(requestFor("zenno:///file/themes"),
                                           new CountingCallback()));
      EXPECT_EQ(openDescriptors(), before);
    }
  });
}

// The assertion line: the unit, the function and the condition.
std::string contractFailure(const char* function, const char* condition) {
  return std::string("ZennoScheme, function ") + function + ", line [0-9]+: Assertion `" +
         condition + "' failed";
}

using SchemeContractDeathTest = SchemeHandlerTest;

TEST_F(SchemeContractDeathTest, CallsOffTheResourceThreadStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ZennoSchemeHandlerFactory().Create(nullptr, nullptr, "zenno",
                                                  requestFor("zenno:///file/index.html")),
               contractFailure("Create", "CefCurrentlyOn\\(TID_IO\\)"));
  EXPECT_DEATH(
      {
        CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
        handler->ProcessRequest(requestFor("zenno:///file/index.html"), new CountingCallback());
      },
      contractFailure("ProcessRequest", "CefCurrentlyOn\\(TID_IO\\)"));
  EXPECT_DEATH(
      {
        CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
        handler->Cancel();
      },
      contractFailure("Cancel", "CefCurrentlyOn\\(TID_IO\\)"));
}

TEST_F(SchemeContractDeathTest, HeadersAndReadsNeedAnOpenFileAndOneRequestPerHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(onIo([] {
                 CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
                 int64 length = 0;
                 CefString redirect;
                 handler->GetResponseHeaders(CefResponse::Create(), length, redirect);
               }),
               contractFailure("GetResponseHeaders", "m_fp != NULL"));
  EXPECT_DEATH(onIo([] {
                 CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
                 handler->ProcessRequest(requestFor("zenno:///file/index.html"),
                                         new CountingCallback());
                 handler->Cancel();
                 char buffer[16];
                 int bytes_read = 0;
                 handler->ReadResponse(buffer, sizeof buffer, bytes_read, nullptr);
               }),
               contractFailure("ReadResponse", "m_fp != NULL"));
  EXPECT_DEATH(onIo([] {
                 CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
                 handler->ProcessRequest(requestFor("zenno:///file/index.html"),
                                         new CountingCallback());
                 handler->ProcessRequest(requestFor("zenno:///file/b.html"),
                                         new CountingCallback());
               }),
               contractFailure("ProcessRequest", "m_fp == NULL"));
}

class RecordingRegistrar : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                       bool is_display_isolated) override {
    calls.push_back(scheme_name.ToString() + (is_standard ? " standard" : " non-standard") +
                    (is_local ? " local" : "") + (is_display_isolated ? " isolated" : ""));
    return true;
  }
  std::vector<std::string> calls;
  IMPLEMENT_REFCOUNTING(RecordingRegistrar);
};

TEST(SchemeRegistrationTest, RegistersZennoAsOnePlainNonStandardScheme) {
  CefRefPtr<RecordingRegistrar> registrar = new RecordingRegistrar();
  RegisterCustomSchemes(registrar.get());
  EXPECT_EQ(registrar->calls, std::vector<std::string>{"zenno non-standard"});
}

}  // namespace
