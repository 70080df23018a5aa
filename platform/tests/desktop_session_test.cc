// The desktop services of the platform layer in a private desktop session
// (localenv/session.sh: its own session bus, an unlocked
// gnome-keyring and the recording notification server). Every case runs in a
// process and a session of its own.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyring.h"
#include "platform/launch.h"
#include "platform/launcher_entry.h"
#include "platform/notifications.h"
#include "testsupport/scratch.h"

namespace {

std::string sessionDir() {
  const char* dir = std::getenv("ZENNO_SESSION_DIR");
  return dir ? dir : "";
}

class DesktopSession : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(sessionDir().empty()) << "run through session.sh"; }
};

// The text of `path` once it holds `needle` (or whatever it holds after 5 s).
std::string waitForText(const std::string& path, const std::string& needle) {
  std::string text;
  for (int i = 0; i < 250; ++i) {
    text = scratch::readFile(path);
    if (text.find(needle) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return text;
}

TEST_F(DesktopSession, KeyringRefusesStringsHoldingAZeroByte) {
  const std::string zero("x\0y", 3);
  ASSERT_TRUE(platform::keyringStore("Zenno", "x", "kept"));

  std::string read = "unset";
  EXPECT_FALSE(platform::keyringRead("Zenno", zero, &read));
  EXPECT_EQ(read, "");
  EXPECT_FALSE(platform::keyringRead(std::string("Zen\0no", 6), "x", &read));
  EXPECT_FALSE(platform::keyringStore("Zenno", zero, "other"));
  EXPECT_FALSE(platform::keyringStore("Zenno", "x", std::string("new\0er", 6)));
  EXPECT_FALSE(platform::keyringDelete("Zenno", zero));

  // "x" is an account of its own, untouched by any of them.
  ASSERT_TRUE(platform::keyringRead("Zenno", "x", &read));
  EXPECT_EQ(read, "kept");
}

TEST_F(DesktopSession, NotificationTextReachesTheServerEscaped) {
  platform::Notification n;
  n.appName = "Zenno";
  n.summary = "<b>Tom & Jerry</b>";
  n.body = "a <i>b</i> &amp; c\n<a href=\"http://x\">d</a>";
  ASSERT_NE(platform::showNotification(n), 0u);
  std::string log = waitForText(std::getenv("ZENNO_RECORDER_LOG"), "Notify");
  EXPECT_NE(log.find("\"summary\": \"&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("\"body\": \"a &lt;i&gt;b&lt;/i&gt; &amp;amp; c\\n&lt;a href=&quot;"
                     "http://x&quot;&gt;d&lt;/a&gt;\""),
            std::string::npos)
      << log;
}

// A mail program that writes the URI it was started with into a file.
void installMailProgram(const std::string& output) {
  const std::string home = std::getenv("XDG_DATA_HOME");
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  const std::string program = sessionDir() + "/mail-program";
  ASSERT_TRUE(
      scratch::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + output + "'\n"));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(g_mkdir_with_parents((home + "/applications").c_str(), 0700), 0);
  ASSERT_TRUE(scratch::writeFile(home + "/applications/test-mail.desktop",
                                 "[Desktop Entry]\nType=Application\nName=Mail\nExec=" + program +
                                     " %u\nMimeType=x-scheme-handler/mailto;\n"));
  ASSERT_EQ(g_mkdir_with_parents(config.c_str(), 0700), 0);
  ASSERT_TRUE(scratch::writeFile(config + "/mimeapps.list",
                                 "[Default Applications]\n"
                                 "x-scheme-handler/mailto=test-mail.desktop\n"));
}

TEST_F(DesktopSession, MailtoLinkReachesTheMailProgramWithoutAttachments) {
  const std::string output = sessionDir() + "/mail-program.out";
  installMailProgram(output);
  int error = 0;
  ASSERT_TRUE(platform::openWithDefaultApplication(
      "mailto:ann@example.org?subject=Hi&attach=/etc/passwd&Attachment=%2Fetc%2Fshadow&body=b",
      &error))
      << error;
  EXPECT_EQ(waitForText(output, "\n"), "mailto:ann@example.org?subject=Hi&body=b\n");
}

// The serial number in the unique name the bus gives a new connection; the
// bus counts every connection it accepts.
long nextConnectionSerial() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  EXPECT_NE(address, nullptr);
  if (!address) return -1;
  GDBusConnection* probe = g_dbus_connection_new_for_address_sync(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  EXPECT_NE(probe, nullptr);
  if (!probe) return -1;
  // ":1.N"
  std::string name = g_dbus_connection_get_unique_name(probe);
  g_dbus_connection_close_sync(probe, nullptr, nullptr);
  g_object_unref(probe);
  return std::stol(name.substr(name.find('.') + 1));
}

TEST_F(DesktopSession, BadgeNotificationAndAttentionShareOneConnection) {
  const std::string desktopFile = platform::applicationDesktopFile();
  platform::Notification n;
  n.summary = "first";
  ASSERT_TRUE(platform::launcherSetCount(desktopFile, 1));
  const long before = nextConnectionSerial();

  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(platform::launcherSetCount(desktopFile, t * 10 + i));
        EXPECT_NE(platform::showNotification(n), 0u);
        EXPECT_TRUE(platform::launcherRequestAttention(desktopFile, true));
        EXPECT_TRUE(platform::launcherSetUrgent(desktopFile, false));
      }
    });
  }
  for (std::thread& caller : callers) caller.join();

  // Only the second probe connected since the first.
  EXPECT_EQ(nextConnectionSerial(), before + 1);
  std::string log = waitForText(std::getenv("ZENNO_RECORDER_LOG"), "\"count\": 34");
  EXPECT_NE(log.find("\"count\": 34"), std::string::npos);
}

}  // namespace
