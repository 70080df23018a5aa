#include "webkit/browser/desktop_languages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace runtime::webkit {
namespace {

using Tags = std::vector<std::string>;

TEST(DesktopLanguagesTest, LocaleNamesBecomeLanguageTagsInTheirOrder) {
  const char* const regional[] = {"de_AT.UTF-8@euro", "de_AT.UTF-8", "de_AT@euro", "de_AT",
                                  "de.UTF-8", "de", "C", nullptr};
  EXPECT_EQ(LanguageTags(regional), (Tags{"de-AT", "de"}));
  const char* const chain[] = {"sr_RS@latin", "sr@latin", "en_GB", "POSIX", nullptr};
  EXPECT_EQ(LanguageTags(chain), (Tags{"sr-RS", "sr", "en-GB"}));
  const char* const none[] = {"C.UTF-8", "C", nullptr};
  EXPECT_EQ(LanguageTags(none), Tags{});
  EXPECT_EQ(LanguageTags(nullptr), Tags{});
}

// GLib reads the variables once per process: one case, LANGUAGE first, even
// over a C locale, as gettext's users expect of a test run.
TEST(DesktopLanguagesTest, LanguageComesBeforeTheLocale) {
  setenv("LANGUAGE", "de:fr_FR", 1);
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "", 1);
  setenv("LANG", "C.UTF-8", 1);
  Tags tags = DesktopLanguages();
  ASSERT_FALSE(tags.empty());
  EXPECT_EQ(tags[0], "de");
  EXPECT_NE(std::find(tags.begin(), tags.end(), "fr-FR"), tags.end());
}

}  // namespace
}  // namespace runtime::webkit
