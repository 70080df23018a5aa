#include "safe_file_name.h"

#include <glib.h>

#include <cstddef>

namespace zenno_shell {

namespace {

// Longest name most Linux file systems take, in bytes.
const size_t kMaximumBytes = 255;
// A longer "extension" is part of the name, cut like the rest.
const size_t kMaximumExtensionBytes = 32;

bool isControl(gunichar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Characters that reorder what the user sees: "invoice\u202Efdp.exe" would
// show as "invoiceexe.pdf".
bool isBidiControl(gunichar c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool isSpace(gunichar c) { return g_unichar_isspace(c) || c == 0x00a0; }

// `text` cut to at most `limit` bytes without splitting a character.
std::string cutAtCharacter(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  const char* start = text.c_str();
  const char* end = start;
  while (*end) {
    const char* next = g_utf8_next_char(end);
    if (static_cast<size_t>(next - start) > limit) break;
    end = next;
  }
  return std::string(start, end);
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  // The last component only: GTK would take the rest as folders below the
  // dialog's own.
  const size_t slash = name.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);

  gchar* valid = g_utf8_make_valid(last.data(), static_cast<gssize>(last.size()));
  std::string kept;
  for (const char* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (isControl(c) || isBidiControl(c)) continue;
    // Not hidden: no leading dots, and none behind leading spaces.
    if (kept.empty() && (c == '.' || isSpace(c))) continue;
    kept.append(p, g_utf8_next_char(p) - p);
  }
  g_free(valid);
  // Trailing spaces, byte by byte from the end (every space is one character).
  while (!kept.empty()) {
    const char* last_char = g_utf8_find_prev_char(kept.c_str(), kept.c_str() + kept.size());
    if (!last_char || !isSpace(g_utf8_get_char(last_char))) break;
    kept.resize(last_char - kept.c_str());
  }
  if (kept.empty()) return kFallbackFileName;
  if (kept.size() <= kMaximumBytes) return kept;

  const size_t dot = kept.rfind('.');
  std::string extension;
  if (dot != std::string::npos && kept.size() - dot <= kMaximumExtensionBytes)
    extension = kept.substr(dot);
  return cutAtCharacter(kept.substr(0, kept.size() - extension.size()),
                        kMaximumBytes - extension.size()) +
         extension;
}

}  // namespace zenno_shell
