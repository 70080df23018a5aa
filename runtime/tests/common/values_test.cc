// List values (types, CEF's reading defaults, growth, copies) and process
// messages (arguments owned by the message, copies, read-only received form).
#include <gtest/gtest.h>

#include "common/values_impl.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_values.h"

namespace {

// A list of [null, true, -7, 2.5, "text"], index 5 missing.
CefRefPtr<CefListValue> SampleList() {
  // Each call sets the index equal to the current size, so the list grows by one each time.
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetNull(0));
  EXPECT_TRUE(list->SetBool(1, true));
  EXPECT_TRUE(list->SetInt(2, -7));
  EXPECT_TRUE(list->SetDouble(3, 2.5));
  EXPECT_TRUE(list->SetString(4, "text"));
  return list;
}

// What each getter gives at each index: the value when the type matches, else
// CEF's default (an int also reads as a double).
TEST(ListValue, TypesAndDefaults) {
  // Indexes 5 and -1 lie just outside the five entries on either side; both must read as invalid
  // with default values.
  struct Row {
    int index;
    CefValueType type;
    bool as_bool;
    int as_int;
    // The numeric reading goes one way only: the int -7 reads as -7.0, but the double 2.5 reads as
    // int 0.
    double as_double;
    const char* as_string;
  } rows[] = {
      {0, VTYPE_NULL, false, 0, 0.0, ""},       {1, VTYPE_BOOL, true, 0, 0.0, ""},
      {2, VTYPE_INT, false, -7, -7.0, ""},      {3, VTYPE_DOUBLE, false, 0, 2.5, ""},
      {4, VTYPE_STRING, false, 0, 0.0, "text"}, {5, VTYPE_INVALID, false, 0, 0.0, ""},
      {-1, VTYPE_INVALID, false, 0, 0.0, ""},
  };
  CefRefPtr<CefListValue> list = SampleList();
  ASSERT_EQ(list->GetSize(), 5u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(list->GetType(r.index), r.type);
    EXPECT_EQ(list->GetBool(r.index), r.as_bool);
    EXPECT_EQ(list->GetInt(r.index), r.as_int);
    EXPECT_EQ(list->GetDouble(r.index), r.as_double);
    EXPECT_EQ(list->GetString(r.index).ToString(), r.as_string);
  }
}

// One list is carried through the whole test, so each step relies on the size left by the one
// before: 4 after the first set, then 3, 5, 1 and 0.
TEST(ListValue, GrowingShrinkingAndRemoving) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->IsValid());
  EXPECT_FALSE(list->IsOwned());
  EXPECT_FALSE(list->IsReadOnly());
  // Setting past the end fills the gap with nulls.
  EXPECT_TRUE(list->SetString(3, "d"));
  ASSERT_EQ(list->GetSize(), 4u);
  EXPECT_EQ(list->GetType(1), VTYPE_NULL);
  // A negative index is refused and must leave the size alone.
  EXPECT_FALSE(list->SetInt(-1, 1));
  EXPECT_EQ(list->GetSize(), 4u);
  // Replacing changes the type.
  EXPECT_TRUE(list->SetInt(3, 9));
  EXPECT_EQ(list->GetType(3), VTYPE_INT);
  // The old "d" is gone, so the string getter falls back to its default on what is now an int.
  EXPECT_EQ(list->GetString(3).ToString(), "");

  EXPECT_TRUE(list->SetBool(0, true));
  EXPECT_TRUE(list->Remove(0));
  // The first removal left three entries, so 3 is now one past the last valid index.
  EXPECT_FALSE(list->Remove(3));
  ASSERT_EQ(list->GetSize(), 3u);
  EXPECT_EQ(list->GetInt(2), 9);  // later entries moved down

  // Growing from three to five adds nulls at indexes 3 and 4.
  EXPECT_TRUE(list->SetSize(5));
  EXPECT_EQ(list->GetType(4), VTYPE_NULL);
  EXPECT_TRUE(list->SetSize(1));
  // Index 2 held the 9 until the shrink; a dropped entry reads as invalid, not as null.
  EXPECT_EQ(list->GetType(2), VTYPE_INVALID);
  EXPECT_TRUE(list->Clear());
  EXPECT_EQ(list->GetSize(), 0u);
}

TEST(ListValue, CopyIsIndependent) {
  CefRefPtr<CefListValue> list = SampleList();
  CefRefPtr<CefListValue> copy = list->Copy();
  ASSERT_EQ(copy->GetSize(), 5u);
  EXPECT_EQ(copy->GetString(4).ToString(), "text");
  // One change is made on each side after copying, so storage shared in either direction would
  // show.
  copy->SetInt(2, 100);
  list->SetString(4, "changed");
  EXPECT_EQ(list->GetInt(2), -7);
  EXPECT_EQ(copy->GetString(4).ToString(), "text");
}

TEST(ProcessMessage, ArgumentsBelongToTheMessageAndCopiesAreDeep) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Zenno.Dialog.Save.Request");
  ASSERT_TRUE(message->IsValid());
  EXPECT_FALSE(message->IsReadOnly());
  EXPECT_EQ(message->GetName().ToString(), "Zenno.Dialog.Save.Request");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  EXPECT_TRUE(args->IsOwned());
  EXPECT_EQ(args->GetSize(), 0u);
  // Writes through this pointer go straight into the message; there is no step to put the list
  // back.
  args->SetBool(0, true);
  args->SetString(1, "Save \xE2\x82\xAC");
  // The list is the message's own: a second look sees the change.
  EXPECT_EQ(message->GetArgumentList()->GetString(1).ToString(), "Save \xE2\x82\xAC");

  CefRefPtr<CefProcessMessage> copy = message->Copy();
  EXPECT_EQ(copy->GetName().ToString(), "Zenno.Dialog.Save.Request");
  // Compares the raw pointers: equal contents are expected here, but not the same list object.
  EXPECT_NE(copy->GetArgumentList().get(), args.get());
  copy->GetArgumentList()->SetString(1, "other");
  // Index 2 is past the end, so the copy grows to three entries while the original must stay at
  // two.
  copy->GetArgumentList()->SetInt(2, 3);
  EXPECT_EQ(args->GetString(1).ToString(), "Save \xE2\x82\xAC");
  EXPECT_EQ(args->GetSize(), 2u);
  // This value was set before the copy and not touched since, so it shows that the contents were
  // carried over.
  EXPECT_TRUE(copy->GetArgumentList()->GetBool(0));

  // The list outlives a message that is gone.
  message = nullptr;
  // The test's own reference keeps the list and its values alive after the message pointer is
  // dropped.
  EXPECT_TRUE(args->GetBool(0));
}

TEST(ProcessMessage, ReceivedMessageIsReadOnlyButItsCopyIsNot) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Zenno.SetBadge.Request");
  // The argument has to go in before the message is made read-only, because later writes are
  // refused.
  message->GetArgumentList()->SetInt(0, 4);
  runtime::common::SetReadOnly(message);
  EXPECT_TRUE(message->IsReadOnly());
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  EXPECT_TRUE(args->IsReadOnly());
  // Each kind of change must return false: replacing, growing, removing, clearing and resizing.
  // The value and size checks that follow show that a refused call also had no effect.
  EXPECT_FALSE(args->SetInt(0, 5));
  EXPECT_FALSE(args->SetNull(1));
  EXPECT_FALSE(args->Remove(0));
  EXPECT_FALSE(args->Clear());
  EXPECT_FALSE(args->SetSize(0));
  EXPECT_EQ(args->GetInt(0), 4);
  EXPECT_EQ(args->GetSize(), 1u);

  CefRefPtr<CefProcessMessage> copy = message->Copy();
  EXPECT_FALSE(copy->IsReadOnly());
  // The copied message's list is writable too, not just the message around it.
  EXPECT_TRUE(copy->GetArgumentList()->SetInt(0, 5));
  // Copying the read-only list directly, without its message, also gives a writable one.
  EXPECT_FALSE(args->Copy()->IsReadOnly());
}

}  // namespace
