/*
 * Turns the desktop's locale names into language tags, keeping their order of preference.
 */
#include "webkit/browser/desktop_languages.h"

#include <glib.h>

#include <algorithm>

namespace runtime::webkit {

std::vector<std::string> LanguageTags(const char* const* locale_names) {
  std::vector<std::string> tags;
  for (const char* const* name = locale_names; name && *name; ++name) {
    std::string tag(*name);
    // Without '.' or '@' the name stays whole.
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    // "en_US.UTF-8" and "en_US" both become "en-US"; the earlier place counts.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  return tags;
}

std::vector<std::string> DesktopLanguages() { return LanguageTags(g_get_language_names()); }

}  // namespace runtime::webkit
