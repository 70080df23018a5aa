/*
 * Checks how the data, maker and plugin directories are found, created, tightened and cleaned. The
 * writable directory is cached for the life of the process once found, so dataHome() must set the
 * environment before the first lookup, and tests that need an empty cache run in a child process.
 * The fixture empties the maker directory before each test and sends dlog to a separate scratch
 * file, where logged() reads the messages back.
 */
#include "orvellib/orvel_paths.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "log_test_support.h"
#include "orvellib/log.h"
#include "orvellib/osutil.h"
#include "testsupport/scratch.h"

namespace {

namespace orvel_paths = orvellib::orvel_paths;
namespace osutil = orvellib::osutil;
using logtest::lines;
using logtest::textOf;
using scratch::ScopedEnv;
using scratch::TempDir;

// The writable directory is fixed once found, so every test of this process
// shares one; each test starts from an empty maker directory.
const std::string& dataHome() {
  // Being static, the directory is made at the first call and lasts until the process exits, as
  // the cached path requires. The variable is set again for each fixture.
  static TempDir home;
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  return home.path();
}

class OrvelPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because deleteTree returns false when there is nothing to delete, as
    // in the first test.
    orvellib::osutil::deleteTree(maker_);
    ASSERT_TRUE(orvellib::dlog.open(logPath_));
  }
  void TearDown() override { orvellib::dlog.close(); }

  std::vector<std::string> logged() {
    std::vector<std::string> texts;
    for (const std::string& line : lines(logPath_)) texts.push_back(textOf(line));
    return texts;
  }
  // Names in a directory, sorted.
  static std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    // A directory that cannot be listed gives an empty result, which then fails the caller's
    // comparison.
    osutil::listDir(dir, names);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Ends a death-test child that re-ran this test from the start: its own
  // scratch directories go too (std::exit also removes dataHome's).
  [[noreturn]] void finishChild(bool ok) {
    // std::exit does not destroy the fixture, so its log directory has to be removed by hand.
    logDir_.remove();
    std::exit(ok ? 0 : 1);
  }
  static void makeFile(const std::string& path, const std::string& content, time_t mtime = -1) {
    ASSERT_TRUE(osutil::makeDirs(osutil::dirname(path)));
    ASSERT_TRUE(scratch::writeFile(path, content));
    // The time is set after the content, because writing would replace it with the current time. A
    // negative value leaves the current time in place.
    if (mtime >= 0) {
      struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
      ASSERT_EQ(utimes(path.c_str(), times), 0);
    }
  }

  // Members are initialised in the order they are declared, so home_ comes before the paths built
  // from it and logDir_ before logPath_.
  const std::string home_ = dataHome();
  const std::string maker_ = home_ + "/Orvel";
  const std::string plugin_ = maker_ + "/Plugin";
  TempDir logDir_;
  const std::string logPath_ = logDir_ / "paths.log";
};

TEST_F(OrvelPathsTest, PluginDirectoryIsCreatedOwnerOnlyAndLoggedOnce) {
  EXPECT_EQ(orvel_paths::getWritableDirectory(), home_);
  EXPECT_EQ(orvel_paths::getOrvelDirectory(), maker_);
  EXPECT_FALSE(osutil::pathExists(maker_));  // naming it does not create it

  EXPECT_EQ(orvel_paths::getPluginDirectory(), plugin_);
  EXPECT_EQ(scratch::mode(maker_), 0700);
  EXPECT_EQ(scratch::mode(plugin_), 0700);
  // The directory exists by now, so this call adds no message; the comparison below expects
  // exactly one.
  EXPECT_EQ(orvel_paths::getPluginDirectory(), plugin_);
  EXPECT_EQ(logged(), (std::vector<std::string>{"getPluginDirectory: Plugin directory \"" +
                                                plugin_ + "\" does not exist, will create it."}));
}

TEST_F(OrvelPathsTest, ExistingDataAndPluginDirectoriesAreTightened) {
  ASSERT_EQ(mkdir(maker_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(plugin_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(maker_.c_str(), 0755), 0);  // whatever the umask made of it
  // The group write bit is set here too, so the check covers more than read access for others.
  ASSERT_EQ(chmod(plugin_.c_str(), 0775), 0);
  EXPECT_EQ(orvel_paths::getPluginDirectory(), plugin_);
  EXPECT_EQ(scratch::mode(maker_), 0700);
  EXPECT_EQ(scratch::mode(plugin_), 0700);
}

TEST_F(OrvelPathsTest, WritableDirectoryIsKeptOnceFound) {
  EXPECT_EQ(orvel_paths::getWritableDirectory(), home_);
  TempDir other;
  // This is an existing directory, so a fresh lookup would find it; getting home_ again proves
  // that the cached value is used.
  ScopedEnv moved("XDG_DATA_HOME", other.path());
  EXPECT_EQ(orvel_paths::getWritableDirectory(), home_);
  EXPECT_EQ(orvel_paths::getPluginDirectory(), plugin_);
}

// The cache must be empty for these, so they run in a fresh process.
TEST_F(OrvelPathsTest, MissingWritableDirectoryIsLoggedAndAskedAgain) {
  // In this style the child starts the test program anew and runs this test from its beginning, so
  // it does not inherit a cache filled by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The three getters return an empty path, while cleaning succeeds because there is nothing to
  // clean. The variable is then set to a real directory, and finding it shows that a failure is
  // not cached. These changes to the environment stay in the child.
  EXPECT_EXIT(
      {
        ScopedEnv noXdg("XDG_DATA_HOME", std::nullopt);
        ScopedEnv noHome("HOME", std::nullopt);
        bool ok = orvel_paths::getWritableDirectory().empty() &&
                  orvel_paths::getOrvelDirectory().empty() &&
                  orvel_paths::getPluginDirectory().empty() && orvel_paths::cleanOrvelDirectory();
        auto texts = logged();
        ok = ok && texts.size() == 4 &&
             std::all_of(texts.begin(), texts.end(), [](const std::string& t) {
               // The number of messages is compared first because all_of is also true for an empty
               // list.
               return t == "Failed to find writable directory.";
             });
        {
          TempDir found;
          setenv("XDG_DATA_HOME", found.path().c_str(), 1);
          ok = ok && orvel_paths::getWritableDirectory() == found.path();
        }
        finishChild(ok);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(OrvelPathsTest, WritableDirectoryThatIsNotADirectoryFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A regular file is given as the data directory, so no plugin directory can be created in it.
  // The inner block ends before finishChild so that the TempDir is destroyed, which std::exit
  // would not do.
  EXPECT_EXIT(
      {
        bool ok;
        {
          TempDir dir;
          scratch::writeFile(dir / "file", "");
          setenv("XDG_DATA_HOME", (dir / "file").c_str(), 1);
          const std::string writable = dir / "file";
          ok = orvel_paths::getPluginDirectory().empty();
          auto texts = logged();
          ok = ok && texts.size() == 2 &&
               texts[1] == "getPluginDirectory: Plugin directory tree parent \"" + writable +
                               "\" does not exist, returning failure.";
        }
        finishChild(ok);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(OrvelPathsTest, CleanKeepsCacheAndNewestLocalData) {
  // Times of 1000 and 2000 keep b, 3000 and 2000 keep a. The winner ends up in
  // .orvel/local/local-0 below the plugin directory; without one, the plugin directory is removed
  // too.
  const struct {
    time_t a, b;         // modification times of Plugin/a and Plugin/b/c local.dat
    const char* winner;  // content of the kept file, "" for none
  } cases[] = {
      {1000, 2000, "b"}, {3000, 2000, "a"}, {0, 0, ""},  // a time of 0 never wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.winner);
    osutil::deleteTree(maker_);
    // This file has the current time and is thus the newest of all, yet it must not win:
    // candidates come from the plugin directory alone.
    makeFile(maker_ + "/local.dat", "stale");
    makeFile(maker_ + "/Cache/blob", "cached");
    makeFile(maker_ + "/other.txt", "");
    makeFile(plugin_ + "/core.ini", "");
    makeFile(plugin_ + "/Core-1.2/version.txt", "");
    makeFile(plugin_ + "/a/local.dat", "a", c.a);
    makeFile(plugin_ + "/b/c/local.dat", "b", c.b);

    EXPECT_TRUE(orvel_paths::cleanOrvelDirectory());

    EXPECT_EQ(scratch::readFile(maker_ + "/Cache/blob"), "cached");
    if (*c.winner) {
      // Comparing the full listing also proves that other.txt, core.ini and the Core-1.2 directory
      // are gone.
      EXPECT_EQ(entries(maker_), (std::vector<std::string>{"Cache", "Plugin"}));
      EXPECT_EQ(entries(plugin_), (std::vector<std::string>{".orvel"}));
      EXPECT_EQ(entries(plugin_ + "/.orvel/local/local-0"),
                (std::vector<std::string>{"local.dat"}));
      EXPECT_EQ(scratch::readFile(plugin_ + "/.orvel/local/local-0/local.dat"), c.winner);
    } else {
      EXPECT_EQ(entries(maker_), (std::vector<std::string>{"Cache"}));
    }
  }
}

TEST_F(OrvelPathsTest, CleanNeverBringsALinkedLocalDataIn) {
  TempDir outside;
  // Both outside files are newer than the regular one (3000 against 1000), so either would win if
  // the search followed links.
  makeFile(outside / "local.dat", "outside", 3000);
  makeFile(outside / "dir/local.dat", "outside dir", 3000);
  makeFile(plugin_ + "/a/local.dat", "a", 1000);
  ASSERT_TRUE(osutil::makeDirs(plugin_ + "/b"));
  ASSERT_EQ(symlink((outside / "local.dat").c_str(), (plugin_ + "/b/local.dat").c_str()), 0);
  ASSERT_EQ(symlink((outside / "dir").c_str(), (plugin_ + "/linked").c_str()), 0);

  EXPECT_TRUE(orvel_paths::cleanOrvelDirectory());
  EXPECT_EQ(scratch::readFile(plugin_ + "/.orvel/local/local-0/local.dat"), "a");
  // Cleaning deletes the links themselves and must leave what they point to.
  EXPECT_EQ(scratch::readFile(outside / "local.dat"), "outside");
  EXPECT_EQ(scratch::readFile(outside / "dir/local.dat"), "outside dir");
}

TEST_F(OrvelPathsTest, CleanOfAMissingMakerDirectorySucceeds) {
  // SetUp has already removed the directory, and cleaning must not create it on the way.
  EXPECT_TRUE(orvel_paths::cleanOrvelDirectory());
  EXPECT_FALSE(osutil::pathExists(maker_));
}

TEST_F(OrvelPathsTest, CleanTriesEveryEntryAndReportsFailure) {
  makeFile(maker_ + "/a", "");
  makeFile(maker_ + "/stuck/f", "");
  makeFile(maker_ + "/z", "");
  // Root may delete anything, so the clean runs as an ordinary user who owns
  // the tree but cannot empty a read-only directory.
  ASSERT_EQ(chmod(home_.c_str(), 0755), 0);
  // The list starts with the maker directory itself: deleting an entry needs write permission on
  // the directory that holds it.
  for (const char* path : {"", "/a", "/stuck", "/stuck/f", "/z"})
    ASSERT_EQ(chown((maker_ + path).c_str(), 65534, 65534), 0);
  // Without write permission here f cannot be deleted, so "stuck" stays non-empty and cannot be
  // removed either.
  ASSERT_EQ(chmod((maker_ + "/stuck").c_str(), 0555), 0);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // The group is changed first, since the process may no longer do so after giving up root. Exit
  // code 2 means that the change of user failed, 1 that cleaning claimed success and 0 that it
  // reported the failure. _exit skips the clean-up handlers inherited from the parent.
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(orvel_paths::cleanOrvelDirectory() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  // Both a and z are gone, so the failure on one entry did not end the work on the others.
  EXPECT_EQ(entries(maker_), (std::vector<std::string>{"stuck"}));
  chmod((maker_ + "/stuck").c_str(), 0700);
}

}  // namespace
