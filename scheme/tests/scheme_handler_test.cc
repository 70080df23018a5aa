// The "zenno:" handler driven as the runtime drives it on TID_IO: which URLs
// are served from the plug-in directory's served folders and with which type,
// the response, the reads, Cancel, and the contract checks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "orvellib/orvel_paths.h"
#include "runtime/cef_response.h"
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

// Stands in for the callback that the runtime passes to a handler and counts what the handler does
// with it. The counts are plain ints because serve() makes, uses and reads the object in one task
// on TID_IO. IMPLEMENT_REFCOUNTING supplies the reference count that CefRefPtr needs, so the
// object has to be made with new.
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
  // These defaults are what a refused request leaves behind, since serve() returns before it asks
  // for headers.
  bool accepted = false;
  int continued = 0;
  int status = 0;
  std::string mimeType;
  // Starts at -1 so that a length the handler never set can be told from the 0 of an empty file.
  int64 length = -1;
  std::string body;
};

// ProcessRequest, then (when accepted) the headers and reads of `chunk` bytes
// until ReadResponse says the end.
Served serve(const std::string& url, int chunk = 64 * 1024) {
  // Filled through a reference by the task on TID_IO and returned from the test's thread. That
  // works because onIo does not return before the task is done.
  Served out;
  onIo([&] {
    // Every call makes a new handler, as one handler takes one request. The factory is called
    // inside the task because Create asserts that it runs on TID_IO.
    CefRefPtr<CefResourceHandler> handler =
        ZennoSchemeHandlerFactory().Create(nullptr, nullptr, "zenno", requestFor(url));
    CefRefPtr<CountingCallback> callback = new CountingCallback();
    out.accepted = handler->ProcessRequest(requestFor(url), callback.get());
    // Copied before the early return, so that a test can also see that a refused request never
    // called Continue.
    out.continued = callback->continued;
    if (!out.accepted) return;
    CefRefPtr<CefResponse> response = CefResponse::Create();
    CefString redirect;
    handler->GetResponseHeaders(response, out.length, redirect);
    EXPECT_TRUE(redirect.empty());
    out.status = response->GetStatus();
    out.mimeType = response->GetMimeType().ToString();
    std::vector<char> buffer(chunk);
    // A value no read can give: if ReadResponse returned true without setting the count, the check
    // below would fail on -7.
    int bytes_read = -7;
    while (handler->ReadResponse(buffer.data(), chunk, bytes_read, callback.get())) {
      // ASSERT leaves only this lambda, so serve() still returns what was read up to then. It also
      // ends the loop if the handler keeps answering true with zero bytes, which would otherwise
      // go on forever.
      ASSERT_GT(bytes_read, 0);
      ASSERT_LE(bytes_read, chunk);
      out.body.append(buffer.data(), bytes_read);
    }
  });
  return out;
}

// Builds a new tree of served and private files for each test. The refusal cases need the private
// files to exist: a request for a missing one would be refused anyway and prove nothing about the
// folder rules.
class SchemeHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string plugin = pluginDirectory();
    // Parents stand before their children, since mkdir makes one level only. "Client" beside
    // "client" needs a file system that tells case apart; on another one its index.html would
    // overwrite the served page.
    for (const char* folder :
         {"client", "client/themes", "client/a", "client/a/...", "client/data", "demo", "demo/data",
          "served", "attachments", "attachments/1", "settings", "Client"})
      mkdir((plugin + "/" + folder).c_str(), 0700);
    writeFile(plugin + "/client/index.html", "<p>index</p>\n");
    // The file that "client/a/../b.html" would reach. Because it exists, refusing that URL shows
    // that the ".." piece itself is turned down.
    writeFile(plugin + "/client/b.html", "outside a");
    writeFile(plugin + "/client/themes/a b.css", "body { color: red }");
    writeFile(plugin + "/client/a/.../b.html", "three dots");
    // The "?x=1" is part of the file's name, and there is no plain page.html. So the URL with
    // "?x=1" must find this file, and the one without it must find nothing, which shows that no
    // query is cut off.
    writeFile(plugin + "/client/page.html?x=1", "with query");
    writeFile(plugin + "/client/empty.txt", "");
    writeFile(plugin + "/client/two\nlines.html", "line feed");
    writeFile(plugin + "/client/notes.txt", "<script>notes</script>");
    writeFile(plugin + "/client/app.js", "app();");
    writeFile(plugin + "/client/LOGO.PNG", "png");
    writeFile(plugin + "/client/font.woff2", "font");
    writeFile(plugin + "/client/blob", "no extension");
    writeFile(plugin + "/demo/index.html", "report");
    writeFile(plugin + "/served/part.svg", "<svg/>");
    // Everything else of the plug-in directory is the client's data.
    writeFile(plugin + "/index.html", "plug-in directory");
    writeFile(plugin + "/mail.db", "store");
    // Script text in a file without a known extension: a URL that names text/html or
    // text/javascript must not get it out as a page or a script.
    writeFile(plugin + "/mail.db-wal", "<script>subject</script>");
    writeFile(plugin + "/zenno-browser.log", "log");
    writeFile(plugin + "/attachments/1/x.html", "<script>attached</script>");
    writeFile(plugin + "/client/data/config.js", "var settings;");
    writeFile(plugin + "/demo/data/account.js", "var account;");
    writeFile(plugin + "/settings/client.json", "{}");
    writeFile(plugin + "/Client/index.html", "other case");
    // Links: inside their folder they serve; out of it, or into settings, not.
    symlink("index.html", (plugin + "/client/same.html").c_str());
    // A relative target counts from the folder the link is in, so this leads to mail.db in the
    // plug-in directory and "up" below leads to that directory itself. A path through "up" is
    // therefore served or refused by where it ends: up/client/index.html is back inside client,
    // up/mail.db is not.
    symlink("../mail.db", (plugin + "/client/store.js").c_str());
    symlink("..", (plugin + "/client/up").c_str());
    symlink("data/config.js", (plugin + "/client/config.js").c_str());
    symlink("data", (plugin + "/client/settings").c_str());
    // The target is a served file, but of another folder. A link has to stay within the folder
    // that the URL names, so this one is refused.
    symlink("../client/index.html", (plugin + "/served/page.html").c_str());
    symlink((plugin + "/mail.db").c_str(), (plugin + "/demo/store.html").c_str());
  }

  // As a member it is constructed before SetUp asks for the plug-in directory and destroyed after
  // the test has finished.
  scratch::TestHome home_;
};

// One row of the table below; mimeType is not looked at when the URL is refused.
struct UrlCase {
  const char* url;
  const char* body;  // nullptr: refused
  const char* mimeType;
};

TEST_F(SchemeHandlerTest, ServesFilesOfTheServedFoldersAndRefusesEverythingElse) {
  const UrlCase cases[] = {
      {"zenno:///file/client/index.html", "<p>index</p>\n", "text/html"},
      {"zenno:file/client/index.html", "<p>index</p>\n", "text/html"},
      {"zenno:/file/client/index.html", "<p>index</p>\n", "text/html"},
      {"zenno://file/client/index.html", "<p>index</p>\n", "text/html"},
      {"ZENNO:///file/client/index.html", "<p>index</p>\n", "text/html"},
      {"zenno:///file/client/themes/a%20b.css", "body { color: red }", "text/css"},
      {"zenno:///file/demo/index.html", "report", "text/html"},
      {"zenno:///file/served/part.svg", "<svg/>", "image/svg+xml"},
      // The type is the file's: one the URL names is not taken.
      {"zenno:text/html,///file/client/notes.txt", "<script>notes</script>", "text/plain"},
      {"zenno:text/css,///file/client/themes/a%20b.css", "body { color: red }", "text/css"},
      {"zenno:image/png,file/client/index.html", "<p>index</p>\n", "text/html"},
      {"zenno:text/html,///file/client/blob", "no extension", "application/octet-stream"},
      {"zenno:///file/client/app.js", "app();", "text/javascript"},
      {"zenno:///file/client/LOGO.PNG", "png", "image/png"},
      {"zenno:///file/client/font.woff2", "font", "font/woff2"},
      {"zenno:///file/client/a/.../b.html", "three dots", "text/html"},
      {"zenno:///file/client//index.html", "<p>index</p>\n", "text/html"},
      {"zenno:///file/./client/./index.html", "<p>index</p>\n", "text/html"},
      {"zenno:///file/client/page.html?x=1", "with query", "application/octet-stream"},
      // A "%" without two bytes after it ends the path.
      {"zenno:///file/client/index.html%4", "<p>index</p>\n", "text/html"},
      {"zenno:///file/client/index.html%", "<p>index</p>\n", "text/html"},
      {"zenno:///file/client/%69ndex%2Ehtml", "<p>index</p>\n", "text/html"},
      {"zenno:///file/client/same.html", "<p>index</p>\n", "text/html"},
      // What counts is where the file is, not the way there.
      {"zenno:///file/client/up/client/index.html", "<p>index</p>\n", "text/html"},
      // The component must be "file" exactly.
      {"zenno:///File/client/index.html", nullptr, ""},
      {"zenno:///files/client/index.html", nullptr, ""},
      {"zenno:,///file/client/index.html", nullptr, ""},
      // Not of the form.
      {"zenno:////file/client/index.html", nullptr, ""},
      {"zenno:///file", nullptr, ""},
      // The path runs to the end without a line feed (Perl's "."); an encoded
      // one is part of the name.
      {"zenno:///file/client/two\nlines.html", nullptr, ""},
      {"zenno:///file/client/index.html\n", nullptr, ""},
      {"zenno:///file/client/two%0Alines.html", "line feed", "text/html"},
      {"http://localhost/file/client/index.html", nullptr, ""},
      {" zenno:///file/client/index.html", nullptr, ""},
      // Parent pieces, also encoded.
      {"zenno:///file/client/a/../b.html", nullptr, ""},
      {"zenno:///file/client/a/%2e%2e/b.html", nullptr, ""},
      {"zenno:///file/client/a%2F..%2Fb.html", nullptr, ""},
      {"zenno:///file/client/..//x", nullptr, ""},
      {"zenno:///file/client/..", nullptr, ""},
      // A zero byte would cut the name short at "index.html".
      {"zenno:///file/client/index.html%00.png", nullptr, ""},
      {"zenno:///file/client/index.html%zz", nullptr, ""},
      // Missing files and directories.
      {"zenno:///file/client/missing.html", nullptr, ""},
      {"zenno:///file/client/page.html", nullptr, ""},
      {"zenno:///file/client/", nullptr, ""},
      {"zenno:///file/client", nullptr, ""},
      {"zenno:///file/client/themes", nullptr, ""},
      // The store, logs, attachments, settings and the rest of the directory.
      {"zenno:///file/mail.db", nullptr, ""},
      {"zenno:text/html,///file/mail.db-wal", nullptr, ""},
      {"zenno:text/javascript,///file/mail.db-wal", nullptr, ""},
      {"zenno:///file/zenno-browser.log", nullptr, ""},
      {"zenno:///file/attachments/1/x.html", nullptr, ""},
      {"zenno:///file/client/data/config.js", nullptr, ""},
      {"zenno:///file/client//./data/config.js", nullptr, ""},
      {"zenno:///file/client/%64ata/config.js", nullptr, ""},
      {"zenno:///file/demo/data/account.js", nullptr, ""},
      {"zenno:///file/settings/client.json", nullptr, ""},
      {"zenno:///file/index.html", nullptr, ""},
      {"zenno:///file/Client/index.html", nullptr, ""},
      // Links that lead out of their folder, or into its settings.
      {"zenno:///file/client/store.js", nullptr, ""},
      {"zenno:///file/client/up/mail.db", nullptr, ""},
      {"zenno:///file/client/config.js", nullptr, ""},
      {"zenno:///file/client/settings/config.js", nullptr, ""},
      {"zenno:///file/served/page.html", nullptr, ""},
      {"zenno:///file/demo/store.html", nullptr, ""},
  };
  for (const UrlCase& c : cases) {
    // Adds the URL to each failure message, which would otherwise give only the line shared by all
    // rows.
    SCOPED_TRACE(c.url);
    Served served = serve(c.url);
    if (!c.body) {
      EXPECT_FALSE(served.accepted);
      EXPECT_EQ(served.continued, 0);
      continue;
    }
    // ASSERT ends the whole test here, so the rows after a wrongly refused URL are not run.
    ASSERT_TRUE(served.accepted);
    // serve() reads the count as soon as ProcessRequest returns, so Continue has to come from
    // within that call and exactly once.
    EXPECT_EQ(served.continued, 1);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.mimeType, c.mimeType);
    // Measuring the literal by its terminator is right only while no expected body holds a zero
    // byte; binary content has a test of its own below.
    EXPECT_EQ(served.length, static_cast<int64>(std::string(c.body).size()));
    EXPECT_EQ(served.body, c.body);
  }
}

TEST_F(SchemeHandlerTest, ServedFolderMayItselfBeALink) {
  // An installation may keep the client's files elsewhere; what is inside
  // still may not lead out of them.
  scratch::TempDir elsewhere;
  writeFile(elsewhere / "page.html", "elsewhere");
  // An absolute target, because the link lies outside the plug-in directory.
  symlink((pluginDirectory() + "/mail.db").c_str(), (elsewhere / "store.html").c_str());
  const std::string client = pluginDirectory() + "/client";
  // The old folder must give up its name first, as symlink fails when the name is taken.
  ASSERT_EQ(rename(client.c_str(), (pluginDirectory() + "/client.old").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), client.c_str()), 0);
  // The folder's own link is followed before files are compared with it, so page.html counts as
  // inside. The next request ends at mail.db, outside the folder's real place, and is refused.
  EXPECT_EQ(serve("zenno:///file/client/page.html").body, "elsewhere");
  EXPECT_FALSE(serve("zenno:///file/client/store.html").accepted);
}

TEST_F(SchemeHandlerTest, ReadsFollowTheBufferTheRuntimeOffers) {
  std::string big;
  // The letters repeat every 26 bytes, so lost, doubled or swapped pieces change the text unless
  // they are shifted by a multiple of 26.
  for (int i = 0; i < 100000; ++i) big += static_cast<char>('a' + i % 26);
  big[5] = '\0';  // binary content passes unchanged
  writeFile(pluginDirectory() + "/client/big.bin", big);
  // The sizes cover single bytes, a short last read and a buffer larger than the file. With 7,
  // 14285 full reads give 99995 bytes and 5 remain; with 4096, 24 reads give 98304 and 1696
  // remain.
  for (int chunk : {1, 7, 4096, 1 << 20}) {
    SCOPED_TRACE(chunk);
    Served served = serve("zenno:///file/client/big.bin", chunk);
    ASSERT_TRUE(served.accepted);
    EXPECT_EQ(served.length, 100000);
    EXPECT_EQ(served.body, big);
  }
}

TEST_F(SchemeHandlerTest, EmptyFileAnswers200WithLengthZeroAndNoData) {
  Served served = serve("zenno:///file/client/empty.txt");
  ASSERT_TRUE(served.accepted);
  EXPECT_EQ(served.status, 200);
  // Served starts with -1, so 0 shows that GetResponseHeaders set the length. An empty body means
  // that the first ReadResponse already returned false, as a true with no bytes fails in serve().
  EXPECT_EQ(served.length, 0);
  EXPECT_EQ(served.body, "");
}

TEST_F(SchemeHandlerTest, OnlyRegularFilesAreServedAndNoneBlocksTheResourceThread) {
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
  // here, so a handler that opened it that way would hold up TID_IO and every later request.
  const std::string fifo = pluginDirectory() + "/client/pipe.html";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), (pluginDirectory() + "/client/to-pipe.html").c_str()), 0);
  // A device that never ends: reading it to the end would not finish. The link also leads out of
  // the client folder.
  ASSERT_EQ(symlink("/dev/zero", (pluginDirectory() + "/client/zero.bin").c_str()), 0);
  for (const char* url : {"zenno:///file/client/pipe.html", "zenno:///file/client/to-pipe.html",
                          "zenno:///file/client/zero.bin"}) {
    SCOPED_TRACE(url);
    // serve() blocks its caller until TID_IO is done, so it runs on another thread and this one
    // can watch the time.
    std::future<Served> served = std::async(std::launch::async, [url] { return serve(url); });
    if (served.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) {
      // A writer lets the blocked open return, so that the test can end.
      int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      ADD_FAILURE() << "ProcessRequest did not return within 3 s: it hung opening " << url;
      if (writer >= 0) close(writer);
    }
    // get() waits for serve() to return, which after a timeout depends on the writer above having
    // released the open.
    EXPECT_FALSE(served.get().accepted);
  }
  // The resource thread still serves.
  EXPECT_TRUE(serve("zenno:///file/client/index.html").accepted);
}

TEST_F(SchemeHandlerTest, CancelClosesTheFileOnceAndRefusalsLeaveNoneOpen) {
  onIo([&] {
    // Taken inside the task, when onIo has already started the runtime's threads, so descriptors
    // opened by that start are part of the baseline.
    const int before = openDescriptors();
    {
      // Made directly and not by the factory, in a block of its own: the closing brace drops the
      // last reference and runs the destructor while the test can still count descriptors.
      CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
      CefRefPtr<CountingCallback> callback = new CountingCallback();
      ASSERT_TRUE(
          handler->ProcessRequest(requestFor("zenno:///file/client/index.html"), callback.get()));
      // ProcessRequest itself opens the file and keeps it open for the headers and reads that
      // follow.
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
      ASSERT_TRUE(handler->ProcessRequest(requestFor("zenno:///file/client/index.html"),
                                          new CountingCallback()));
      EXPECT_EQ(openDescriptors(), before + 1);
    }
    EXPECT_EQ(openDescriptors(), before);
    {
      CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
      EXPECT_FALSE(handler->ProcessRequest(requestFor("zenno:///file/client/themes"),
                                           new CountingCallback()));
      // Checked while the handler is still alive, so the refusal itself must have left nothing
      // open; the destructor cannot hide a leak.
      EXPECT_EQ(openDescriptors(), before);
    }
  });
}

// The assertion line: the unit, the function and the condition.
std::string contractFailure(const char* function, const char* condition) {
  // The result is a regular expression to be found in the process's error output. The condition
  // goes in unchanged, so callers escape its parentheses, as in "CefCurrentlyOn\\(TID_IO\\)". The
  // line number is left open so that edits to the handler do not break the tests.
  return std::string("ZennoScheme, function ") + function + ", line [0-9]+: Assertion `" +
         condition + "' failed";
}

using SchemeContractDeathTest = SchemeHandlerTest;

// gtest runs suites whose names end in DeathTest before the others, which is why the fixture has
// this second name. The statements run on the test's own thread, not through onIo, and that alone
// breaks the contract. Each has its own handler, so every method's check is met separately.
TEST_F(SchemeContractDeathTest, CallsOffTheResourceThreadStopTheProcess) {
  // Runs each statement in a newly started copy of the test program. A plain fork would copy only
  // the calling thread and could inherit locks held by the runtime's other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ZennoSchemeHandlerFactory().Create(nullptr, nullptr, "zenno",
                                                  requestFor("zenno:///file/client/index.html")),
               contractFailure("Create", "CefCurrentlyOn\\(TID_IO\\)"));
  EXPECT_DEATH(
      {
        CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
        handler->ProcessRequest(requestFor("zenno:///file/client/index.html"),
                                new CountingCallback());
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
  // onIo is part of the statement, so the new process starts its own runtime and passes the thread
  // check. What stops it is the missing file: without ProcessRequest, m_fp is still NULL.
  EXPECT_DEATH(onIo([] {
                 CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
                 int64 length = 0;
                 CefString redirect;
                 handler->GetResponseHeaders(CefResponse::Create(), length, redirect);
               }),
               contractFailure("GetResponseHeaders", "m_fp != NULL"));
  EXPECT_DEATH(onIo([] {
                 CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
                 handler->ProcessRequest(requestFor("zenno:///file/client/index.html"),
                                         new CountingCallback());
                 // Cancel sets m_fp back to NULL as it closes the file, so a read after it meets
                 // the same check as a read before any request.
                 handler->Cancel();
                 char buffer[16];
                 int bytes_read = 0;
                 handler->ReadResponse(buffer, sizeof buffer, bytes_read, nullptr);
               }),
               contractFailure("ReadResponse", "m_fp != NULL"));
  EXPECT_DEATH(onIo([] {
                 CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
                 handler->ProcessRequest(requestFor("zenno:///file/client/index.html"),
                                         new CountingCallback());
                 // Another file that exists and would be served, so only the file still open from
                 // the first request can stop this call. Had the first been refused, nothing would
                 // die and the test would fail.
                 handler->ProcessRequest(requestFor("zenno:///file/client/b.html"),
                                         new CountingCallback());
               }),
               contractFailure("ProcessRequest", "m_fp == NULL"));
}

// Writes each registration down as one string, so that a test can compare the name, the flags and
// the number of calls at once.
class RecordingRegistrar : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                       bool is_display_isolated) override {
    // The first flag always leaves a word, the other two only when set: a standard, local scheme
    // "x" gives "x standard local".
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
  // Comparing the whole vector also fails on a second scheme or a repeated call, not just on a
  // wrong flag.
  EXPECT_EQ(registrar->calls, std::vector<std::string>{"zenno non-standard"});
}

}  // namespace
