// The process messages: what the helper sends and how it routes what arrives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "helper_test_support.h"
#include "jsbridge/js_callback.h"
#include "messaging/router.h"
#include "messaging/senders.h"
#include "protocol/messages.h"

namespace {

using helper_test::PageTest;

// "name|type:value|..." for a message, for comparisons.
std::string describe(CefRefPtr<CefProcessMessage> message) {
  // The type tag keeps values of different types apart: an integer 1 reads "|i:1" and a string "1"
  // reads "|s:1". A message without arguments gives its bare name.
  std::string text = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  for (size_t i = 0; i < args->GetSize(); ++i) {
    int index = static_cast<int>(i);
    switch (args->GetType(index)) {
      case VTYPE_BOOL: text += args->GetBool(index) ? "|b:true" : "|b:false"; break;
      case VTYPE_INT: text += "|i:" + std::to_string(args->GetInt(index)); break;
      case VTYPE_STRING: text += "|s:" + args->GetString(index).ToString(); break;
      default: text += "|?";
    }
  }
  return text;
}

// The argument types of a message as protocol/messages.h writes them ("bss").
std::string typesOf(CefRefPtr<CefProcessMessage> message) {
  // One letter is added per argument in list order, so (true, "a", "") gives "bss" and an empty
  // list gives "". A type without a letter becomes '?', which makes the comparison fail instead of
  // hiding the argument.
  std::string types;
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  for (size_t i = 0; i < args->GetSize(); ++i) {
    switch (args->GetType(static_cast<int>(i))) {
      case VTYPE_BOOL: types += 'b'; break;
      case VTYPE_INT: types += 'i'; break;
      case VTYPE_STRING: types += 's'; break;
      default: types += '?';
    }
  }
  return types;
}

class ProtocolTest : public PageTest {};

TEST_F(ProtocolTest, SendersBuildEachMessageForTheCurrentBrowser) {
  struct Case {
    // The call is stored, not made, while the table is built: it has to run later, when a page's
    // context is current.
    std::function<bool()> send;
    const char* expected;
    const char* types;  // as the protocol declares them
  };
  // The rows stand in the order in which they are sent, because the messages are matched to them
  // by index. The notification row carries non-ASCII UTF-8 text and a negative number, so both
  // must arrive unchanged.
  const Case cases[] = {
      {[] { return sendOpenDialogRequest("*.eml"); }, "Zenno.Dialog.Open.Request|s:*.eml",
       OpenDlgRequestArgs::kTypes},
      {[] { return sendSaveDialogRequest(true, "a", ""); },
       "Zenno.Dialog.Save.Request|b:true|s:a|s:", SaveDlgRequestArgs::kTypes},
      {[] { return sendShutdownRequest(); }, "Zenno.Shutdown.Request", ""},
      {[] { return sendCreateNotificationRequest("T", "S", "I \xE2\x82\xAC", -7, "uid", "INBOX"); },
       "Zenno.CreateNotification.Request|s:T|s:S|s:I \xE2\x82\xAC|i:-7|s:uid|s:INBOX",
       CreateNotificationRequestArgs::kTypes},
      {[] { return sendSetBadgeRequest(42); }, "Zenno.SetBadge.Request|i:42",
       SetBadgeRequestArgs::kTypes},
      {[] { return sendFlashIconRequest(false); }, "Zenno.FlashIcon.Request|b:false",
       FlashIconRequestArgs::kTypes},
      {[] { return sendSetAsDefaultMailClientRequest(); }, "Zenno.SetAsDefaultMailClient.Request",
       ""},
      {[] { return sendOAuthTokenRequest("Sign in", "https://x/"); },
       "Zenno.OAuthToken.Request|s:Sign in|s:https://x/", OAuthTokenToBrowserArgs::kTypes},
  };
  {
    // The senders need a current context, and the holder provides the page's until this block
    // ends.
    JsContextHolder page(frame_->GetV8Context());
    for (const Case& c : cases) EXPECT_TRUE(c.send()) << c.expected;
  }
  auto sent = renderer_->TakeSentMessages();
  // This has to stop the test on a mismatch, since the loop below indexes `cases` by the number of
  // messages sent.
  ASSERT_EQ(sizeof cases / sizeof cases[0], sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(cases[i].expected, describe(sent[i].message));
    // The right side is a std::string, so the declared types are compared as text, not by pointer.
    EXPECT_EQ(cases[i].types, typesOf(sent[i].message)) << cases[i].expected;
    EXPECT_EQ(PID_BROWSER, sent[i].target);
    EXPECT_EQ(browser_->GetIdentifier(), sent[i].browser_id);
  }
}

TEST_F(ProtocolTest, WithoutAContextNothingIsSent) {
  EXPECT_FALSE(sendShutdownRequest());
  // The null callback does no harm here: with no current context the request is refused and the
  // call returns false.
  EXPECT_FALSE(sendInstallCoreRequest(nullptr, "http://x", ""));
  EXPECT_TRUE(renderer_->TakeSentMessages().empty());
}

TEST_F(ProtocolTest, RouterHandlesTheNamesOfItsTable) {
  struct Case {
    const char* name;
    bool handled;
  };
  const Case cases[] = {
      {"Zenno.InstallCore.Reply", true},
      {"Zenno.SetBadge.Reply", true},
      {"Zenno.FlashIcon.Reply", true},
      // Handled even with no dialog pending and no listener registered.
      {"Zenno.Dialog.Open.Reply", true},
      {"Zenno.Dialog.Save.Reply", true},
      {"Zenno.ShowMessage.Request", true},
      {"Zenno.OpenComposerWindow.Request", true},
      {"Zenno.NetworkTest.Request", true},
      {"Zenno.OAuthToken.Request", true},
      // Shared vocabulary the helper does not handle, and near misses.
      {"Zenno.NetworkTest.Reply", false},
      {"Zenno.OAuthToken.Reply", false},
      {"Zenno.InstallCore.Request", false},
      {"zenno.setbadge.reply", false},
      {"Zenno.SetBadge.Reply ", false},
      {"", false},
  };
  // The messages carry no arguments, so this also shows that missing arguments do not make a known
  // name unhandled. Names must match exactly: a change of case or a trailing space is enough to
  // miss.
  for (const Case& c : cases) {
    EXPECT_EQ(c.handled, renderer_->Deliver(browser_, CefProcessMessage::Create(c.name))) << c.name;
  }
  EXPECT_FALSE(routeProcessMessage(nullptr));
}

TEST_F(ProtocolTest, UnhandledMessagesChangeNoState) {
  renderer_->Run(frame_, "var calls = []; _zenno.installCore(function(ok) { calls.push(ok); });");
  // Taking the messages also empties the queue, so the later check for no messages sees only what
  // was sent after the install request.
  ASSERT_EQ(1u, renderer_->TakeSentMessages().size());
  // The first name is not in the router's table and the second is, but neither may complete the
  // install. Both carry a true and a path, so a router that ignored the name could take them for a
  // success. Deliver() returns different results for the two, so its result is not checked.
  for (const char* name : {"Zenno.NetworkTest.Reply", "Zenno.SetBadge.Reply"}) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    message->GetArgumentList()->SetBool(0, true);
    message->GetArgumentList()->SetString(1, "/tmp/x");
    renderer_->Deliver(browser_, message);
  }
  // The pending install is still the one waiting, and nothing was sent back.
  EXPECT_EQ("", eval("calls.join()"));
  EXPECT_TRUE(renderer_->TakeSentMessages().empty());
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(kInstallCoreReply);
  reply->GetArgumentList()->SetString(0, "yes");  // another type reads as false
  EXPECT_TRUE(renderer_->Deliver(browser_, reply));
  // A second call of the callback would make this "false,false".
  EXPECT_EQ("false", eval("calls.join()"));
}

}  // namespace
