// Copying an entry out of the package with a reader that, as CEF's own does,
// hands out the bytes as they are and reports a CRC mismatch only when the
// entry is closed.
#include "entry_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "testsupport/scratch.h"

namespace {

// A zip reader with a single entry held in memory. Reading gives out the full data whether or not
// the entry is meant to be damaged; closeFails shows up solely in CloseFile's result, so a copy
// that ignores that result would pass for good.
class ScriptedEntry : public CefZipReader {
 public:
  ScriptedEntry(std::string data, bool closeFails) : data_(data), closeFails_(closeFails) {}

  bool MoveToFirstFile() override { return true; }
  bool MoveToNextFile() override { return false; }
  bool MoveToFile(const CefString&, bool) override { return false; }
  bool Close() override { return true; }
  CefString GetFileName() override { return "Code/orvel/startup.py"; }
  int64 GetFileSize() override { return static_cast<int64>(data_.size()); }
  time_t GetFileLastModified() override { return 0; }
  bool OpenFile(const CefString&) override { return open_ = true; }
  bool CloseFile() override {
    ++closes;
    open_ = false;
    return !closeFails_;
  }
  int ReadFile(void* buffer, size_t size) override {
    // Gives at most what is left and then 0: a 4096-byte buffer would get 4096, 4096, 1808 and 0
    // of 10000 bytes.
    size_t n = std::min(size, data_.size() - read_);
    std::memcpy(buffer, data_.data() + read_, n);
    read_ += n;
    return static_cast<int>(n);
  }
  int64 Tell() override { return static_cast<int64>(read_); }
  bool Eof() override { return read_ == data_.size(); }

  int closes = 0;

 private:
  std::string data_;
  bool closeFails_;
  bool open_ = false;
  size_t read_ = 0;
  IMPLEMENT_REFCOUNTING(ScriptedEntry);
};

using scratch::readFile;

class EntryCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(log_.open(dir_ / "install-core.log")); }
  void TearDown() override { log_.close(); }

  // Declared before the log, so the log is destroyed first and the directory after it.
  scratch::TempDir dir_;
  orvellib::Log log_;
};

TEST_F(EntryCopyTest, AnEntryWhoseCheckFailsAtItsCloseFailsTheCopy) {
  const std::string data(10000, 'x');
  // The intact entry shows that the copy succeeds when the close does, so the failure in the
  // second round comes from the close alone.
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged);
    CefRefPtr<ScriptedEntry> entry = new ScriptedEntry(data, damaged);
    entry->OpenFile(CefString());
    const std::string out = dir_ / (damaged ? "damaged.py" : "good.py");
    EXPECT_EQ(installer::copyEntry(log_, "continueUnzip", entry.get(), out, "corepkg-osx.zip"),
              !damaged);
    EXPECT_EQ(entry->closes, 1);
    // The bytes reach the output even when the copy fails, so the return value, not the file,
    // tells the caller of the damage.
    EXPECT_EQ(readFile(out), data);
  }
  const std::string log = readFile(dir_ / "install-core.log");
  EXPECT_NE(log.find("installcore, continueUnzip ("), std::string::npos) << log;
  EXPECT_NE(log.find("Zip entry Code/orvel/startup.py of corepkg-osx.zip is damaged (its check "
                     "failed).\n"),
            std::string::npos)
      << log;
}

}  // namespace
