/*
 * Parses a page with gumbo and walks the tree depth first, adding an item for each script to run
 * and each frame to load. Because a node is handled before its later siblings, the items come out
 * in document order. They hold copies of the text and attributes, so the tree can be freed before
 * they are returned.
 */
#include "spidermonkey/html_document.h"

#include <gumbo.h>

#include <cctype>

namespace cef_browser {

namespace {

// The cast to unsigned char matters for UTF-8 bytes above 127: as a negative char they would be
// undefined input to tolower.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// A missing or blank type counts as JavaScript. Case and outer spaces are ignored, so "
// Text/JavaScript " matches, while "module" and "application/json" do not.
bool IsJavaScriptType(const GumboElement& element) {
  const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "type");
  if (!type) return true;
  std::string t = Lower(Trim(type->value));
  return t.empty() || t == "text/javascript" || t == "application/javascript" ||
         t == "application/x-javascript" || t == "text/ecmascript" ||
         t == "application/ecmascript";
}

void Walk(const GumboNode* node, std::vector<DocumentItem>* items) {
  // A template's content is inert: a browser runs none of its scripts.
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboElement& element = node->v.element;
  if (element.tag == GUMBO_TAG_SCRIPT) {
    if (!IsJavaScriptType(element)) return;
    DocumentItem item;
    const GumboAttribute* src = gumbo_get_attribute(&element.attributes, "src");
    // The presence of src decides, even when it is empty; the text between the tags is then
    // ignored.
    if (src) {
      item.kind = DocumentItem::kExternalScript;
      item.src = Trim(src->value);
      item.line = static_cast<int>(element.start_pos.line);
    } else {
      item.kind = DocumentItem::kInlineScript;
      // Stands for a script with no text; otherwise the first piece of text replaces it below.
      item.line = static_cast<int>(element.start_pos.line);
      for (unsigned i = 0; i < element.children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(element.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA) {
          // Holds just until some text has been gathered, so later pieces do not move the line.
          if (item.text.empty()) item.line = static_cast<int>(child->v.text.start_pos.line);
          item.text += child->v.text.text;
        }
      }
    }
    items->push_back(item);
    return;
  }
  if (element.tag == GUMBO_TAG_IFRAME) {
    const GumboAttribute* src = gumbo_get_attribute(&element.attributes, "src");
    // A src of nothing but spaces is treated like a missing one.
    if (src && !Trim(src->value).empty()) {
      DocumentItem item;
      item.kind = DocumentItem::kFrame;
      item.src = Trim(src->value);
      const GumboAttribute* name = gumbo_get_attribute(&element.attributes, "name");
      if (name) item.name = name->value;
      item.line = static_cast<int>(element.start_pos.line);
      items->push_back(item);
    }
    return;  // an iframe's content is not part of this document
  }
  for (unsigned i = 0; i < element.children.length; ++i)
    Walk(static_cast<const GumboNode*>(element.children.data[i]), items);
}

}  // namespace

std::vector<DocumentItem> ParseDocument(const std::string& html) {
  std::vector<DocumentItem> items;
  // Parse errors are never read, and keeping them costs some 80 bytes for
  // every byte of a document of nothing but "<".
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  if (!output) return items;
  // Must run before the output is destroyed, which frees the nodes and strings that Walk reads.
  Walk(output->root, &items);
  gumbo_destroy_output(&options, output);
  return items;
}

}  // namespace cef_browser
