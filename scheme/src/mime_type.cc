/*
 * Takes the text after the last dot of the file name, lowers its ASCII letters and looks it up in
 * a fixed table.
 */
#include "mime_type.h"

std::string mimeTypeForPath(const std::string& decodedPath) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {"html", "text/html"},      {"htm", "text/html"},  {"js", "text/javascript"},
      {"mjs", "text/javascript"}, {"css", "text/css"},   {"json", "application/json"},
      {"svg", "image/svg+xml"},   {"png", "image/png"},  {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},     {"gif", "image/gif"},  {"webp", "image/webp"},
      {"ico", "image/x-icon"},    {"woff", "font/woff"}, {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},        {"otf", "font/otf"},   {"txt", "text/plain"},
  };
  const size_t slash = decodedPath.rfind('/');
  const size_t dot = decodedPath.rfind('.');
  // The dot must belong to the last piece and not open it: in "/a.b/c" the dot at 2 lies before
  // the slash at 4, and in "/.png" it directly follows the slash, so both get the fallback type.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    std::string extension = decodedPath.substr(dot + 1);
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& entry : kTypes)
      if (extension == entry.extension) return entry.type;
  }
  return "application/octet-stream";
}
