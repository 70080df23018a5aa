// Process messages through the GVariant form WebKit's user messages carry.
#include <gtest/gtest.h>

#include <string>

#include "webkit/common/user_message.h"

namespace {

// Sends a message through the variant form and back, carrying the name separately since the
// variant holds only the arguments.
CefRefPtr<CefProcessMessage> RoundTrip(CefRefPtr<CefProcessMessage> message) {
  // A new GVariant starts with a floating reference. Sinking it makes this function the owner, so
  // the unref below balances it. That unref comes before the caller reads the result, which
  // therefore has to stand without this reference.
  GVariant* parameters =
      g_variant_ref_sink(runtime::webkit::ArgumentsToVariant(message->GetArgumentList()));
  CefRefPtr<CefProcessMessage> back =
      runtime::webkit::MessageFromVariant(message->GetName().ToString().c_str(), parameters);
  g_variant_unref(parameters);
  return back;
}

TEST(UserMessageTest, EveryArgumentTypeComesBackAsItWent) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Zenno.Test");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, "t\xC3\xA9xt");
  args->SetInt(1, -7);
  args->SetBool(2, true);
  args->SetDouble(3, 2.5);
  args->SetNull(4);
  // The explicit length of 3 keeps the zero byte and the "b"; from the bare literal the string
  // would end after "a".
  args->SetString(5, std::string("a\0b", 3));
  args->SetString(6, "");
  CefRefPtr<CefProcessMessage> back = RoundTrip(message);
  ASSERT_TRUE(back);
  EXPECT_EQ("Zenno.Test", back->GetName().ToString());
  CefRefPtr<CefListValue> got = back->GetArgumentList();
  ASSERT_EQ(7u, got->GetSize());
  EXPECT_EQ("t\xC3\xA9xt", got->GetString(0).ToString());
  EXPECT_EQ(-7, got->GetInt(1));
  EXPECT_TRUE(got->GetBool(2));
  EXPECT_DOUBLE_EQ(2.5, got->GetDouble(3));
  EXPECT_EQ(VTYPE_NULL, got->GetType(4));
  EXPECT_EQ(VTYPE_STRING, got->GetType(5));
  EXPECT_EQ(std::string("a\0b", 3), got->GetString(5).ToString());
  // An empty string must stay a string and not turn into the null that index 4 holds.
  EXPECT_EQ(VTYPE_STRING, got->GetType(6));
  EXPECT_EQ(0u, RoundTrip(CefProcessMessage::Create("Empty"))->GetArgumentList()->GetSize());
}

// Only a flat tuple of strings, int32s, booleans and doubles is expected to pass here. A bare
// string, an unsigned integer, an array, a maybe value and a nested tuple each make the result
// null.
TEST(UserMessageTest, ParametersOfOtherShapesAreRefused) {
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {
      {"('a', 1, true, 2.5)", true}, {"()", true},        {"'not a tuple'", false},
      {"(uint32 1,)", false},        {"(['a'],)", false}, {"(just <1>,)", false},
      {"(('nested',),)", false},
  };
  for (const Case& c : cases) {
    GVariant* parameters = g_variant_ref_sink(g_variant_new_parsed(c.text));
    EXPECT_EQ(c.accepted, runtime::webkit::MessageFromVariant("M", parameters).get() != nullptr)
        << c.text;
    g_variant_unref(parameters);
  }
  // Null parameters are accepted, unlike a variant of the wrong shape.
  EXPECT_TRUE(runtime::webkit::MessageFromVariant("M", nullptr));
  EXPECT_TRUE(runtime::webkit::IsEngineMessage(runtime::webkit::kConsoleMessage));
  EXPECT_FALSE(runtime::webkit::IsEngineMessage("Zenno.Shutdown.Request"));
}

}  // namespace
