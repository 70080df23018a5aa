/*
 * Checks where the platform layer finds the user's data, desktop and download directories and the
 * program's own resources. Environment variables are set through ScopedEnv and mostly point into
 * temporary directories, where the tests write their own user-dirs.dirs. The resource tests pass
 * in made-up executable paths first, then compare with the path of the running test program.
 */
#include "platform/directories.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/scratch.h"

namespace {

using scratch::ScopedEnv;
using scratch::TempDir;

TEST(UserDataDirectory, FollowsXdgDataHomeThenHome) {
  TempDir home;
  ScopedEnv homeEnv("HOME", home.path());
  {
    // Two levels are missing here, and the lookup below makes both, so the mode checks must follow
    // it.
    ScopedEnv xdg("XDG_DATA_HOME", home / "data/deep");
    EXPECT_EQ(platform::userDataDirectory(), home / "data/deep");
    // A fresh account has no data directory yet: it is made, private.
    EXPECT_EQ(scratch::mode(home / "data"), 0700);
    EXPECT_EQ(scratch::mode(home / "data/deep"), 0700);
  }
  {
    // Relative values are ignored, as the base-directory rules say.
    ScopedEnv xdg("XDG_DATA_HOME", std::string("relative/data"));
    EXPECT_EQ(platform::userDataDirectory(), home / ".local/share");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(platform::userDataDirectory(), home / ".local/share");
    // With neither variable set there is nowhere to look, and the answer is an empty string.
    ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(platform::userDataDirectory(), "");
  }
}

TEST(UserDesktopDirectory, ReadsUserDirsFile) {
  TempDir home;
  ScopedEnv homeEnv("HOME", home.path());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ASSERT_EQ(mkdir((home / ".config").c_str(), 0700), 0);

  struct Case {
    const char* file;  // nullptr: no user-dirs.dirs
    std::string desktop;
  };
  // Blanks around a line are allowed, a backslash escapes a quote and the last assignment wins. A
  // relative path, a missing closing quote or a comment line gives the default, and so does
  // "$HOMEX", since HOME must be the whole variable name.
  const Case cases[] = {
      {nullptr, home / "Desktop"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home / "Schreibtisch"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n  XDG_DESKTOP_DIR=\"/srv/desk top\"  \n",
       "/srv/desk top"},
      {"XDG_DESKTOP_DIR=\"$HOME/With \\\"quote\\\"\"\n", home / "With \"quote\""},
      {"XDG_DESKTOP_DIR=\"relative/desk\"\n", home / "Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOMEX/desk\"\n", home / "Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", home / "Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/first\"\nXDG_DESKTOP_DIR=\"$HOME/second\"\n", home / "second"},
      {"#XDG_DESKTOP_DIR=\"$HOME/commented\"\n", home / "Desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // The file is removed before each case, so one without a file finds none wherever it stands in
    // the list.
    const std::string file = home / ".config/user-dirs.dirs";
    ::remove(file.c_str());
    if (c.file) {
      ASSERT_TRUE(scratch::writeFile(file, c.file));
    }
    EXPECT_EQ(platform::userDesktopDirectory(), c.desktop);
  }
}

TEST(UserDownloadDirectory, ReadsItsOwnKeyOfUserDirs) {
  TempDir home, config;
  ScopedEnv homeEnv("HOME", home.path());
  ScopedEnv configEnv("XDG_CONFIG_HOME", config.path());
  EXPECT_EQ(platform::userDownloadDirectory(), home / "Downloads");
  ASSERT_TRUE(scratch::writeFile(config / "user-dirs.dirs",
                                 "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                 "XDG_DOWNLOAD_DIR=\"$HOME/T\u00e9l\u00e9chargements\"\n"));
  EXPECT_EQ(platform::userDownloadDirectory(), home / "T\u00e9l\u00e9chargements");
  EXPECT_EQ(platform::userDesktopDirectory(), home / "Bureau");
  // The file now lacks the download key: the answer goes back to the default and doesn't borrow
  // the desktop's entry.
  ASSERT_TRUE(scratch::writeFile(config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"));
  EXPECT_EQ(platform::userDownloadDirectory(), home / "Downloads");
  ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(platform::userDownloadDirectory(), "");
}

TEST(UserDesktopDirectory, HonoursXdgConfigHomeAndNeedsAHome) {
  TempDir home, config;
  ScopedEnv homeEnv("HOME", home.path());
  ScopedEnv configEnv("XDG_CONFIG_HOME", config.path());
  ASSERT_TRUE(scratch::writeFile(config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"));
  EXPECT_EQ(platform::userDesktopDirectory(), home / "Bureau");

  ASSERT_TRUE(scratch::writeFile(config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/abs/desk\"\n"));
  // An absolute entry needs no home; the "$HOME" entry written next can't be expanded and gives an
  // empty string.
  ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(platform::userDesktopDirectory(), "/abs/desk");
  ASSERT_TRUE(scratch::writeFile(config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"));
  EXPECT_EQ(platform::userDesktopDirectory(), "");
}

TEST(ResourcesDirectory, MapsInstallLayout) {
  // A program in bin, or in lib/zenno, maps to share/zenno beside that bin or lib; directly in
  // lib, in libexec or with no directory it maps to nothing.
  const struct {
    const char* executable;
    const char* resources;
  } cases[] = {
      {"/usr/bin/zenno-shell", "/usr/share/zenno"},
      {"/opt/z/lib/zenno/Zenno Helper", "/opt/z/share/zenno"},
      {"/home/u/build/bin/Zenno-Support-Tool", "/home/u/build/share/zenno"},
      {"/bin/tool", "/share/zenno"},
      {"/opt/z/libexec/helper", ""},
      {"/opt/z/lib/helper", ""},
      {"helper", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::resourcesDirectoryFor(c.executable), c.resources) << c.executable;
    std::string core = platform::includedCoreDirectoryFor(c.executable);
    if (*c.resources) {
      // Compiled modules: beside the libraries, not under share.
      std::string prefix(c.resources, std::strlen(c.resources) - std::strlen("/share/zenno"));
      // For "/usr/share/zenno" the prefix is 16 - 12 = 4 characters, "/usr"; for "/share/zenno" it
      // is empty and Core is expected in "/lib/zenno/Core".
      EXPECT_EQ(core, prefix + "/lib/zenno/Core") << c.executable;
    } else {
      EXPECT_EQ(core, "") << c.executable;
    }
  }
}

TEST(ResourcesDirectory, UsesTheVariableOrTheRunningExecutable) {
  {
    ScopedEnv chosen("ZENNO_RESOURCES_DIR", std::string("/srv/zenno-resources"));
    EXPECT_EQ(platform::resourcesDirectory(), "/srv/zenno-resources");
    // In a directory chosen by the variable, Core sits directly inside it, unlike the installed
    // layout.
    EXPECT_EQ(platform::includedCoreDirectory(), "/srv/zenno-resources/Core");
  }
  ScopedEnv relative("ZENNO_RESOURCES_DIR", std::string("relative/resources"));
  // Test programs live in <build>/tests/bin.
  char self[4096];
  // readlink adds no terminator, so one byte of the buffer is held back for it.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  EXPECT_EQ(platform::resourcesDirectory(), platform::resourcesDirectoryFor(self));
  // Without this, two empty results would pass the comparison above.
  EXPECT_NE(platform::resourcesDirectory(), "");
}

}  // namespace
