// Percent-decoding of "zenno:" paths.
#include <gtest/gtest.h>

#include <string>

#include "url_decode.h"

namespace {

// An escape takes the two characters after "%" whatever they are, and one that is no hex digit
// counts as 0: "%4g!" gives 4 * 16 + 0, which is "@", then "!".
TEST(UrlDecodeTest, DecodesEscapesAndStopsAtAnIncompleteOne) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"/plain/a+b.html", "/plain/a+b.html"},
      {"%41%62%2F%2e%2E", "Ab/.."},
      {"a%20b", "a b"},
      {"%e2%82%AC", "\xe2\x82\xac"},
      {"%%41", std::string("\x04") + "1"},  // "%%4" is one escape: '%' counts as 0
      {"ab%4", "ab"},
      {"ab%", "ab"},
      {"100%2", "100"},
      {"%zz", std::string(1, '\0')},
      {"%4g!", "@!"},
      {"%g4", "\x04"},
      {"%FFx",
       "\xff"
       "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(UrlDecode(c.input), c.expected);
  }
}

TEST(UrlDecodeTest, XdigitToIntTakesHexDigitsInEitherCaseAndZeroForTheRest) {
  const std::string digits = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(xdigittoint(digits[i]), i);
    EXPECT_EQ(xdigittoint(static_cast<char>(std::toupper(digits[i]))), i);
  }
  // Where char is signed, '\xff' is negative, so this also covers an argument that could not serve
  // as a table index unconverted.
  for (char c : {'g', 'G', 'z', '%', ' ', '\0', '/', '\xff'}) EXPECT_EQ(xdigittoint(c), 0) << c;
}

}  // namespace
