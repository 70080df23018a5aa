/*
 * Strips from a mailto URI what could make a mail program attach a local file: the fragment and
 * the query fields named for attachments. The query is split at each "&", a field's name is
 * compared in decoded form, and the fields that stay are copied with their original bytes.
 */
#include "mailto_attachments.h"

#include <string_view>

namespace platform {
namespace detail {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A field's name as a mail program reads it: "%61ttach" is "attach" too.
std::string decodedLowerName(std::string_view field) {
  // A field without "=" is all name, so a bare "attach" is caught as well.
  std::string_view name = field.substr(0, field.find('='));
  std::string decoded;
  for (size_t i = 0; i < name.size(); ++i) {
    int high, low;
    // The length test needs both digits to be present; a cut-off "%6" or a bad "%zz" stays as
    // written.
    if (name[i] == '%' && i + 2 < name.size() && (high = hexValue(name[i + 1])) >= 0 &&
        (low = hexValue(name[i + 2])) >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += name[i];
    }
  }
  for (char& c : decoded) c = asciiLower(c);
  return decoded;
}

bool isAttachment(std::string_view field) {
  const std::string name = decodedLowerName(field);
  return name == "attach" || name == "attachment";
}

bool isMailto(const std::string& uri) {
  static const char kScheme[] = "mailto:";
  if (uri.size() < sizeof kScheme - 1) return false;
  for (size_t i = 0; i < sizeof kScheme - 1; ++i)
    if (asciiLower(uri[i]) != kScheme[i]) return false;
  return true;
}

}  // namespace

std::string withoutMailtoAttachments(const std::string& given) {
  if (!isMailto(given)) return given;
  // A mailto URI has no use for a fragment, and some mail programs read one
  // as more fields ("#&attach=/etc/passwd").
  const std::string uri = given.substr(0, given.find('#'));
  const size_t question = uri.find('?');
  if (question == std::string::npos) return uri;
  const std::string_view query = std::string_view(uri).substr(question + 1);

  std::string kept;
  bool anyKept = false;
  size_t start = 0;
  // The "<=" lets a last empty field through: in "a=1&" start reaches 4, the query's size, and the
  // final "&" is kept.
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view field = query.substr(start, amp - start);
    if (!isAttachment(field)) {
      // Testing kept.empty() instead would lose the "&" of a query such as "&a=1", whose first
      // field is empty.
      if (anyKept) kept += '&';
      kept.append(field.data(), field.size());
      anyKept = true;
    }
    start = amp + 1;
  }
  std::string result = uri.substr(0, question);
  if (!kept.empty()) result += "?" + kept;
  return result;
}

}  // namespace detail
}  // namespace platform
