/*
 * Checks the string helpers for stripping, splitting, joining and affix tests, and the
 * printf-style formatter. The tables concentrate on edge cases: empty text, text made only of
 * separators, and bytes outside ASCII.
 */
#include "orvellib/textutil.h"

#include <gtest/gtest.h>

#include <list>

#include "orvellib/exceptions.h"
#include "orvellib/tstring.h"

namespace {

namespace textutil = orvellib::textutil;

TEST(TextutilTest, Strip) {
  const std::string ws = textutil::WHITESPACE_CHARS;
  EXPECT_EQ(ws, std::string(" \t\r\n"));
  // The chars argument is a set, not a prefix or suffix: with "yx", "xyaxy" loses both letters at
  // each end, in whatever order they stand.
  const struct {
    std::string text, chars, l, r, both;
  } cases[] = {
      {"  \tx \r\n", ws, "x \r\n", "  \tx", "x"},
      {"   ", ws, "", "   ", ""},
      {"///", "/", "", "///", ""},
      {"", ws, "", "", ""},
      {"/a/b/", "/", "a/b/", "/a/b", "a/b"},
      {"xyaxy", "yx", "axy", "xya", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textutil::lstrip(c.text, c.chars), c.l) << c.text;
    EXPECT_EQ(textutil::rstrip(c.text, c.chars), c.r) << c.text;
    EXPECT_EQ(textutil::strip(c.text, c.chars), c.both) << c.text;
  }
  EXPECT_EQ(textutil::strip(" a "), "a");
}

TEST(TextutilTest, Split) {
  // One match covers a whole run of slashes, so "a//b///c" yields three pieces with no empty ones
  // between.
  const boost::regex slashes("/+");
  // maxsplit counts cuts, not pieces: 2 turns "a/b/c/d" into three pieces with "c/d" left whole, 0
  // cuts nothing and -1 sets no limit. Empty text gives no pieces at all, while a lone "/" gives
  // two empty ones.
  const struct {
    std::string text;
    int maxsplit;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a/b", -1, {"a", "b"}},
      {"/a", -1, {"", "a"}},
      {"a/", -1, {"a", ""}},
      {"a//b///c", -1, {"a", "b", "c"}},
      {"", -1, {}},
      {"/", -1, {"", ""}},
      {"abc", -1, {"abc"}},
      {"a/b/c/d", 2, {"a", "b", "c/d"}},
      {"a/b", 0, {"a/b"}},
  };
  for (const auto& c : cases) {
    // The old element must vanish: split replaces the vector's contents and does not append.
    std::vector<std::string> out = {"stale"};
    textutil::split(c.text, out, slashes, c.maxsplit);
    EXPECT_EQ(out, c.pieces) << c.text << " maxsplit " << c.maxsplit;
  }
  // Later searches know they are not at the start of the text.
  std::vector<std::string> out;
  // Only the first slash matches "^/". If the search restarted as though "/a" were a new text, the
  // second would match too and give "", "", "a".
  textutil::split("//a", out, boost::regex("^/"));
  EXPECT_EQ(out, (std::vector<std::string>{"", "/a"}));
}

TEST(TextutilTest, Join) {
  // The empty middle element keeps its place, hence two adjacent separators in the result.
  const std::vector<std::string> parts = {"a", "", "c"};
  EXPECT_EQ(textutil::join(parts.begin(), parts.end(), "/"), "a//c");
  const std::list<std::string> one = {"x"};
  EXPECT_EQ(textutil::join(one.begin(), one.end(), ", "), "x");
  EXPECT_EQ(textutil::join(parts.begin(), parts.begin(), "/"), "");
}

TEST(TextutilTest, Predicates) {
  EXPECT_TRUE(textutil::is_digits(""));
  EXPECT_TRUE(textutil::is_digits("0123456789"));
  EXPECT_FALSE(textutil::is_digits("12a"));
  EXPECT_FALSE(textutil::is_digits(" 1"));
  EXPECT_FALSE(textutil::is_digits("\xd9\xa3"));  // ARABIC-INDIC DIGIT THREE

  // An empty affix matches at both ends, and an affix longer than the text matches at neither.
  const struct {
    std::string text, affix;
    bool ignoreCase, starts, ends;
  } cases[] = {
      {"ABC", "ab", true, true, false},
      {"ABC", "ab", false, false, false},
      {"ABC", "bc", true, false, true},
      {"abc", "", false, true, true},
      {"ab", "abc", true, false, false},
      {"Zenno.log", ".LOG", true, false, true},
      {"\xc3\x89t\xc3\xa9", "\xc3\xa9", true, false, true},
      {"\xc3\x89t", "\xc3\xa9", true, false, false},  // no case folding beyond ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textutil::startsWith(c.text, c.affix, c.ignoreCase), c.starts)
        << c.text << " " << c.affix;
    EXPECT_EQ(textutil::endsWith(c.text, c.affix, c.ignoreCase), c.ends)
        << c.text << " " << c.affix;
  }
}

TEST(FormatTest, FormatsAnyLength) {
  EXPECT_EQ(orvellib::formattstringA("%s-%03d", "x", 7), "x-007");
  EXPECT_EQ(orvellib::formattstringA("%s", ""), "");
  const std::string big(100000, 'q');
  EXPECT_EQ(orvellib::formattstringA("<%s>", big.c_str()), "<" + big + ">");
  // "%ls" has to convert wide text to the locale's multibyte form. In the "C" locale, which a
  // program starts in, U+00E9 has none, so formatting fails; a UTF-8 locale would convert it.
  EXPECT_THROW(orvellib::formattstringA("%ls", L"\u00e9"), orvellib::tstring_format_error);
}

}  // namespace
