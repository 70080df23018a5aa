// On the renderer thread the launcher and mail-client services forward their
// request to the browser process instead of acting; the direct forms are
// tested against real session services in tests/desktop_services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helper_test_support.h"
#include "osx/OSXWrapper.h"

namespace {

// "Name(arg, ...)" of every message sent to the browser process.
std::vector<std::string> sentToBrowser(runtime::testkit::TestRenderer& renderer) {
  std::vector<std::string> texts;
  for (const runtime::testkit::SentMessage& sent : renderer.TakeSentMessages()) {
    CefRefPtr<CefListValue> args = sent.message->GetArgumentList();
    std::string text = sent.target == PID_BROWSER ? sent.message->GetName().ToString() : "?";
    text += "(";
    for (size_t i = 0; i < args->GetSize(); ++i) {
      int k = static_cast<int>(i);
      if (i) text += ", ";
      if (args->GetType(k) == VTYPE_INT)
        text += std::to_string(args->GetInt(k));
      else if (args->GetType(k) == VTYPE_BOOL)
        text += args->GetBool(k) ? "true" : "false";
      else
        text += "?";
    }
    texts.push_back(text + ")");
  }
  return texts;
}

class OsxForwarding : public helper_test::PageTest {};

TEST_F(OsxForwarding, RendererThreadSendsTheRequestsAndActsOnNothing) {
  CefRefPtr<CefV8Context> context = frame_->GetV8Context();
  ASSERT_TRUE(context->Enter());
  testing::internal::CaptureStdout();
  osx::setBadgeNumber(5);
  osx::setBadgeNumber(-3);  // forwarded as given: the browser process decides
  osx::flashIcon(true);
  osx::flashIcon(false);
  osx::setAsDefaultEmailClient();
  std::string out = testing::internal::GetCapturedStdout();
  context->Exit();
  EXPECT_EQ(
      sentToBrowser(*renderer_),
      (std::vector<std::string>{"Zenno.SetBadge.Request(5)", "Zenno.SetBadge.Request(-3)",
                                "Zenno.FlashIcon.Request(true)", "Zenno.FlashIcon.Request(false)",
                                "Zenno.SetAsDefaultMailClient.Request()"}));
  // The mail handler was not touched here, so there is no status to print.
  EXPECT_EQ(out.find("emailResult"), std::string::npos) << out;
}

TEST_F(OsxForwarding, WithoutACurrentContextNothingIsSent) {
  osx::setBadgeNumber(2);
  osx::flashIcon(true);
  osx::setAsDefaultEmailClient();
  EXPECT_TRUE(sentToBrowser(*renderer_).empty());
}

}  // namespace
