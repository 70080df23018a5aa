#include "support/url_actions.h"

#include <cstring>

namespace support {

const char kDeleteDataURL[] = "zennosupport://actions/delete_zenno_data";
const char kZipLogsURL[] = "zennosupport://actions/zip_logs";

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const std::string& text, const char* expected) {
  size_t n = strlen(expected);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (asciiLower(text[i]) != asciiLower(expected[i])) return false;
  }
  return true;
}

}  // namespace

SupportAction supportActionForURL(const std::string& url) {
  if (equalsIgnoringCase(url, kDeleteDataURL)) return SupportAction::DeleteData;
  if (equalsIgnoringCase(url, kZipLogsURL)) return SupportAction::ZipLogs;
  return SupportAction::None;
}

}  // namespace support
