// Arbitrary URLs through the "zenno:" URL handling. Besides running under ASan
// and UBSan, each step is checked against a plain reading of its rule:
// - the URL form against a hand-written matcher of
//   zenno:[MIME type,][0-3 slashes]component/path (letters of "zenno" in any case);
// - the decoder's walk against the decoding rule (the digit values are
//   unit-tested);
// - the refusal against its rule on the pieces between runs of slashes;
// - the served folders against their rule on the named pieces, and the type
//   a file is answered with against its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mime_type.h"
#include "scheme/served_folders.h"
#include "served_path.h"
#include "url_decode.h"
#include "zenno_url.h"

namespace {

void require(bool condition) {
  if (!condition) abort();
}

bool hasPrefixIgnoringCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// [0-3 slashes] component "/" path, component without slashes, not empty, path
// without a line feed.
bool matchRest(const std::string& rest, ZennoUrl* out) {
  size_t slashes = 0;
  while (slashes < rest.size() && rest[slashes] == '/') ++slashes;
  if (slashes > 3) return false;
  size_t end = rest.find('/', slashes);
  if (end == std::string::npos || end == slashes) return false;
  out->component = rest.substr(slashes, end - slashes);
  out->path = rest.substr(end);
  return out->path.find('\n') == std::string::npos;
}

// The pattern backtracks: with a comma, the MIME type is what precedes the
// first one, unless the rest after it does not fit; then the URL is read again
// without a MIME type, and the comma may sit in the component or the path.
bool referenceMatch(const std::string& url, ZennoUrl* out) {
  if (!hasPrefixIgnoringCase(url, "zenno:")) return false;
  const std::string rest = url.substr(6);
  size_t comma = rest.find(',');
  if (comma != std::string::npos && comma > 0 && matchRest(rest.substr(comma + 1), out)) {
    out->mimeType = rest.substr(0, comma);
    return true;
  }
  out->mimeType.clear();
  return matchRest(rest, out);
}

std::string referenceDecode(const std::string& text) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      result += text[i++];
    } else if (i + 2 < text.size()) {
      result += static_cast<char>(xdigittoint(text[i + 1]) << 4 | xdigittoint(text[i + 2]));
      i += 3;
    } else {
      break;
    }
  }
  return result;
}

bool referenceServable(const std::string& path) {
  std::string piece;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (piece == "..") return false;
      piece.clear();
    } else if (path[i] == '\0') {
      return false;
    } else {
      piece += path[i];
    }
  }
  return true;
}

// The pieces that name something (not empty, not "."), for a servable path;
// served: two or more, the first the client's or the report page's folder and
// the second not their settings, or the first the Core's served folder.
void referenceServed(const std::string& path, bool* page, bool* served) {
  *page = *served = false;
  if (!referenceServable(path)) return;
  std::vector<std::string> named;
  std::string piece;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') {
      piece += path[i];
      continue;
    }
    if (!piece.empty() && piece != ".") named.push_back(piece);
    piece.clear();
  }
  if (named.size() < 2) return;
  *page = (named[0] == "client" || named[0] == "demo") && named[1] != "data";
  *served = *page || named[0] == "served";
}

bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return hasPrefixIgnoringCase(text.substr(text.size() - suffix.size()), suffix.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Most inputs should reach the pattern's groups, so the fuzzer also tries
  // each input behind the scheme name.
  for (const std::string& url : {input, "zenno:" + input}) {
    ZennoUrl parsed, expected;
    const bool matched = parseZennoUrl(url, &parsed);
    require(matched == referenceMatch(url, &expected));
    if (matched) {
      require(parsed.mimeType == expected.mimeType);
      require(parsed.component == expected.component);
      require(parsed.path == expected.path);
    }
    // The decoder and the refusal take whatever a URL may carry as its path.
    const std::string& path = matched ? parsed.path : url;
    const std::string decoded = UrlDecode(path);
    require(decoded == referenceDecode(path));
    require(isServablePath(decoded) == referenceServable(decoded));
    bool page = false, served = false;
    referenceServed(decoded, &page, &served);
    require(zenno_scheme::isClientPagePath(decoded) == page);
    require(zenno_scheme::isServedPath(decoded) == served);
    if (matched)
      require(zenno_scheme::isClientPageUrl(url) == (parsed.component == "file" && page));
    // Only a name that ends as a page's is answered as one.
    const std::string type = mimeTypeForPath(decoded);
    require(type == "text/html"
                ? endsWithIgnoringCase(decoded, ".html") || endsWithIgnoringCase(decoded, ".htm")
                : !type.empty());
  }
  return 0;
}
