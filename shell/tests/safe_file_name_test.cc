// The suggested name of a save dialog, reduced to one safe file name.
#include "safe_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zenno_shell::SafeFileName;

TEST(SafeFileName, KeepsOneVisiblePlainName) {
  struct Case {
    std::string given;
    std::string safe;
  } cases[] = {
      {"invoice.pdf", "invoice.pdf"},
      {"Quarterly report (final).xlsx", "Quarterly report (final).xlsx"},
      {"r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt",
       "r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt"},
      // Paths: only the last component is left.
      {"~/.config/autostart/invoice.desktop", "invoice.desktop"},
      {"../../../../tmp/x", "x"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\Startup\\run.bat", "run.bat"},
      {"a/b\\c", "c"},
      // Hidden names and what is left of nothing.
      {".bashrc", "bashrc"},
      {"...profile", "profile"},
      {" . .hidden ", "hidden"},
      {"..", "attachment"},
      {"dir/", "attachment"},
      {"", "attachment"},
      {" \t ", "attachment"},
      {"\xe2\x80\xae", "attachment"},
      // Control characters, and the bidirectional controls that would show
      // "invoice\u202Efdp.exe" as "invoiceexe.pdf".
      {"in\nvoice\r.pdf\x7f", "invoice.pdf"},
      {"a\xc2\x85"
       "b\x01.txt",
       "ab.txt"},
      {"invoice\xe2\x80\xae"
       "fdp.exe",
       "invoicefdp.exe"},
      {"\xe2\x80\x8e"
       "a\xe2\x80\x8f"
       "b\xe2\x80\xaa"
       "c\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad.d",
       "abc.d"},
      {"\xe2\x81\xa6"
       "x\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9\xd8\x9c.y",
       "x.y"},
      // Bytes that are not UTF-8 become the replacement character.
      {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.given), c.safe) << c.given;
}

TEST(SafeFileName, LongNamesKeepTheirExtensionAndWholeCharacters) {
  // 300 bytes of name, then the extension.
  const std::string plain = SafeFileName(std::string(300, 'a') + ".pdf");
  EXPECT_EQ(plain, std::string(251, 'a') + ".pdf");

  // Two-byte characters: 251 bytes would split one, so 250 are kept.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
  const std::string cut = SafeFileName(accents + ".pdf");
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_EQ(cut, accents.substr(0, 250) + ".pdf");

  // Four-byte characters and no extension.
  std::string emoji;
  for (int i = 0; i < 70; ++i) emoji += "\xf0\x9f\x93\x8e";
  EXPECT_EQ(SafeFileName(emoji), emoji.substr(0, 252));

  // An "extension" too long to be one is cut with the rest.
  const std::string tail = "." + std::string(100, 'e');
  EXPECT_EQ(SafeFileName(std::string(200, 'n') + tail),
            (std::string(200, 'n') + tail).substr(0, 255));

  // Exactly 255 bytes stays whole.
  const std::string exact = std::string(251, 'x') + ".txt";
  EXPECT_EQ(SafeFileName(exact), exact);
}

}  // namespace
