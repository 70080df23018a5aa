// The pieces page loading is made of: URL resolution, file: URLs, the HTML
// scan for scripts and frames, and the IPC frame codec.
#include <gtest/gtest.h>

#include "browser/resource_loader.h"
#include "common/url_util.h"
#include "ipc/ipc_decoder.h"
#include "ipc/ipc_frame.h"
#include "spidermonkey/html_document.h"

namespace {

using cef_browser::DocumentItem;

// The base loses its query and last segment before a relative path is joined: /a/b/c.html?q with
// d.js gives /a/b/d.js. Surplus ".." steps stop at the root, and a bare fragment keeps the base's
// query. The zenno: rows expect the same joining for a custom scheme, even with text before its
// slashes.
TEST(ResolveURLTest, ReferencesAgainstStandardAndCustomSchemes) {
  struct {
    const char* base;
    const char* ref;
    const char* want;
  } cases[] = {
      {"http://h:8/a/b/c.html?q", "d.js", "http://h:8/a/b/d.js"},
      {"http://h/a/b/c.html", "../d.js", "http://h/a/d.js"},
      {"http://h/a/b/c.html", "../../../d.js", "http://h/d.js"},
      {"http://h/a/b/c.html", "/root.js", "http://h/root.js"},
      {"http://h/a/b/c.html", "//other/x", "http://other/x"},
      {"http://h/a/b/c.html?q", "?r", "http://h/a/b/c.html?r"},
      {"http://h/a/b/c.html?q", "#f", "http://h/a/b/c.html?q#f"},
      {"http://h", "x.js", "http://h/x.js"},
      {"file:///tmp/p/index.html", "sub/./two.js", "file:///tmp/p/sub/two.js"},
      {"zenno:///file/index.html", "app.js", "zenno:///file/app.js"},
      {"zenno:text/html,///file/a/index.html", "b.css", "zenno:text/html,///file/a/b.css"},
      // Absolute URLs stay as written: the handler judges "..".
      {"zenno:///file/index.html", "zenno:///file/a/../b.html", "zenno:///file/a/../b.html"},
      {"http://h/a", "HTTPS://x/y", "HTTPS://x/y"},
  };
  for (const auto& c : cases) {
    // Names the failing row, since EXPECT_EQ carries on with the remaining ones.
    SCOPED_TRACE(std::string(c.base) + " + " + c.ref);
    EXPECT_EQ(cef_browser::ResolveURL(c.base, c.ref), c.want);
  }
}

// An empty path means the URL is refused: another host, an encoded zero byte or a scheme other
// than file. Accepted URLs lose query and fragment, are percent-decoded, and may have an
// upper-case scheme or a single slash.
TEST(FileURLTest, PathsOfFileURLs) {
  struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///tmp/a%20b.html", "/tmp/a b.html"},
      {"file://localhost/etc/x?query#frag", "/etc/x"},
      {"FILE:/x", "/x"},
      {"file://otherhost/x", ""},
      {"file:///tmp/%00evil", ""},  // a zero byte would cut the name short
      {"http://h/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(cef_browser::FileURLToPath(c.url), c.path);
  }
}

// Four pieces of the markup must yield no item: the JSON script, the script inside the iframe, the
// iframe without src and the template's script.
TEST(ParseDocumentTest, ScriptsAndFramesInDocumentOrder) {
  std::vector<DocumentItem> items = cef_browser::ParseDocument(
      "<!DOCTYPE html><html><head>\n"
      "<script src=' a.js '></script>\n"
      "<script>\nvar x = '</b>';\n</script>\n"
      "<script type=\"application/json\">{}</script>\n"
      "<script type=\"TEXT/JavaScript\">two()</script>\n"
      "</head><body><div><iframe name='f' src='frame.html'><script>no()</script></iframe>"
      "<iframe></iframe></div>\n"
      "<template><script>tpl()</script></template>"
      "<script>last()</script>");
  // An ASSERT, because the checks below index up to items[4].
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, DocumentItem::kExternalScript);
  EXPECT_EQ(items[0].src, "a.js");
  EXPECT_EQ(items[1].kind, DocumentItem::kInlineScript);
  // The </b> in the string must not end the script; only its own closing tag does.
  EXPECT_EQ(items[1].text, "\nvar x = '</b>';\n");
  EXPECT_EQ(items[1].line, 3);
  EXPECT_EQ(items[2].text, "two()");
  EXPECT_EQ(items[3].kind, DocumentItem::kFrame);
  EXPECT_EQ(items[3].src, "frame.html");
  EXPECT_EQ(items[3].name, "f");
  EXPECT_EQ(items[4].text, "last()");  // not the template's script
}

TEST(FrameCodecTest, RoundTripsAndRejectsMalformedPayloads) {
  using namespace cef_ipc;
  // Mixes value kinds, with a negative number and a two-byte UTF-8 character, so that lost signs
  // or altered bytes show up in the final comparison.
  Frame frame{FrameType::kProcessMessage,
              {Value::Int(1), Value::String("Zenno.X"), Value::Null(), Value::Bool(true),
               Value::Int(-5), Value::Double(0.25), Value::String("\xc3\xa9")}};
  std::string bytes;
  ASSERT_TRUE(EncodeFrame(frame, &bytes));
  FrameDecoder decoder;
  Frame got;
  // Byte by byte, as a slow socket delivers it.
  for (size_t k = 0; k + 1 < bytes.size(); ++k) {
    decoder.Feed(&bytes[k], 1);
    ASSERT_EQ(decoder.Next(&got), FrameDecoder::kNeedMore);
  }
  // The loop held back this last byte, so the frame must become complete exactly here, neither
  // sooner nor later.
  decoder.Feed(&bytes.back(), 1);
  ASSERT_EQ(decoder.Next(&got), FrameDecoder::kFrame);
  EXPECT_EQ(got, frame);

  // These frames are well formed as bytes but do not fit the values their type requires. kLoadURL,
  // for instance, fails with a lone integer and with an integer in place of the string.
  struct {
    const char* name;
    Frame frame;
  } bad_schema[] = {
      {"message with a binary argument",
       {FrameType::kProcessMessage, {Value::Int(1), Value::String("n"), Value::Binary("x")}}},
      {"missing value", {FrameType::kLoadURL, {Value::Int(1)}}},
      {"wrong type", {FrameType::kLoadURL, {Value::Int(1), Value::Int(2)}}},
      {"extra value", {FrameType::kCreateBrowser, {Value::Int(1), Value::Int(2)}}},
      {"invalid UTF-8", {FrameType::kLoadURL, {Value::Int(1), Value::String("\xed\xa0\x80")}}},
  };
  for (const auto& c : bad_schema) {
    SCOPED_TRACE(c.name);
    std::string encoded;
    ASSERT_TRUE(EncodeFrame(c.frame, &encoded));  // the encoder does not judge
    // DecodePayload takes the bytes after the header, so the header size is skipped at the front
    // and taken off the length.
    EXPECT_FALSE(DecodePayload(encoded.data() + kHeaderSize, encoded.size() - kHeaderSize, &got));
  }
  // The payloads are written by hand, for damage EncodeFrame would not produce. Their explicit
  // lengths matter: they contain zero bytes, at which a plain literal would be cut short.
  struct {
    const char* name;
    std::string payload;
  } bad_bytes[] = {
      {"bool of 2", std::string("\x01\x01\x00\x01\x02", 5)},
      {"count beyond the payload", std::string("\x01\xff\xff\x02\x01\x00\x00\x00", 8)},
      {"trailing byte", std::string("\x01\x01\x00\x02\x01\x00\x00\x00\x00", 9)},
      {"unknown value tag", std::string("\x01\x01\x00\x09", 4)},
      {"string longer than the payload", std::string("\x03\x02\x00\x02\x01\x00\x00\x00\x05\xff\xff\xff\xff", 13)},
  };
  for (const auto& c : bad_bytes) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodePayload(c.payload.data(), c.payload.size(), &got));
  }
  // An oversized length fails at once, without waiting for the bytes.
  FrameDecoder big;
  big.Feed("\xff\xff\xff\x7f", 4);
  EXPECT_EQ(big.Next(&got), FrameDecoder::kError);
  // Nothing was fed between the two calls, so the error is a lasting state and not used up by
  // reporting it once.
  EXPECT_EQ(big.Next(&got), FrameDecoder::kError);  // and stays failed
}

}  // namespace
