// The JSON of the shell's command line (message arguments) and trace file.
#include <gtest/gtest.h>

#include "json_values.h"

namespace {

using zenno_shell::JsonArray;
using zenno_shell::ParseJsonArgs;

TEST(JsonValuesTest, ArgumentsRoundTripThroughTheTraceForm) {
  struct {
    const char* in;
    const char* out;  // as the trace writes it
  } cases[] = {
      {"[]", "[]"},
      {" [ 1 , -2147483648, 2147483648, 0.5, 1e3 ] ", "[1,-2147483648,2147483648,0.5,1000]"},
      {"[true,false,null]", "[true,false,null]"},
      {"[\"a\\\"b\\\\c\\n\\u00e9\\ud83d\\udce7\"]", "[\"a\\\"b\\\\c\\n\xc3\xa9\xf0\x9f\x93\xa7\"]"},
      {"[\"\\u0001\"]", "[\"\\u0001\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    CefRefPtr<CefListValue> list = CefListValue::Create();
    std::string error;
    ASSERT_TRUE(ParseJsonArgs(c.in, list, &error)) << error;
    EXPECT_EQ(JsonArray(list), c.out);
  }
  CefRefPtr<CefListValue> list = CefListValue::Create();
  std::string error;
  // The spelling chooses the type: 7.0 stays a double although its value is whole.
  ASSERT_TRUE(ParseJsonArgs("[7, 7.0]", list, &error));
  EXPECT_EQ(list->GetType(0), VTYPE_INT);
  EXPECT_EQ(list->GetType(1), VTYPE_DOUBLE);
}

TEST(JsonValuesTest, RejectsWhatIsNoArrayOfScalars) {
  // Among the less obvious cases are a lone surrogate, a number too large for a double, text after
  // the closing bracket and a raw newline inside a string.
  for (const char* bad :
       {"", "1", "{}", "[1,]", "[1 2]", "[[1]]", "[{\"a\":1}]", "[\"open", "[\"\\ud800\"]",
        "[\"\\x\"]", "[nan]", "[1e999]", "[1] x", "[\"a\nb\"]"}) {
    SCOPED_TRACE(bad);
    CefRefPtr<CefListValue> list = CefListValue::Create();
    std::string error;
    EXPECT_FALSE(ParseJsonArgs(bad, list, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
