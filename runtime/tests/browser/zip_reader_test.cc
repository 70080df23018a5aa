// CefZipReader over archives written with minizip in the test.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/cef_stream.h"
#include "runtime/cef_zip_reader.h"
#include "testsupport/scratch.h"

namespace {

// Builds small archives on disk with minizip and reads them back through CefStreamReader and
// CefZipReader, comparing names, sizes and bytes with the entries that went in. The fixture
// supplies a scratch directory, a writer that returns the archive's path, and an opener that gives
// null when no reader can be made. A reader has to be moved to an entry and that entry opened
// before its bytes are read. Bad input is covered at two points: refusal when the reader is
// created, and a failed read once an entry is open. The last test uses an in-memory stream without
// an archive.
struct Entry {
  std::string name;
  std::string data;
  int method;  // 0 stored, Z_DEFLATED
};

using scratch::readFile;
using scratch::writeFile;

class ZipReaderTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test builds paths from an empty
  // directory name.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // Checks use EXPECT because gtest's ASSERT macros need a function returning void, and this one
  // returns the path.
  std::string Write(const std::string& name, const std::vector<Entry>& entries) {
    std::string path = dir_ / name;
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_TRUE(zf);
    for (const Entry& e : entries) {
      zip_fileinfo info = {};
      // The compression level follows the method: 0 for a stored entry, the default for a deflated
      // one. The last 0 turns raw mode off, so minizip compresses the data itself.
      EXPECT_EQ(zipOpenNewFileInZip64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      e.method, e.method ? Z_DEFAULT_COMPRESSION : 0, 0),
                ZIP_OK);
      zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size()));
      zipCloseFileInZip(zf);
    }
    // Closing writes the central directory at the end of the file, so it must come before the path
    // is handed to a reader.
    zipClose(zf, nullptr);
    return path;
  }

  static CefRefPtr<CefZipReader> Open(const std::string& path) {
    CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(path);
    if (!stream) return nullptr;
    return CefZipReader::Create(stream);
  }

  // Reads the open entry in pieces of `piece` bytes the way the installer does.
  static bool ReadAll(CefRefPtr<CefZipReader> zip, size_t piece, std::string* out) {
    // The caller's string is appended to, not cleared, so callers pass an empty one.
    std::vector<char> buf(piece);
    while (!zip->Eof()) {
      int n = zip->ReadFile(buf.data(), buf.size());
      if (n < 0) return false;
      // A read of zero bytes also ends the loop, so it cannot spin if Eof is still false.
      if (n == 0) break;
      out->append(buf.data(), static_cast<size_t>(n));
    }
    return true;
  }

  scratch::TempDir dir_;
};

TEST_F(ZipReaderTest, WalksEntriesWithNamesSizesAndContents) {
  std::string big;
  // Gives 189,690 digits, so reading in pieces of 4096 takes at least 47 calls.
  for (int i = 0; i < 100000; ++i) big += std::to_string(i % 97);
  std::vector<Entry> entries = {
      {"version.txt", "2.0\n", 0},
      {"Code/orvel/startup.py", "def launch_main(*a):\n    pass\n", Z_DEFLATED},
      {"Python/lib/big.bin", big, Z_DEFLATED},
      {"empty", "", 0},
  };
  CefRefPtr<CefZipReader> zip = Open(Write("core.zip", entries));
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->GetFileSize(), -1);  // before the first entry
  ASSERT_TRUE(zip->MoveToFirstFile());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(zip->GetFileName().ToString(), entries[i].name);
    EXPECT_EQ(zip->GetFileSize(), static_cast<int64>(entries[i].data.size()));
    ASSERT_TRUE(zip->OpenFile(""));
    std::string got;
    ASSERT_TRUE(ReadAll(zip, 4096, &got));
    EXPECT_EQ(got, entries[i].data);
    EXPECT_TRUE(zip->Eof());
    EXPECT_EQ(zip->Tell(), static_cast<int64>(entries[i].data.size()));
    EXPECT_TRUE(zip->CloseFile());
    // With four entries the move succeeds after indexes 0 to 2 and must fail after index 3.
    EXPECT_EQ(zip->MoveToNextFile(), i + 1 < entries.size());
  }
  EXPECT_TRUE(zip->Close());
  EXPECT_FALSE(zip->MoveToFirstFile());
}

TEST_F(ZipReaderTest, ReadsInSmallPiecesAndFindsByName) {
  std::string text(5000, 'q');
  // The last byte differs so that a lost tail shows: 714 reads of 7 give 4998 bytes, leaving a
  // final piece of "qz".
  text[4999] = 'z';
  CefRefPtr<CefZipReader> zip =
      Open(Write("a.zip", {{"a.txt", "alpha", 0}, {"Version.txt", text, Z_DEFLATED}}));
  ASSERT_TRUE(zip);
  EXPECT_FALSE(zip->MoveToFile("version.txt", true));
  ASSERT_TRUE(zip->MoveToFile("version.txt", false));
  // The name comes back as stored in the archive, not as it was spelled in the search.
  EXPECT_EQ(zip->GetFileName().ToString(), "Version.txt");
  ASSERT_TRUE(zip->OpenFile(CefString()));
  std::string got;
  ASSERT_TRUE(ReadAll(zip, 7, &got));
  EXPECT_EQ(got, text);
  // Moving on closes the open entry.
  ASSERT_TRUE(zip->MoveToFile("a.txt", true));
  EXPECT_FALSE(zip->CloseFile());
  EXPECT_FALSE(zip->MoveToFile("missing", true));
}

TEST_F(ZipReaderTest, RejectsWhatIsNoArchive) {
  std::string junk = dir_ / "junk.zip";
  writeFile(junk, "this is not a zip archive at all");
  EXPECT_FALSE(Open(junk));
  std::string good = Write("t.zip", {{"x", std::string(3000, 'x'), Z_DEFLATED}});
  std::string bytes = readFile(good);
  // The directory sits at the end of an archive, so the first half keeps the local header but
  // loses the index.
  writeFile(dir_ / "truncated.zip", bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(Open(dir_ / "truncated.zip"));
  EXPECT_FALSE(CefStreamReader::CreateForFile(dir_ / "nonexistent.zip"));
  EXPECT_FALSE(CefZipReader::Create(nullptr));
}

TEST_F(ZipReaderTest, DamagedEntryDataIsAReadError) {
  // Stored bytes have no structure to break, so only the checksum can show their damage; deflated
  // data can also fail while being unpacked.
  for (int method : {0, Z_DEFLATED}) {
    SCOPED_TRACE(method);
    std::string data;
    for (int i = 0; i < 20000; ++i) data += static_cast<char>("abcdefgh"[i * 7 % 8] + i % 3);
    std::string path = Write("d.zip", {{"data.bin", data, method}});
    std::string bytes = readFile(path);
    // Flip bytes in the middle of the entry's data (after its local header).
    size_t at = 30 + 8 + (bytes.size() - 30 - 8 - 100) / 2;
    // XOR with a nonzero value changes every byte it touches.
    for (size_t k = 0; k < 16; ++k) bytes[at + k] ^= 0x5A;
    writeFile(path, bytes);
    CefRefPtr<CefZipReader> zip = Open(path);
    ASSERT_TRUE(zip);
    ASSERT_TRUE(zip->MoveToFirstFile());
    ASSERT_TRUE(zip->OpenFile(""));
    std::string got;
    EXPECT_FALSE(ReadAll(zip, 4096, &got));
  }
}

TEST(StreamReaderTest, DataReaderSeeksAndReportsEof) {
  char data[] = "0123456789";
  CefRefPtr<CefStreamReader> s = CefStreamReader::CreateForData(data, 10);
  char buf[16];
  EXPECT_EQ(s->Read(buf, 1, 4), 4u);
  EXPECT_EQ(s->Tell(), 4);
  // Two back from the end of ten bytes is offset 8, so the next read asks for four and gets only
  // '8' and '9'.
  EXPECT_EQ(s->Seek(-2, SEEK_END), 0);
  EXPECT_EQ(s->Read(buf, 1, 4), 2u);
  EXPECT_EQ(buf[0], '8');
  EXPECT_NE(s->Eof(), 0);
  EXPECT_NE(s->Seek(11, SEEK_SET), 0);
  EXPECT_EQ(s->Seek(0, SEEK_SET), 0);
  // A successful seek clears the end-of-file state left by the short read.
  EXPECT_EQ(s->Eof(), 0);
  EXPECT_EQ(s->Read(buf, 3, 4), 3u);  // whole items only: 9 of 10 bytes
}

}  // namespace
