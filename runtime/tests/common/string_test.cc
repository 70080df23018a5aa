// UTF-8 / UTF-16 conversions, the C string API and CefString's order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/cef_string.h"

namespace {

// Checks conversion between UTF-8 and UTF-16 through both the C++ functions and the C buffer
// functions, which must agree on the text and on whether the input was valid. Each row of the
// UTF-8 table runs as its own test, and valid rows are also converted back. The later tests cover
// unpaired surrogates, the sort order of CefString against the C comparison, and its construction
// and conversions.
struct Utf8Case {
  // Becomes the suffix of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  // A std::string carries its own length, which lets a row hold a NUL byte in the middle.
  std::string utf8;
  std::u16string utf16;
  bool valid;
};

// Invalid input: every maximal ill-formed subsequence becomes one U+FFFD and the
// conversion reports failure; the byte that broke a sequence starts afresh.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", true},
    {"ascii", "Hello, world", u"Hello, world", true},
    {"two_byte", "caf\xC3\xA9", u"caf\u00E9", true},
    {"three_byte", "\xE2\x82\xAC 5", u"\u20AC 5", true},
    {"non_bmp", "a\xF0\x9F\x98\x80z", u"a\U0001F600z", true},
    {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
    {"lone_continuation", "a\x80z", u"a\uFFFDz", false},
    {"truncated_at_end", "ab\xE2\x82", u"ab\uFFFD", false},
    {"truncated_before_ascii", "\xF0\x9F\x98x", u"\uFFFDx", false},
    {"broken_by_lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9", false},
    {"overlong_two", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"overlong_three", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"above_max", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"invalid_byte", "\xFF\xFE", u"\uFFFD\uFFFD", false},
};

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, ConvertsAndReportsValidity) {
  const Utf8Case& c = GetParam();
  // Starts with old text so that a converter that appended instead of replacing would fail.
  std::u16string out = u"stale";
  EXPECT_EQ(CefUTF8ToUTF16(c.utf8.data(), c.utf8.size(), &out), c.valid);
  EXPECT_EQ(out, c.utf16);

  // The C form agrees, replacing what the buffer held.
  cef_string_utf16_t buf = {};
  cef_string_utf8_to_utf16("x", 1, &buf);
  EXPECT_EQ(cef_string_utf8_to_utf16(c.utf8.data(), c.utf8.size(), &buf), c.valid ? 1 : 0);
  // The pointer may be null for an empty result, and a string must not be built from a null
  // pointer. Passing the length keeps text after an embedded NUL in the comparison.
  EXPECT_EQ(std::u16string(buf.str ? buf.str : u"", buf.length), c.utf16);
  cef_string_utf16_clear(&buf);
  EXPECT_EQ(buf.str, nullptr);

  // Valid text survives the way back unchanged.
  if (c.valid) {
    std::string back;
    EXPECT_TRUE(CefUTF16ToUTF8(out.data(), out.size(), &back));
    EXPECT_EQ(back, c.utf8);
    CefString s(c.utf8);
    // Length counts UTF-16 units, not characters or bytes: the non_bmp row is three characters and
    // six bytes but has length 4.
    EXPECT_EQ(s.length(), c.utf16.size());
    EXPECT_EQ(s.ToString(), c.utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToUtf16, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacementCharacters) {
  struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, 0xD83D), "\xEF\xBF\xBD"},  // high at the end
      {std::u16string{0xD83D, u'A'},
       "\xEF\xBF\xBD"
       "A"},  // high, no low
      {std::u16string(1, 0xDE00) + u"b",
       "\xEF\xBF\xBD"
       "b"},                                                         // low alone
      {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair
  };
  for (const auto& c : cases) {
    std::string out;
    bool valid = CefUTF16ToUTF8(c.in.data(), c.in.size(), &out);
    EXPECT_EQ(out, c.out);
    // Only the first row is well formed, so validity is worked out by comparing with it; another
    // valid row would need this line changed.
    EXPECT_EQ(valid, c.in == u"\U0001F600");
    cef_string_utf8_t buf = {};
    EXPECT_EQ(cef_string_utf16_to_utf8(c.in.data(), c.in.size(), &buf), valid ? 1 : 0);
    EXPECT_EQ(std::string(buf.str, buf.length), c.out);
    // The terminator lies just past the counted length, and must be checked before the buffer is
    // cleared.
    EXPECT_EQ(buf.str[buf.length], '\0');
    cef_string_utf8_clear(&buf);
  }
}

// Order is by UTF-16 code unit, so a non-BMP character (a surrogate, 0xD8xx)
// sorts before U+FFFF even though its code point is higher.
TEST(CefStringOrder, CodeUnitOrderAgreesWithTheCFunction) {
  // Must stay strictly ascending without duplicates, because the expected results below come from
  // the indexes alone.
  const std::vector<CefString> sorted = {
      CefString(),     CefString("B"),           CefString("a"),
      CefString("ab"), CefString(u"\U0001F600"), CefString(u"\uFFFF"),
  };
  // Every pair is tried in both directions, and each string against itself.
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      // These structs borrow the CefString's storage and have no destructor function, so they are
      // not cleared. The const_cast only satisfies the field's type.
      cef_string_utf16_t a = {const_cast<char16*>(sorted[i].c_str()), sorted[i].length(), nullptr};
      cef_string_utf16_t b = {const_cast<char16*>(sorted[j].c_str()), sorted[j].length(), nullptr};
      int cmp = cef_string_utf16_cmp(&a, &b);
      int expected = i < j ? -1 : (i > j ? 1 : 0);
      // Reduces the result to its sign, since only that is compared: a cmp of -31 gives 0 - 1 =
      // -1.
      EXPECT_EQ((cmp > 0) - (cmp < 0), expected) << i << " vs " << j;
      EXPECT_EQ(sorted[i] < sorted[j], i < j);
      EXPECT_EQ(sorted[i] == sorted[j], i == j);
    }
  }
}

TEST(CefStringBasics, ConstructionAndConversion) {
  // The cast selects the const char* constructor; a null pointer there means an empty string.
  EXPECT_TRUE(CefString(static_cast<const char*>(nullptr)).empty());
  EXPECT_EQ(CefString("").compare(CefString()), 0);
  CefString s;
  EXPECT_FALSE(s.FromString(std::string("ok\xFF")));  // still converted
  EXPECT_EQ(s.ToString16(), u"ok\uFFFD");
  s = std::string("\xE2\x82\xAC");
  std::string as_std = s;
  EXPECT_EQ(as_std, "\xE2\x82\xAC");
  // Three UTF-8 bytes become a single UTF-16 unit.
  EXPECT_EQ(std::u16string(s), u"\u20AC");
}

}  // namespace
