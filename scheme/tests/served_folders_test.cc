// Which "zenno:" paths and URLs are the client's pages, which are served at
// all, and the type each file is answered with.
#include <gtest/gtest.h>

#include <string>

#include "mime_type.h"
#include "scheme/served_folders.h"

namespace {

using zenno_scheme::isClientPagePath;
using zenno_scheme::isClientPageUrl;
using zenno_scheme::isServedPath;

// Every client page is also served, while files under /served are served without being client
// pages. A "data" folder counts as settings only directly below /client or /demo, once empty and
// "." pieces are dropped: "/client//./data/config.js" is refused, "/client/sub/data/x.js" is not.
TEST(ServedFoldersTest, ClientPagesAreTheClientsAndTheReportPagesFilesOutsideTheirSettings) {
  const struct {
    // A std::string because one row holds a zero byte: 18 characters of "/client/index.html", the
    // zero and ".png" make the 23 given there. Without that length the text would end at 18 and
    // name a served page.
    std::string path;
    bool page;
    bool served;
  } cases[] = {
      {"/client/index.html", true, true},
      {"/demo/index.html", true, true},
      {"/demo/client/session.js", true, true},
      {"//client/./sub/a.js", true, true},
      {"/client/data.js", true, true},
      {"/client/sub/data/x.js", true, true},
      {"/served/part.png", false, true},
      {"/served/data/part.png", false, true},
      {"/client/data/config.js", false, false},
      {"/client//./data/config.js", false, false},
      {"/demo/data/account.js", false, false},
      {"/client/", false, false},
      {"/client", false, false},
      {"/served/", false, false},
      {"/mail.db", false, false},
      {"/zenno-browser.log", false, false},
      {"/attachments/1/x.html", false, false},
      {"/settings/client.json", false, false},
      {"/Client/index.html", false, false},
      {"/clients/index.html", false, false},
      {"/client/../mail.db", false, false},
      {"/client/a/../index.html", false, false},
      {std::string("/client/index.html\0.png", 23), false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isClientPagePath(c.path), c.page);
    EXPECT_EQ(isServedPath(c.path), c.served);
  }
}

// The path is decoded before its folder is judged. "%63lient" becomes "client" and is accepted;
// "%64ata" becomes "data" and "%2e%2e" becomes "..", and both are refused.
TEST(ServedFoldersTest, ClientPageUrlsAreDecodedServedUrlsOfThoseFolders) {
  EXPECT_TRUE(isClientPageUrl("zenno:///file/client/index.html"));
  EXPECT_TRUE(isClientPageUrl("ZENNO:file/demo/index.html"));
  EXPECT_TRUE(isClientPageUrl("zenno:text/html,///file/%63lient/index.html"));
  EXPECT_FALSE(isClientPageUrl("zenno:///file/served/part.html"));
  EXPECT_FALSE(isClientPageUrl("zenno:///file/client/%64ata/config.js"));
  EXPECT_FALSE(isClientPageUrl("zenno:///file/client/%2e%2e/mail.db"));
  EXPECT_FALSE(isClientPageUrl("zenno:///files/client/index.html"));
  EXPECT_FALSE(isClientPageUrl("zenno:////file/client/index.html"));
  EXPECT_FALSE(isClientPageUrl("file:///client/index.html"));
  EXPECT_FALSE(isClientPageUrl("https://example.org/file/client/index.html"));
}

// The extension is what follows the last dot of the last piece, in any case. So "archive.tar.gz"
// is judged by "gz", "page.html?x=1" by "html?x=1", and the dot in "dir.html/file" does not count.
// A name that only starts with a dot, like ".js", has no extension. Whatever is not known gets
// application/octet-stream.
TEST(MimeTypeTest, TheFileNamesExtensionGivesTheType) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/client/index.html", "text/html"},
      {"/client/a.HTM", "text/html"},
      {"/client/app.js", "text/javascript"},
      {"/client/m.mjs", "text/javascript"},
      {"/client/style.css", "text/css"},
      {"/client/d.json", "application/json"},
      {"/client/i.svg", "image/svg+xml"},
      {"/client/i.png", "image/png"},
      {"/client/i.jpg", "image/jpeg"},
      {"/client/i.JPEG", "image/jpeg"},
      {"/client/i.gif", "image/gif"},
      {"/client/i.webp", "image/webp"},
      {"/client/favicon.ico", "image/x-icon"},
      {"/client/f.woff", "font/woff"},
      {"/client/f.woff2", "font/woff2"},
      {"/client/f.ttf", "font/ttf"},
      {"/client/f.otf", "font/otf"},
      {"/client/notes.txt", "text/plain"},
      {"/client/archive.tar.gz", "application/octet-stream"},
      {"/client/page.html?x=1", "application/octet-stream"},
      {"/client/README", "application/octet-stream"},
      {"/client/.js", "application/octet-stream"},
      {"/client/dir.html/file", "application/octet-stream"},
      {"/client/page.xhtml", "application/octet-stream"},
      {"/client/trailing.", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mimeTypeForPath(c.path), c.type) << c.path;
}

}  // namespace
