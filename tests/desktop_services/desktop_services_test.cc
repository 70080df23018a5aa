// The desktop services' direct forms against real session services: the
// gnome-keyring Secret Service, the recording notification server and
// launcher-entry listener (localenv/recorder.py) and xdg-mime. Every case runs
// in a private session of its own (localenv/session.sh).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvellib/log.h"
#include "osx/OSXWrapper.h"
#include "platform/keyring.h"
#include "platform/launcher_entry.h"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) result.push_back(line);
  return result;
}

// The recorder's lines, once there are at least `count` (or after 5 s).
std::vector<std::string> recorded(size_t count) {
  std::vector<std::string> result;
  for (int i = 0; i < 250; ++i) {
    result = lines(readFile(env("ZENNO_RECORDER_LOG")));
    if (result.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return result;
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

class DesktopServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(env("ZENNO_SESSION_DIR").empty()) << "run through session.sh";
    logPath_ = env("ZENNO_SESSION_DIR") + "/process.log";
    ASSERT_TRUE(orvellib::dlog.open(logPath_));
  }
  void TearDown() override { orvellib::dlog.close(); }

  // The messages of the process log since the last call ("unit, function
  // (line): " cut off).
  std::vector<std::string> logged() {
    std::vector<std::string> all = lines(readFile(logPath_));
    std::vector<std::string> fresh(all.begin() + seen_, all.end());
    seen_ = all.size();
    for (std::string& line : fresh) {
      size_t colon = line.find("): ");
      if (colon != std::string::npos) line = line.substr(colon + 3);
    }
    return fresh;
  }

  std::string logPath_;
  size_t seen_ = 0;
};

using Lines = std::vector<std::string>;

// The keyring item's label, or "" when there is none: a store rewrites it.
std::string itemLabel(const std::string& account) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>("Zenno"));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  GList* items =
      secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
  g_hash_table_unref(attributes);
  std::string label;
  if (items) {
    gchar* text = secret_item_get_label(SECRET_ITEM(items->data));
    label = text ? text : "";
    g_free(text);
  }
  g_list_free_full(items, g_object_unref);
  return label;
}

void relabel(const std::string& account, const std::string& label) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>("Zenno"));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  GList* items =
      secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
  g_hash_table_unref(attributes);
  ASSERT_NE(items, nullptr);
  ASSERT_TRUE(
      secret_item_set_label_sync(SECRET_ITEM(items->data), label.c_str(), nullptr, nullptr));
  g_list_free_full(items, g_object_unref);
}

TEST_F(DesktopServices, KeyringStoresReadsReplacesOnlyWhenDifferentAndDeletes) {
  const std::string account = "ann@example.org";
  EXPECT_EQ(osx::getPassword(account), "");
  EXPECT_EQ(logged(), Lines({"Get password."}));

  osx::setCredentials(account, "s3cret-one");
  EXPECT_EQ(logged(), Lines({"Set credentials.", "New password specified."}));
  EXPECT_EQ(osx::getPassword(account), "s3cret-one");
  EXPECT_EQ(logged(), Lines({"Get password.", "Got the password."}));
  // Other clients of the Secret Service find it by the same two attributes.
  EXPECT_EQ(run("secret-tool lookup service Zenno account " + account), "s3cret-one");

  // The same password again writes nothing: the item keeps a label set meanwhile.
  relabel(account, "touched by the user");
  osx::setCredentials(account, "s3cret-one");
  EXPECT_EQ(logged(), Lines({"Set credentials."}));
  EXPECT_EQ(itemLabel(account), "touched by the user");

  osx::setCredentials(account, "s3cret-two");
  EXPECT_EQ(logged(), Lines({"Set credentials.", "New password specified."}));
  EXPECT_EQ(osx::getPassword(account), "s3cret-two");
  EXPECT_NE(itemLabel(account), "touched by the user");
  logged();

  osx::deleteCredentials(account);
  EXPECT_EQ(logged(), Lines({"Delete password."}));
  EXPECT_EQ(osx::getPassword(account), "");
  EXPECT_EQ(itemLabel(account), "");
  logged();
  // Nothing left to delete: only the first line, and no failure.
  osx::deleteCredentials(account);
  EXPECT_EQ(logged(), Lines({"Delete password."}));

  // The passwords never reached the log.
  std::string log = readFile(logPath_);
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST_F(DesktopServices, KeyringKeepsAccountsApartAndTextIntact) {
  osx::setCredentials("a@example.org", "pässwörd ✓");
  osx::setCredentials("b@example.org", "other");
  osx::setCredentials("ünïcode@example.org", "x");
  osx::deleteCredentials("b@example.org");
  EXPECT_EQ(osx::getPassword("a@example.org"), "pässwörd ✓");
  EXPECT_EQ(osx::getPassword("b@example.org"), "");
  EXPECT_EQ(osx::getPassword("ünïcode@example.org"), "x");

  // An empty stored password reads like a missing one.
  osx::setCredentials("empty@example.org", "");
  std::string stored = "unset";
  EXPECT_TRUE(platform::keyringRead("Zenno", "empty@example.org", &stored));
  EXPECT_EQ(stored, "");
  logged();
  EXPECT_EQ(osx::getPassword("empty@example.org"), "");
  EXPECT_EQ(logged(), Lines({"Get password."}));
  // Setting the empty password again is a change of nothing.
  osx::setCredentials("empty@example.org", "");
  EXPECT_EQ(logged(), Lines({"Set credentials."}));

  // Another service's item of the same account is not ours.
  EXPECT_TRUE(platform::keyringStore("Other", "a@example.org", "theirs"));
  osx::deleteCredentials("a@example.org");
  EXPECT_TRUE(platform::keyringRead("Other", "a@example.org", &stored));
  EXPECT_EQ(stored, "theirs");
  EXPECT_FALSE(platform::keyringStore("Zenno", "", "x"));
}

TEST_F(DesktopServices, NotificationCarriesTextsAndHints) {
  osx::sendNotification("New mail", "Ann Example", "Lunch on Friday?", -7, "uid-42", "INBOX");
  Lines calls = recorded(1);
  ASSERT_EQ(calls.size(), 1u);
  const std::string& call = calls[0];
  for (const char* part :
       {"\"call\": \"Notify\"", "\"app_name\": \"Zenno\"", "\"summary\": \"New mail\"",
        "\"body\": \"Ann Example\\nLunch on Friday?\"", "\"guid\": -7",
        "\"account_uid\": \"uid-42\"", "\"folder\": \"INBOX\"", "\"suppress-sound\": true",
        "\"desktop-entry\": \"com.zenno.Client\"", "\"actions\": []", "\"expire_timeout\": -1"})
    EXPECT_NE(call.find(part), std::string::npos) << part << " in " << call;
  // The guid travels as a number, the others as strings.
  EXPECT_NE(call.find("\"hint_types\": {\"account_uid\": \"s\", \"desktop-entry\": \"s\", "
                      "\"folder\": \"s\", \"guid\": \"i\", \"suppress-sound\": \"b\"}"),
            std::string::npos)
      << call;
}

TEST_F(DesktopServices, NotificationWithoutSubtitleAndWithBadText) {
  osx::sendNotification("T", "", "only text", 1, "", "");
  osx::sendNotification("bad \xff byte", "s", "", 2, "u", "f");
  Lines calls = recorded(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find("\"body\": \"only text\""), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("\"body\": \"s\""), std::string::npos) << calls[1];
  // Invalid UTF-8 is replaced, not a reason to drop the notification.
  EXPECT_NE(calls[1].find("\"summary\": \"bad \\ufffd byte\""), std::string::npos) << calls[1];
}

TEST_F(DesktopServices, BadgeShowsPositiveCountsAndHidesTheRest) {
  struct Case {
    int count;
    const char* properties;
  } cases[] = {
      {5, "{\"count\": 5, \"count-visible\": true}"},
      {0, "{\"count\": 0, \"count-visible\": false}"},
      {-3, "{\"count\": 0, \"count-visible\": false}"},
      {1, "{\"count\": 1, \"count-visible\": true}"},
  };
  for (const Case& c : cases) osx::setBadgeNumber(c.count);
  Lines signals = recorded(4);
  ASSERT_EQ(signals.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(signals[i].find("\"app_uri\": \"application://" + platform::applicationDesktopFile() +
                              "\""),
              std::string::npos)
        << signals[i];
    EXPECT_NE(signals[i].find(std::string("\"properties\": ") + cases[i].properties),
              std::string::npos)
        << cases[i].count << ": " << signals[i];
    EXPECT_NE(signals[i].find("\"property_types\": {\"count\": \"x\", \"count-visible\": \"b\"}"),
              std::string::npos)
        << signals[i];
  }
}

TEST_F(DesktopServices, AttentionInformationalClearsItselfCriticalStays) {
  osx::flashIcon(false);
  Lines signals = recorded(2);
  ASSERT_EQ(signals.size(), 2u);
  EXPECT_NE(signals[0].find("\"properties\": {\"urgent\": true}"), std::string::npos);
  EXPECT_NE(signals[1].find("\"properties\": {\"urgent\": false}"), std::string::npos);

  // A critical request right after an informational one is not cleared by it.
  osx::flashIcon(false);
  osx::flashIcon(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  signals = recorded(4);
  ASSERT_EQ(signals.size(), 4u);
  EXPECT_NE(signals[2].find("\"urgent\": true"), std::string::npos);
  EXPECT_NE(signals[3].find("\"urgent\": true"), std::string::npos);
}

TEST_F(DesktopServices, DefaultMailClientThroughXdgMime) {
  // A desktop file where the desktop looks for applications, so that the
  // query below can resolve it.
  std::string applications = env("XDG_DATA_HOME") + "/applications";
  run("mkdir -p '" + applications + "'");
  std::ofstream(applications + "/" + platform::applicationDesktopFile())
      << "[Desktop Entry]\nType=Application\nName=Zenno\nExec=true %u\n"
         "MimeType=x-scheme-handler/mailto;\n";

  testing::internal::CaptureStdout();
  osx::setAsDefaultEmailClient();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "emailResult = 0\n");
  EXPECT_EQ(run("xdg-mime query default x-scheme-handler/mailto"),
            platform::applicationDesktopFile() + "\n");
  EXPECT_NE(readFile(env("XDG_CONFIG_HOME") + "/mimeapps.list")
                .find("x-scheme-handler/mailto=" + platform::applicationDesktopFile()),
            std::string::npos);
}

TEST_F(DesktopServices, DefaultMailClientReportsTheStatusOfAFailure) {
  std::string path = env("PATH");
  // No xdg-mime to be found.
  setenv("PATH", env("ZENNO_SESSION_DIR").c_str(), 1);
  testing::internal::CaptureStdout();
  osx::setAsDefaultEmailClient();
  std::string out = testing::internal::GetCapturedStdout();
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(out, "emailResult = 127\n");
}

TEST_F(DesktopServices, WithoutASessionBusEverythingFailsQuietly) {
  // Each case is a process of its own, so no connection is cached yet.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + env("ZENNO_SESSION_DIR") + "/none").c_str(),
         1);
  osx::setCredentials("ann@example.org", "s3cret-unreachable");
  EXPECT_EQ(osx::getPassword("ann@example.org"), "");
  osx::deleteCredentials("ann@example.org");
  osx::setBadgeNumber(4);
  osx::flashIcon(true);
  osx::sendNotification("t", "s", "x", 1, "u", "f");
  Lines log = logged();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(
      Lines(log.begin(), log.begin() + 4),
      Lines({"Set credentials.", "New password specified.", "Get password.", "Delete password."}));
  EXPECT_EQ(log[4].rfind("Notification not shown: ", 0), 0u) << log[4];
  EXPECT_EQ(readFile(logPath_).find("s3cret"), std::string::npos);
  EXPECT_TRUE(lines(readFile(env("ZENNO_RECORDER_LOG"))).empty());
}

}  // namespace
