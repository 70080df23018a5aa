// Which pages are the client's own: the origin rule for the native objects,
// on its own and in pages run with the helper's application object.
#include <gtest/gtest.h>

#include <string>

#include "helper_test_support.h"
#include "links/client_pages.h"
#include "links/link_settings.h"
#include "links/urlhandling.h"

namespace {

using helper_test::PageTest;
using helper_test::pageURL;

const std::string kStart = "https://app.zenno.example/mail";

TEST(ClientPagesTest, OwnSchemesAndTheStartPagesOriginOnly) {
  const struct {
    std::string url;
    bool own;
  } cases[] = {
      {"zenno:///index.html", true},
      {"ZENNO:///index.html", true},
      {"file:///home/u/page.html", true},
      {kStart, true},
      {"https://app.zenno.example/other/page?x=1#y", true},
      {"HTTPS://APP.Zenno.Example/", true},
      {"https://app.zenno.example:443/", true},
      {"https://user:pw@app.zenno.example/", true},
      {"https://app.zenno.example", true},
      // Another scheme, port or host is another origin.
      {"http://app.zenno.example/mail", false},
      {"https://app.zenno.example:8443/mail", false},
      {"https://zenno.example/mail", false},
      {"https://app.zenno.example.evil.example/mail", false},
      {"https://evil.example/app.zenno.example/mail", false},
      {"https://app.zenno.example@evil.example/mail", false},
      {"https://evil.example/?u=https://app.zenno.example/", false},
      // Authorities a browser could read another way are nobody's.
      {"https://evil.example\\@app.zenno.example/", false},
      {"https://app%2ezenno.example/", false},
      {"https://app.zenno.example:/", false},
      {"https://app.zenno.example:99999/", false},
      {"https://app.zenno.example:44x/", false},
      {"https:app.zenno.example/mail", false},
      {"https://[::1/", false},
      {"about:blank", false},
      {"data:text/html,<script></script>", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.own, isClientPage(c.url, kStart)) << c.url;
  // An explicit default port and an IPv6 start page compare by origin too.
  EXPECT_TRUE(isClientPage("http://[::1]/x", "http://[::1]:80/start"));
  EXPECT_FALSE(isClientPage("http://[::1]:81/x", "http://[::1]/start"));
  EXPECT_FALSE(isClientPage("https://app.zenno.example/", "not a url"));
}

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
  CefRefPtr<CefFrame> local = renderer_->CreateBrowser("zenno:///index.html")->GetMainFrame();
  EXPECT_EQ("object object", objects(local));
  EXPECT_NE(std::string::npos,
            home_.browserLog().find("No native objects for a page of another origin: " +
                                    kept_inside));
}

}  // namespace
