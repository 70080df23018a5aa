// Which pages get the native objects, in pages run with the helper's
// application object.
#include <gtest/gtest.h>

#include <string>

#include "clientpages/client_pages.h"
#include "helper_test_support.h"
#include "links/link_settings.h"
#include "links/urlhandling.h"

namespace {

using helper_test::PageTest;
using helper_test::pageURL;

const std::string kStart = "https://app.zenno.example/mail";

// Pages the link rule keeps inside the client that are still not its own.
TEST(ClientPagesTest, PagesTheLinkRuleKeepsInsideAreNotAllOwn) {
  const std::string inside[] = {
      "HTTP://evil.example/",
      "https://evil.example/page?" + std::string(kInternalLinkMarker),
      std::string("https://") + kMapImageSubstring + "x.png",
  };
  for (const std::string& url : inside) {
    EXPECT_FALSE(url_is_external_for(url, kStart)) << url;
    EXPECT_FALSE(isClientPage(url, kStart)) << url;
  }
}

class ClientPagesPageTest : public PageTest {
 protected:
  std::string objects(CefRefPtr<CefFrame> frame) {
    return eval(frame, "typeof _zenno + ' ' + typeof zenno_cef");
  }
};

TEST_F(ClientPagesPageTest, OnlyOwnPagesAndFramesGetTheObjects) {
  EXPECT_EQ("object object", objects(frame_));
  CefRefPtr<CefFrame> own = renderer_->AddFrame(frame_, pageURL("/app/inner.html"));
  CefRefPtr<CefFrame> foreign = renderer_->AddFrame(frame_, "https://evil.example/frame.html");
  EXPECT_EQ("object object", objects(own));
  EXPECT_EQ("undefined undefined", objects(foreign));

  const std::string kept_inside = "https://evil.example/?" + std::string(kInternalLinkMarker);
  CefRefPtr<CefFrame> remote = renderer_->CreateBrowser(kept_inside)->GetMainFrame();
  EXPECT_EQ("undefined undefined", objects(remote));
  CefRefPtr<CefFrame> client =
      renderer_->CreateBrowser("zenno:///file/client/index.html")->GetMainFrame();
  EXPECT_EQ("object object", objects(client));
  // The rest of the plug-in directory and local files are no page of the client's.
  for (const char* url :
       {"zenno:///index.html", "zenno:text/html,///file/mail.db-wal", "file:///tmp/invoice.html"}) {
    CefRefPtr<CefFrame> other = renderer_->CreateBrowser(url)->GetMainFrame();
    EXPECT_EQ("undefined undefined", objects(other)) << url;
  }
  EXPECT_NE(std::string::npos,
            home_.browserLog().find("No native objects for a page that is not the client's: " +
                                    kept_inside));
}

}  // namespace
