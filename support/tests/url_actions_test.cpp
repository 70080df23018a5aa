#include "support/url_actions.h"

#include <gtest/gtest.h>

namespace support {
namespace {

TEST(SupportActionForURL, WholeURLComparedIgnoringCase) {
  struct Case {
    const char* url;
    SupportAction expected;
  } cases[] = {
      {"zennosupport://actions/delete_zenno_data", SupportAction::DeleteData},
      {"ZennoSupport://Actions/Delete_Zenno_Data", SupportAction::DeleteData},
      {"zennosupport://actions/zip_logs", SupportAction::ZipLogs},
      {"ZENNOSUPPORT://ACTIONS/ZIP_LOGS", SupportAction::ZipLogs},
      // Anything but the whole URL is another URL.
      {"zennosupport://actions/zip_logs/", SupportAction::None},
      {"zennosupport://actions/zip_logs?x=1", SupportAction::None},
      {" zennosupport://actions/zip_logs", SupportAction::None},
      {"zennosupport://actions/zip_log", SupportAction::None},
      {"zennosupport://actions/", SupportAction::None},
      {"http://actions/zip_logs", SupportAction::None},
      {"", SupportAction::None},
      // Case folding is ASCII only: no byte of 128 or above folds onto a letter.
      {"zennosupport://actions/zip_logs\xc5\xbf", SupportAction::None},
      {"zennosupport://actions/zip_log\xc5\xbf", SupportAction::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(supportActionForURL(c.url), c.expected) << c.url;
  }
}

}  // namespace
}  // namespace support
