#include "orvellib/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvellib::escapeForLog;

TEST(EscapeForLogTest, EscapesWhatCouldEndOrDisguiseALineAndKeepsTheRest) {
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"https://www.example.org/a?b=c#d", "https://www.example.org/a?b=c#d"},
      {"", ""},
      {"x\n[12/31/2026 10:00:00.000 +000 >0x1] forged",
       "x\\n[12/31/2026 10:00:00.000 +000 >0x1] forged"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x1b[2J\x7f", "\\x1B[2J\\x7F"},
      // The escape character itself, so that a literal "\n" in a URL reads
      // differently from a line feed.
      {"C:\\n", "C:\\\\n"},
      // Unicode line ends and C1 controls (UTF-8): NEL, CSI, LS, PS.
      {"a\xc2\x85"
       "b\xc2\x9b"
       "c\xe2\x80\xa8"
       "d\xe2\x80\xa9",
       "a\\u0085b\\u009Bc\\u2028d\\u2029"},
      // Other text, also other UTF-8 and stray bytes, is kept as it is.
      {"Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x94 \xc2\xa0",
       "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x94 \xc2\xa0"},
      {"\xff\xfe\xc2", "\xff\xfe\xc2"},
      {"\xe2\x80", "\xe2\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(escapeForLog(c.text), c.escaped);
    EXPECT_EQ(escapeForLog(c.text).find('\n'), std::string::npos);
  }
}

}  // namespace
