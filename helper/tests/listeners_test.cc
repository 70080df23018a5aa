// The listener registry of `zenno_cef`: registrations through any page, the
// mailto queue and the composer flag, deliveries of the browser process's
// requests in the listeners' own contexts, and deliveries that change the
// registry while they walk it.
#include <gtest/gtest.h>

#include <string>

#include "functions_test_support.h"
#include "helper_test_support.h"
#include "objects/zenno_cef_functions_object.h"
#include "orvellib/code_logger.h"

namespace {

using bridge_test::makeMessage;
using bridge_test::sentTexts;
using helper_test::PageTest;
using helper_test::pageURL;

// The registry lives as long as the process: each test starts with the
// composer not ready and no queued link. Listeners of earlier tests stay
// registered, but their pages are gone and their calls have no effect.
class ListenersTest : public PageTest {
 protected:
  ListenersTest() {
    renderer_->Run(
        frame_,
        "var got = [];"
        "function recorder(name) {"
        "  return function () { got.push(name + ':' + [].slice.call(arguments).join('|')); };"
        "}"
        "zenno_cef.composerReady(true);"
        "zenno_cef.addSendEmailListener(function () {});"
        "zenno_cef.composerReady(false);");
  }

  void deliver(CefRefPtr<CefProcessMessage> message) {
    EXPECT_TRUE(renderer_->Deliver(browser_, message)) << message->GetName().ToString();
  }
  void mailto(const char* url) { deliver(makeMessage("Zenno.OpenComposerWindow.Request", {url})); }
  std::string got(CefRefPtr<CefFrame> frame) { return eval(frame, "got.join()"); }
  std::string got() { return got(frame_); }
};

TEST_F(ListenersTest, LinksWaitForTheComposerAndAListener) {
  mailto("mailto:a@x");
  renderer_->Run(frame_, "zenno_cef.addSendEmailListener(recorder('L'));");
  EXPECT_EQ("", got());  // the composer is not ready
  renderer_->Run(frame_, "zenno_cef.composerReady(true);");
  EXPECT_EQ("L:mailto:a@x", got());
  renderer_->Run(frame_, "zenno_cef.composerReady(true);");
  EXPECT_EQ("L:mailto:a@x", got());  // a link is delivered once

  // Ready and listened to: a link goes out at once, and a later listener
  // does not get it again.
  renderer_->Run(frame_, "got = [];");
  mailto("mailto:b@x");
  renderer_->Run(frame_, "zenno_cef.addSendEmailListener(recorder('M'));");
  EXPECT_EQ("L:mailto:b@x", got());
  renderer_->Run(frame_, "got = [];");

  // composerReady(false) holds later links back until the next true.
  renderer_->Run(frame_, "zenno_cef.composerReady(false);");
  mailto("mailto:c@x");
  EXPECT_EQ("", got());
  renderer_->Run(frame_, "zenno_cef.composerReady(true);");
  EXPECT_EQ("L:mailto:c@x,M:mailto:c@x", got());
}

TEST_F(ListenersTest, TwoLinksReachTwoListenersLinkByLink) {
  renderer_->Run(frame_,
                 "zenno_cef.addSendEmailListener(recorder('L1'));"
                 "zenno_cef.addSendEmailListener(recorder('L2'));");
  mailto("mailto:one");
  mailto("mailto:two");
  renderer_->Run(frame_, "zenno_cef.composerReady(true);");
  EXPECT_EQ("L1:mailto:one,L2:mailto:one,L1:mailto:two,L2:mailto:two", got());
  EXPECT_NE(std::string::npos,
            home_.browserLog().find("Notifying listeners of pending mailto links."));
  EXPECT_NE(std::string::npos,
            home_.browserLog().find("openComposerToEmail called with URL = mailto:two"));
}

TEST_F(ListenersTest, ShowMessageReachesEveryListenerInItsOwnPage) {
  CefRefPtr<CefFrame> inner = renderer_->AddFrame(frame_, pageURL("/app/inner.html"));
  renderer_->Run(inner,
                 "var got = [];"
                 "zenno_cef.addShowMessageListener(function (n, a, b) {"
                 "  got.push(typeof n + ' ' + n + ' ' + a + ' ' + b);"
                 "});");
  renderer_->Run(frame_, "zenno_cef.addShowMessageListener(recorder('main'));");
  deliver(makeMessage("Zenno.ShowMessage.Request", {3, "Title", "Body \xE2\x82\xAC"}));
  // Missing arguments read as 0 and "".
  deliver(makeMessage("Zenno.ShowMessage.Request"));
  EXPECT_EQ("main:3|Title|Body \xE2\x82\xAC,main:0||", got());
  EXPECT_EQ("number 3 Title Body \xE2\x82\xAC,number 0  ", got(inner));
}

TEST_F(ListenersTest, SingleSlotsKeepTheLastFunction) {
  renderer_->Run(frame_,
                 "zenno_cef.setNetworkTestSender(recorder('first'));"
                 "zenno_cef.setNetworkTestSender(recorder('net'));"
                 "zenno_cef.setOauthListener(recorder('first'));"
                 "zenno_cef.setOauthListener(recorder('oauth'));");
  deliver(makeMessage("Zenno.NetworkTest.Request", {42}));
  deliver(makeMessage("Zenno.OAuthToken.Request", {"a", "b", "c", "d"}));
  deliver(makeMessage("Zenno.OAuthToken.Request", {"only"}));
  EXPECT_EQ("net:42,oauth:a|b|c|d,oauth:only|||", got());
}

TEST_F(ListenersTest, ListenersMayChangeTheRegistryWhileTheyAreCalled) {
  renderer_->Run(
      frame_,
      // Grows its own list well past its capacity while it is walked.
      "zenno_cef.addShowMessageListener(function (n) {"
      "  got.push('grow:' + n);"
      "  for (var i = 0; i < 64; i++) zenno_cef.addShowMessageListener(recorder('late' + i));"
      "});"
      "zenno_cef.addShowMessageListener(recorder('second'));"
      // Registers and readies during a mail delivery: both set off
      // deliveries of their own, which must not repeat a link.
      "zenno_cef.addSendEmailListener(function (url) {"
      "  got.push('mail:' + url);"
      "  zenno_cef.addSendEmailListener(recorder('added'));"
      "  zenno_cef.composerReady(true);"
      "});"
      "zenno_cef.addSendEmailListener(recorder('after'));"
      // Replaces itself while it runs.
      "zenno_cef.setNetworkTestSender(function (n) {"
      "  got.push('net:' + n);"
      "  zenno_cef.setNetworkTestSender(recorder('replacement'));"
      "});");
  deliver(makeMessage("Zenno.ShowMessage.Request", {1, "a", "b"}));
  EXPECT_EQ("grow:1,second:1|a|b", got());
  renderer_->Run(frame_, "got = [];");
  mailto("mailto:x");
  mailto("mailto:y");
  renderer_->Run(frame_, "zenno_cef.composerReady(true);");
  // The listeners registered when the delivery began, each link once.
  EXPECT_EQ("mail:mailto:x,after:mailto:x,mail:mailto:y,after:mailto:y", got());
  renderer_->Run(frame_, "got = [];");
  deliver(makeMessage("Zenno.NetworkTest.Request", {1}));
  deliver(makeMessage("Zenno.NetworkTest.Request", {2}));
  EXPECT_EQ("net:1,replacement:2", got());
}

TEST_F(ListenersTest, AThrowingListenerDoesNotStopTheOthers) {
  renderer_->Run(frame_,
                 "zenno_cef.addShowMessageListener(function () { throw new Error('listener'); });"
                 "zenno_cef.addShowMessageListener(recorder('next'));");
  deliver(makeMessage("Zenno.ShowMessage.Request", {7, "", ""}));
  EXPECT_EQ("next:7||", got());
}

TEST_F(ListenersTest, ListenersOfAGonePageAreCalledWithoutEffect) {
  CefRefPtr<CefFrame> inner = renderer_->AddFrame(frame_, pageURL("/app/inner.html"));
  renderer_->Run(inner,
                 "zenno_cef.addShowMessageListener(function () {});"
                 "zenno_cef.setOauthListener(function () {});");
  renderer_->RemoveFrame(inner);
  renderer_->CollectGarbage();
  renderer_->Run(frame_, "zenno_cef.addShowMessageListener(recorder('live'));");
  deliver(makeMessage("Zenno.ShowMessage.Request", {1, "a", "b"}));
  deliver(makeMessage("Zenno.OAuthToken.Request", {"t"}));
  EXPECT_EQ("live:1|a|b", got());
}

TEST_F(ListenersTest, WindowTitleTellsTheBrowserProcess) {
  EXPECT_EQ("undefined", call("zenno_cef.windowTitle('Sign in', 'https://id.example/cb?code=9')"));
  EXPECT_EQ(std::vector<std::string>{"Zenno.OAuthToken.Request('Sign in', "
                                     "'https://id.example/cb?code=9')"},
            sentTexts(renderer_->TakeSentMessages()));
}

TEST_F(ListenersTest, AWindowTitleOverTheLogLimitIsLoggedCutAndStillSent) {
  orvellib::CodeLogger::setMaximumMessageLength(32);
  EXPECT_EQ("undefined", call("zenno_cef.windowTitle('T'.repeat(100), 'https://id.example/')"));
  orvellib::CodeLogger::setMaximumMessageLength(orvellib::CodeLogger::kDefaultMaximumMessageLength);
  EXPECT_NE(std::string::npos, home_.browserLog().find("title = " + std::string(24, 'T') +
                                                       orvellib::CodeLogger::kCutMarker + "\n"))
      << home_.browserLog();
  EXPECT_EQ(1u, renderer_->TakeSentMessages().size());
}

// What a render process with an empty registry does with its first requests:
// the network test and the OAuth result are dropped, and a link that comes
// while the composer is ready but nobody listens waits for the first listener.
// Returns what the page saw, or "unhandled".
std::string firstRequestsOfAProcess() {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  runtime::testkit::TestRenderer renderer(new ZennoApp());
  CefRefPtr<CefBrowser> browser = renderer.CreateBrowser(pageURL("/app/index.html"));
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  bool handled = renderer.Deliver(browser, makeMessage("Zenno.NetworkTest.Request", {1})) &&
                 renderer.Deliver(browser, makeMessage("Zenno.OAuthToken.Request", {"a", "b"}));
  renderer.Run(frame, "var got = []; zenno_cef.composerReady(true);");
  handled = handled && renderer.Deliver(
                           browser, makeMessage("Zenno.OpenComposerWindow.Request", {"mailto:q"}));
  renderer.Run(frame, "zenno_cef.addSendEmailListener(function (u) { got.push(u); });");
  return handled ? renderer.EvalString(frame, "got.join()") : "unhandled";
}

TEST(ListenersFreshProcess, FirstRequestsWithAnEmptyRegistry) {
  bridge_test::expectInFreshProcess(firstRequestsOfAProcess, "mailto:q");
}

}  // namespace
