// The render process's limit on the size of a document or script: a larger
// one fails its load, and the page goes on.
#include <string>

#include "cef_command_line.h"
#include "runtime_fixture.h"

namespace runtime_test {

namespace {

constexpr size_t kLimit = 64 * 1024;

class DocumentSizeTest : public RuntimeTest {
 protected:
  void AddSwitches(CefRefPtr<CefCommandLine> command_line) override {
    command_line->AppendSwitchWithValue("max-document-size", std::to_string(kLimit));
  }
  // A page of exactly `size` bytes that logs `text`.
  static std::string PageOf(size_t size, const std::string& text) {
    std::string page = "<script>console.log('" + text + "')</script>";
    return page + std::string(size - page.size(), ' ');
  }
};

TEST_F(DocumentSizeTest, ADocumentOverTheLimitFailsAndOneAtItLoads) {
  WriteFile("at.html", PageOf(kLimit, "at the limit"));
  WriteFile("over.html", PageOf(kLimit + 1, "never"));
  WriteFile("huge.html", std::string(8 * kLimit, '<'));
  ASSERT_TRUE(LoadAndWait(FileURL("at.html")));
  EXPECT_FALSE(LoadAndWait(FileURL("over.html")));
  EXPECT_EQ(recorder_->events.back().kind, "load-error");
  EXPECT_EQ(recorder_->events.back().code, ERR_FILE_TOO_BIG);
  EXPECT_FALSE(LoadAndWait(FileURL("huge.html")));
  EXPECT_EQ(recorder_->events.back().code, ERR_FILE_TOO_BIG);
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"at the limit"}));
  // The render process is still there and loads the next page.
  ASSERT_TRUE(LoadAndWait(FileURL("at.html")));
}

TEST_F(DocumentSizeTest, AScriptOverTheLimitIsSkippedAndThePageGoesOn) {
  WriteFile("big.js", "console.log('big');" + std::string(kLimit, ' '));
  WriteFile("small.js", "console.log('small');");
  WriteFile("index.html",
            "<script src='big.js'></script><script src='small.js'></script>"
            "<script>console.log('after')</script>");
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"small", "after"}));
  bool reported = false;
  for (const Event& e : recorder_->events)
    reported |= e.kind == "error" && e.name == "Failed to load script: " + FileURL("big.js") +
                                                  " (error " + std::to_string(ERR_FILE_TOO_BIG) + ")";
  EXPECT_TRUE(reported);
}

}  // namespace

}  // namespace runtime_test
