// The page's languages (navigator.languages, the default locale of Intl) as
// the desktop names them. WebKit takes its own from the C library's locale,
// which is "C" where the user's locale is not installed and never reads
// LANGUAGE; GLib reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext does.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_DESKTOP_LANGUAGES_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_DESKTOP_LANGUAGES_H_

#include <string>
#include <vector>

namespace runtime::webkit {

// Language tags ("de-AT", "de") for locale names ("de_AT.UTF-8@euro", "de"),
// most wanted first, each once; "C" and "POSIX" name no language.
std::vector<std::string> LanguageTags(const char* const* locale_names);

// The tags of g_get_language_names(); empty when the desktop names none.
std::vector<std::string> DesktopLanguages();

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_DESKTOP_LANGUAGES_H_
