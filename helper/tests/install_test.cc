// The render side of a Core install: `_zenno.installCore`, the request and
// the reply.
#include <gtest/gtest.h>

#include <string>

#include "helper_test_support.h"
#include "install/renderer_install.h"
#include "objects/zenno_object.h"
#include "protocol/messages.h"

namespace {

using helper_test::PageTest;
using helper_test::pageURL;

TEST(InstallBaseURL, CutsAtTheLastSlash) {
  const helper_test::TextCase cases[] = {
      {"http://host/app/index.html", "http://host/app"},
      {"http://host/app/", "http://host/app"},
      {"zenno:page.html", "zenno:page.html"},
      {"http://host/app/index.html?x=a/b", "http://host/app/index.html?x=a"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, installBaseURL(c.input)) << c.input;
}

class InstallTest : public PageTest {
 protected:
  InstallTest() {
    renderer_->Run(frame_, "var results = []; function done(ok) { results.push(ok); }");
  }
  CefRefPtr<CefProcessMessage> reply(bool withResult, bool success) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kInstallCoreReply);
    if (withResult) message->GetArgumentList()->SetBool(0, success);
    return message;
  }
  std::string results() { return eval("JSON.stringify(results)"); }
};

TEST_F(InstallTest, SendsTheRequestAndCallsBackOnce) {
  EXPECT_EQ("true", eval("_zenno.installCore(done)"));
  auto sent = renderer_->TakeSentMessages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(PID_BROWSER, sent[0].target);
  EXPECT_EQ(browser_->GetIdentifier(), sent[0].browser_id);
  EXPECT_EQ(kInstallCoreRequest, sent[0].message->GetName().ToString());
  CefRefPtr<CefListValue> args = sent[0].message->GetArgumentList();
  ASSERT_EQ(2u, args->GetSize());
  EXPECT_EQ(pageURL("/app"), args->GetString(0).ToString());
  EXPECT_EQ("", args->GetString(1).ToString());

  EXPECT_TRUE(renderer_->Deliver(browser_, reply(true, true)));
  EXPECT_EQ("[true]", results());
  // The answer is used up: a second reply calls nothing.
  EXPECT_TRUE(renderer_->Deliver(browser_, reply(true, false)));
  EXPECT_EQ("[true]", results());
  EXPECT_NE(std::string::npos,
            home_.browserLog().find(
                "Attempt to call install completion callback when no install is in progress."));

  // Idle again: the next install goes out with its version.
  EXPECT_EQ("true", eval("_zenno.installCore(done, '1.2')"));
  sent = renderer_->TakeSentMessages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("1.2", sent[0].message->GetArgumentList()->GetString(1).ToString());
  EXPECT_TRUE(renderer_->Deliver(browser_, reply(true, false)));
  EXPECT_EQ("[true,false]", results());
}

TEST_F(InstallTest, ASecondRequestIsRefusedAndKeepsTheFirstCallback) {
  EXPECT_EQ("true", eval("_zenno.installCore(function(ok) { results.push('first:' + ok); })"));
  EXPECT_EQ("false", eval("_zenno.installCore(function(ok) { results.push('second:' + ok); })"));
  EXPECT_EQ(1u, renderer_->TakeSentMessages().size());
  EXPECT_NE(std::string::npos,
            home_.browserLog().find(
                "Install requested, but one is already in progress - returning failure."));
  // A reply without its argument reads as a failure.
  EXPECT_TRUE(renderer_->Deliver(browser_, reply(false, false)));
  EXPECT_EQ("[\"first:false\"]", results());
}

TEST_F(InstallTest, BadArgumentsSendNothing) {
  const helper_test::TextCase cases[] = {
      {"_zenno.installCore(done, 'x.y')", "Error: Invalid version requested: x.y"},
      {"_zenno.installCore(done, '1.2b')", "Error: Invalid version requested: 1.2b"},
      {"_zenno.installCore()", "Error: Method does not take 0 parameters."},
      {"_zenno.installCore('done')",
       "Error: Type of argument 0 is incorrect - excpected a function reference."},
      {"_zenno.installCore(done, 1)",
       "Error: Type of argument 1 is incorrect - expected a string."},
      {"_zenno.installCore(done, '1', 2)", "Error: Method does not take 3 parameters."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, call(c.input)) << c.input;
  EXPECT_TRUE(renderer_->TakeSentMessages().empty());
  // None of them left an install pending.
  EXPECT_EQ("true", eval("_zenno.installCore(done)"));
}

TEST_F(InstallTest, ReplyWithoutRequestCallsNothing) {
  EXPECT_TRUE(renderer_->Deliver(browser_, reply(true, true)));
  EXPECT_EQ("[]", results());
  EXPECT_NE(std::string::npos,
            home_.browserLog().find(
                "Attempt to call install completion callback when no install is in progress."));
}

TEST_F(InstallTest, ARequestThatCannotBeSentIsFalseAndLeavesNothingPending) {
  renderer_->FailSends(true);
  EXPECT_EQ("false", eval("String(_zenno.installCore(function () {}))"));
  renderer_->FailSends(false);
  EXPECT_TRUE(renderer_->TakeSentMessages().empty());
  EXPECT_FALSE(installPending());
  EXPECT_NE(
      std::string::npos,
      home_.browserLog().find("Could not send Zenno.InstallCore.Request to the browser process."));
  // The next request goes out as usual.
  EXPECT_EQ("true", eval("_zenno.installCore(done)"));
  EXPECT_EQ(1u, renderer_->TakeSentMessages().size());
  EXPECT_TRUE(renderer_->Deliver(browser_, reply(true, true)));
  EXPECT_EQ("[true]", results());
}

TEST_F(InstallTest, TheCallbackRunsInTheRequestingFrame) {
  CefRefPtr<CefFrame> child = renderer_->AddFrame(frame_, pageURL("/other/sub/frame.html"));
  renderer_->Run(child, "var got = 'none';");
  EXPECT_EQ("true", eval(child, "_zenno.installCore(function(ok) { got = ok; })"));
  auto sent = renderer_->TakeSentMessages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(pageURL("/other/sub"), sent[0].message->GetArgumentList()->GetString(0).ToString());
  EXPECT_TRUE(renderer_->Deliver(browser_, reply(true, true)));
  EXPECT_EQ("true", eval(child, "String(got)"));
  EXPECT_EQ("[]", results());
}

}  // namespace
