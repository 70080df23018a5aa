// What a page's HTML holds for the runtime: its scripts and its frames, in
// document order. There is no DOM beyond this.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_HTML_DOCUMENT_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_HTML_DOCUMENT_H_

#include <string>
#include <vector>

namespace cef_browser {

struct DocumentItem {
  enum Kind { kInlineScript, kExternalScript, kFrame };
  Kind kind;
  std::string text;  // the source of an inline script
  std::string src;   // the src attribute as written (scripts and frames)
  std::string name;  // the name attribute of a frame
  int line = 1;      // where the script's text starts (1-based)
};

// Parses an HTML document (gumbo). Scripts whose type is not JavaScript
// (JSON, modules) are left out, as a browser does not run them, and so are
// scripts inside <template>; an iframe without src is left out too.
std::vector<DocumentItem> ParseDocument(const std::string& html);

}  // namespace cef_browser

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_HTML_DOCUMENT_H_
