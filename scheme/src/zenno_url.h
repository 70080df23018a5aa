// The form of a "zenno:" URL: zenno:[MIME type,][up to three slashes]
// component/path, e.g. zenno:text/css,///file/themes/a.css.
#pragma once

#include <string>

struct ZennoUrl {
  std::string mimeType;   // "" when the URL names none; not decoded (the handler
                          // answers with the type of the file instead)
  std::string component;  // must be "file" to be served
  std::string path;       // from its leading slash to the end (no line feed), not decoded
};

// True when the whole of `url` has the form (letters in any case); fills `out`.
bool parseZennoUrl(const std::string& url, ZennoUrl* out);
