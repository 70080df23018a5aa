// Which pages are the client's own, for a web start page and for the mail
// window's zenno: start page.
#include "clientpages/client_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One URL and the verdict expected for it; the start page is the same for a whole table, so each
// test passes it separately.
struct Case {
  std::string url;
  bool own;
};

// Runs the half-open range [begin, end) against one start page. EXPECT_EQ does not stop at a
// mismatch, so a single run reports every wrong row, each with its URL and start page.
void expectOwn(const std::string& start, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c)
    EXPECT_EQ(c->own, isClientPage(c->url, start)) << c->url << " for " << start;
}

TEST(ClientPagesTest, AWebStartPagesOriginAndTheClientsFolders) {
  const std::string start = "https://app.zenno.example/mail";
  const Case cases[] = {
      {start, true},
      {"https://app.zenno.example/other/page?x=1#y", true},
      {"HTTPS://APP.Zenno.Example/", true},
      {"https://app.zenno.example:443/", true},
      {"https://user:pw@app.zenno.example/", true},
      {"https://app.zenno.example", true},
      {"zenno:///file/client/index.html", true},
      {"ZENNO:///file/client/index.html", true},
      {"zenno:file/demo/index.html", true},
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
      // The rest of the plug-in directory, other local pages, pages without an origin.
      {"zenno:///file/mail.db-wal", false},
      {"zenno:text/html,///file/mail.db-wal", false},
      {"zenno:///file/attachments/1/invoice.html", false},
      {"zenno:///file/client/data/config.js", false},
      {"zenno:///file/client/../attachments/1/x.html", false},
      {"zenno:///file/client/%2e%2e/attachments/1/x.html", false},
      {"zenno:///file/served/page.html", false},
      {"zenno:///files/client/index.html", false},
      {"file:///home/u/page.html", false},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"data:text/html,<script></script>", false},
      {"blob:https://app.zenno.example/0f3c", false},
      {"", false},
  };
  expectOwn(start, std::begin(cases), std::end(cases));
  // An explicit default port and an IPv6 start page compare by origin too.
  EXPECT_TRUE(isClientPage("http://[::1]/x", "http://[::1]:80/start"));
  // Port 81 is compared with 80, the http default filled in for the start page.
  EXPECT_FALSE(isClientPage("http://[::1]:81/x", "http://[::1]/start"));
  // A start page without a scheme has no origin, so no web page can share it.
  EXPECT_FALSE(isClientPage("https://app.zenno.example/", "not a url"));
}

// The query is dropped from both sides and the rest compared whole, which is why "start.html.evil"
// does not match by prefix. A file: page has no origin rule to fall back on, while the client's
// folder under zenno: stays own under any start page.
TEST(ClientPagesTest, ALocalStartPageIsOwnItselfOnly) {
  const std::string start = "file:///opt/zenno/pages/start.html?first=1";
  const Case cases[] = {
      {"file:///opt/zenno/pages/start.html", true},
      {"file:///opt/zenno/pages/start.html?other#x", true},
      {"file:///opt/zenno/pages/other.html", false},
      {"file:///opt/zenno/pages/start.html.evil", false},
      {"file:///home/u/Downloads/invoice.html", false},
      {"zenno:///file/client/index.html", true},
      {"zenno:///file/index.html", false},
  };
  expectOwn(start, std::begin(cases), std::end(cases));
}

TEST(ClientPagesTest, TheMailWindowsStartPage) {
  const std::string start = "zenno:///file/client/index.html";
  const Case cases[] = {
      {start, true},
      {start + "#inbox", true},
      {"zenno:///file/client/other.html", true},
      {"zenno:///file/demo/index.html", true},
      {"zenno:///file/mail.db", false},
      {"zenno:text/html,///file/zenno-browser.log", false},
      {"file:///home/u/.local/share/Orvel/Plugin/client/index.html", false},
      {"https://www.zenno.example/mail", false},
      {"http://127.0.0.1:8080/", false},
  };
  expectOwn(start, std::begin(cases), std::end(cases));
}

}  // namespace
