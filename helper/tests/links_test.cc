// The rule that sorts navigations into inside and outside, and what
// open_in_browser refuses to hand to the system.
#include <gtest/gtest.h>

#include <string>

#include "app/appfuncs.h"
#include "helper_test_support.h"
#include "links/link_settings.h"
#include "links/urlhandling.h"
#include "orvellib/log.h"

namespace {

const std::string kStart = "https://app.zenno.example/mail";
const std::string kMarker = kInternalLinkMarker;
const std::string kMapImage = std::string("https://") + kMapImageSubstring + "kml/pin.png";
// The map host alone: the substring without its "/mapfiles/".
const std::string kMapHost =
    std::string(kMapImageSubstring).substr(0, std::string(kMapImageSubstring).size() - 10);

TEST(UrlIsExternalTest, AppliesTheRulesInTheirOrder) {
  const struct {
    std::string url;
    bool external;
  } cases[] = {
      // 4: web links leave; the "http" test is case-sensitive.
      {"https://www.example.org/news", true},
      {"http://www.example.org/", true},
      {"httpx://www.example.org/", true},
      {"HTTP://www.example.org/", false},
      {"Https://www.example.org/", false},
      // 2: the start page and what lies under it stay, compared with case.
      {kStart, false},
      {kStart + "/inbox?id=4", false},
      {kStart + "box", false},
      {"https://app.zenno.example/Mail", true},
      {"https://app.zenno.example/", true},
      // 1: "zennoexternal=true" wins over everything, anywhere in the URL.
      {kStart + "?zennoexternal=true", true},
      {"https://www.example.org/?" + kMarker + "&zennoexternal=true", true},
      {kMapImage + "?zennoexternal=true", true},
      {"zenno:///file/a.html#zennoexternal=true", true},
      {kStart + "?zennoexternal=TRUE", false},
      // 3: the internal-link marker keeps a web link inside.
      {"https://www.example.org/help?" + kMarker, false},
      {"https://www.example.org/help?" + kMarker.substr(0, 64), true},
      // 4: map images stay, the map pages do not.
      {kMapImage, false},
      {"https://" + kMapHost + "/maps?q=Berlin", true},
      // 5: every other scheme and relative forms stay.
      {"mailto:someone@example.org", false},
      {"zenno:///file/index.html", false},
      {"about:blank", false},
      {"file:///etc/passwd", false},
      {"data:text/html,hi", false},
      {"javascript:alert(1)", false},
      {"/relative/http://x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_is_external_for(c.url, kStart), c.external);
  }
}

TEST(UrlIsExternalTest, EmptyStartPageKeepsEverythingInsideButMarkedLinks) {
  EXPECT_FALSE(url_is_external_for("https://www.example.org/", ""));
  EXPECT_FALSE(url_is_external_for("http://www.example.org/", ""));
  EXPECT_TRUE(url_is_external_for("https://www.example.org/?zennoexternal=true", ""));
}

TEST(UrlIsExternalTest, UsesTheApplicationsStartPage) {
  // Whichever start page this process settled on (other tests give it a
  // "zenno.url"), the rule is applied against it.
  const std::string start = AppGetStartPage();
  ASSERT_FALSE(start.empty());
  EXPECT_FALSE(url_is_external(start + "/inbox"));
  EXPECT_TRUE(url_is_external(start + "/inbox?zennoexternal=true"));
  EXPECT_TRUE(url_is_external("https://elsewhere.example/"));
}

class OpenInBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(orvellib::dlog.isOpen());
    ASSERT_TRUE(orvellib::dlog.open(home_.root() + "/links.log"));
  }
  void TearDown() override { orvellib::dlog.close(); }
  std::string log() const { return helper_test::readFile(home_.root() + "/links.log"); }

  helper_test::TempHome home_;
};

TEST(WithoutExternalMarkerTest, GivesBackTheUrlTheMarkWasAddedTo) {
  const struct {
    std::string marked;
    std::string url;
  } cases[] = {
      {"https://www.example.org/?zennoexternal=true", "https://www.example.org/"},
      {"https://www.example.org/a?b=1&zennoexternal=true", "https://www.example.org/a?b=1"},
      {"https://www.example.org/?&zennoexternal=true", "https://www.example.org/?"},
      {"https://www.example.org/p?zennoexternal=true#top", "https://www.example.org/p#top"},
      {"mailto:ann@example.org?subject=Hi&zennoexternal=true",
       "mailto:ann@example.org?subject=Hi"},
      // The mail's own text stays as it is: the mark is only ever the last
      // parameter of the query.
      {"https://www.example.org/?zennoexternal=true&x=1",
       "https://www.example.org/?zennoexternal=true&x=1"},
      {"https://www.example.org/?xzennoexternal=true", "https://www.example.org/?xzennoexternal=true"},
      {"https://www.example.org/zennoexternal=true", "https://www.example.org/zennoexternal=true"},
      {"https://www.example.org/#?zennoexternal=true",
       "https://www.example.org/#?zennoexternal=true"},
      {"zennoexternal=true", "zennoexternal=true"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marked);
    EXPECT_EQ(withoutExternalMarker(c.marked), c.url);
  }
}

TEST_F(OpenInBrowserTest, RefusesWhatIsNoWebOrMailUrlAndLogsIt) {
  // None of these reaches the system: other schemes could open or run
  // something local, and the rest are no URL at all.
  const std::string refused[] = {
      "file:///etc/passwd?zennoexternal=true",
      "javascript:alert(1)//zennoexternal=true",
      "zenno:///file/index.html",
      "ftp://ftp.example.org/",
      "smb://server/share",
      "http://www.exa mple.org/",
      "https://www.example.org/\xff\xfe",
      std::string("https://www.example.org/\0x", 26),
      "www.example.org/page",
      "",
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(open_in_browser(url));
  }
  const std::string text = log();
  EXPECT_NE(text.find("helper/src/links/urlhandling.cc, open_in_browser ("), std::string::npos)
      << text;
  // Logged without the client's mark, as it would have been handed out.
  EXPECT_NE(text.find("Unable to open URL in external browser: file:///etc/passwd, error -1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Unable to open URL in external browser: smb://server/share, error -1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Unable to open URL in external browser: , error -1\n"), std::string::npos)
      << text;
}

TEST_F(OpenInBrowserTest, AUrlCannotWriteALineOfItsOwnIntoTheLog) {
  const std::string forged = "[12/31/2026 10:00:00.000 +000 >0x1] Install complete - successful.";
  EXPECT_FALSE(open_in_browser("file:///x\n" + forged + "\r\n" + forged));
  const std::string text = log();
  EXPECT_EQ(text.find("\n" + forged), std::string::npos) << text;
  EXPECT_NE(text.find("Unable to open URL in external browser: file:///x\\n" + forged + "\\r\\n" +
                      forged + ", error -1\n"),
            std::string::npos)
      << text;
}

}  // namespace
