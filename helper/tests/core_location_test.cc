// Core location, versions and the first-run record, against a plug-in
// directory and a resources directory of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fstream>
#include <iterator>
#include <string>

#include "corelocation/version.h"
#include "corelocation/zennocore.h"
#include "coreversion/check_version.h"
#include "helper_test_support.h"
#include "orvellib/log.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace {

using orvellib::osutil::joinPath;

// The directories are looked up once for the suite, so the tests stay independent only because
// SetUp removes core.ini, hasrun.txt, the included Core and the made Cores before each one. A test
// that writes anywhere else has to clear its own file first, as BrokenIniIsLogged does with its
// log.
class CoreLocation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = scratch::testHome();
    plugin_ = orvellib::orvel_paths::getPluginDirectory();
    ASSERT_FALSE(plugin_.empty());
  }
  static void TearDownTestSuite() { helper_test::TempHome(); }  // empties the directory
  void SetUp() override {
    orvellib::osutil::deleteFile(joinPath(plugin_, "core.ini"));
    orvellib::osutil::deleteFile(joinPath(plugin_, "hasrun.txt"));
    orvellib::osutil::deleteTree(joinPath(root_, "resources"));
    orvellib::osutil::deleteTree(joinPath(root_, "cores"));
  }

  static void write(const std::string& path, const std::string& text) {
    orvellib::osutil::makeDirs(orvellib::osutil::dirname(path));
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the code under test reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  // A Core directory of version `version` holding the startup script `script`.
  static std::string makeCore(const std::string& name, const std::string& version,
                              const std::string& script = "Code/orvel/startup.py") {
    std::string dir = joinPath(root_, "cores", name);
    write(joinPath(dir, "version.txt"), version);
    // The script is left empty because the tests only look for its path. An empty script name
    // makes a Core that has a version but nothing to start.
    if (!script.empty()) write(joinPath(dir, script), "");
    return dir;
  }
  // Replaces the whole of core.ini, so within a test the latest install is the one in force.
  static void install(const std::string& dir) {
    write(joinPath(plugin_, "core.ini"), "[install]\nlocation=" + dir + "\n");
  }

  static std::string root_;
  static std::string plugin_;
};

std::string CoreLocation::root_;
std::string CoreLocation::plugin_;

TEST(VersionTest, ParsesAndCompares) {
  // A comma separates like a dot, and a missing part counts as zero, so "1..2" reads as 1.0.2.
  // Surrounding blanks are dropped. 4294967295 is the largest part that fits 32 unsigned bits; a
  // bigger one, a sign or a letter fails the parse and leaves the version empty.
  struct Case {
    const char* text;
    bool ok;
    const char* canonical;
  } cases[] = {
      {"1.0.185", true, "1.0.185"},
      {"1,2.3", true, "1.2.3"},
      {"1..2", true, "1.0.2"},
      {"1.2.", true, "1.2.0"},
      {"", true, ""},
      {"  4.5 \n", true, "4.5"},
      {"1.2b", false, ""},
      {"-1", false, ""},
      {"1.99999999999", false, ""},
      {"4294967295", true, "4294967295"},
  };
  for (const Case& c : cases) {
    zenno::Version v;
    EXPECT_EQ(v.parse(c.text), c.ok) << c.text;
    EXPECT_EQ(v.toString(), c.canonical) << c.text;
  }
  // Equality looks only at the parts both versions have: 1.2 equals 1.2.7, and a version without
  // parts equals any other. It is therefore not transitive, and must not be used as a key or for
  // ordering.
  zenno::Version a, b, empty;
  a.parse("1.2");
  b.parse("1.2.7");
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(empty == a);
  b.parse("1.3");
  EXPECT_FALSE(a == b);
}

TEST_F(CoreLocation, IniSelectsTheInstallLocation) {
  // The last location in the section wins, blanks and carriage returns around names and values are
  // dropped, and the setting's name is case-sensitive. A location before any section header, or
  // under another one, does not count.
  struct Case {
    const char* ini;
    bool found;
    const char* location;
  } cases[] = {
      {"[install]\nlocation=/a\n", true, "/a"},
      {"[install]\nlocation = /a\nlocation=/b\n", true, "/b"},
      {"  [ install ]  \r\n  location =  /c  \r\n", true, "/c"},
      {"[other]\nlocation=/a\n", false, ""},
      {"[install]\nLocation=/a\n", false, ""},
      {"location=/a\n", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    write(joinPath(plugin_, "core.ini"), c.ini);
    // A new string for each case, so the empty location expected of a failed lookup cannot be
    // hidden by the previous case's path.
    std::string dir;
    EXPECT_EQ(zenno::getCoreDirectoryFromIni(dir), c.found) << c.ini;
    EXPECT_EQ(dir, c.location) << c.ini;
  }
}

TEST_F(CoreLocation, BrokenIniIsLogged) {
  const std::string log = joinPath(root_, "core-ini.log");
  orvellib::osutil::deleteFile(log);
  ASSERT_TRUE(orvellib::dlog.open(log));
  write(joinPath(plugin_, "core.ini"), "[install]\n\nlocation /a\n");
  std::string dir;
  EXPECT_FALSE(zenno::getCoreDirectoryFromIni(dir));
  install("/b");
  EXPECT_TRUE(zenno::getCoreDirectoryFromIni(dir));
  // Closed before the file is read back, so that everything logged is in it.
  orvellib::dlog.close();
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string ini = joinPath(plugin_, "core.ini");
  EXPECT_NE(text.find("Ignoring line 3 of " + ini + ": neither a [section] nor a setting."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Ignoring " + ini + ": it names no location in an [install] section."),
            std::string::npos)
      << text;
  // A good file says nothing.
  EXPECT_EQ(text.find("Ignoring", text.find("section.") + 1), std::string::npos) << text;
}

TEST_F(CoreLocation, FallsBackToTheIncludedCore) {
  std::string dir;
  // The second argument admits the included Core. With neither kind present, even true finds
  // nothing.
  EXPECT_FALSE(zenno::getCoreDirectory(dir, true));
  EXPECT_EQ(zenno::findStartupScript(), "");

  std::string included = joinPath(root_, "resources", "Core");
  write(joinPath(included, "version.txt"), " 1.2.3 \n");
  EXPECT_FALSE(zenno::getCoreDirectory(dir, false));
  ASSERT_TRUE(zenno::getCoreDirectory(dir, true));
  EXPECT_EQ(dir, included);

  std::string installed = makeCore("installed", "2.0\n");
  install(installed);
  // Passing false rules the included Core out, so this answer can only come from core.ini.
  ASSERT_TRUE(zenno::getCoreDirectory(dir, false));
  EXPECT_EQ(dir, installed);
}

TEST_F(CoreLocation, FindsTheCompiledStartupScripts) {
  for (const char* suffix : {"", "c", "o"}) {
    std::string script = std::string("Code/orvel/startup.py") + suffix;
    // Each suffix gets a Core directory of its own (corepy, corec, coreo), so a script written for
    // an earlier suffix cannot be the one found.
    std::string dir = makeCore(std::string("core") + (*suffix ? suffix : "py"), "1", script);
    install(dir);
    EXPECT_EQ(zenno::findStartupScript(), joinPath(dir, script));
  }
  install(makeCore("none", "1", ""));
  EXPECT_EQ(zenno::findStartupScript(), "");
}

TEST_F(CoreLocation, ChecksTheCoreVersion) {
  // The shorter version decides how many parts count, so an installed 1 satisfies a required 1.2.
  // An empty requirement accepts any Core, but an empty version.txt fails: the Core's version
  // cannot be read, and no comparison takes place.
  struct Case {
    const char* installed;
    const char* required;
    bool result;
  } cases[] = {
      {"1.2.9", "1.2", true}, {"1", "1.2", true},  {"1.3", "1.2", false},
      {"1.2", "", true},      {"1.2", "x", false}, {"", "1", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    install(makeCore("v" + std::to_string(n++), c.installed));
    EXPECT_EQ(zenno::checkCoreVersion(c.required), c.result) << c.installed << " " << c.required;
  }
  // No Core at all.
  orvellib::osutil::deleteFile(joinPath(plugin_, "core.ini"));
  EXPECT_FALSE(zenno::checkCoreVersion("1"));
}

TEST_F(CoreLocation, ReadsTheVersionFile) {
  install(makeCore("a", "  1.2.3  \n"));
  zenno::Version v;
  ASSERT_TRUE(zenno::getCoreVersion(v));
  EXPECT_EQ(v.toString(), "1.2.3");
  install(makeCore("b", ""));
  EXPECT_FALSE(zenno::getCoreVersion(v));
  // The directory named here does not exist, so a location in core.ini is no proof that a version
  // can be read.
  install(joinPath(root_, "cores", "missing"));
  EXPECT_FALSE(zenno::getCoreVersion(v));
}

TEST(PluginVersion, MatchesByPrefix) {
  EXPECT_TRUE(zenno::checkPluginVersion(""));
  EXPECT_TRUE(zenno::checkPluginVersion("1.0"));
  EXPECT_TRUE(zenno::checkPluginVersion("1.0.185.4"));
  EXPECT_FALSE(zenno::checkPluginVersion("1.0.186"));
  EXPECT_FALSE(zenno::checkPluginVersion("one"));
}

TEST_F(CoreLocation, RecordsFirstRuns) {
  EXPECT_TRUE(zenno::checkForFirstRunOfVersion("1.0.185"));
  ASSERT_TRUE(zenno::recordFirstRunOfVersion("1.0.185"));
  std::ifstream in(joinPath(plugin_, "hasrun.txt"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1.0.185");
  EXPECT_FALSE(zenno::checkForFirstRunOfVersion("1.0.185"));
  // The record is compared by shared parts as well: 1.0 covers 1.0.185, so this is no first run.
  // 1.0.184 differs in the third part, and a record that does not parse counts as none.
  write(joinPath(plugin_, "hasrun.txt"), "1.0");
  EXPECT_FALSE(zenno::checkForFirstRunOfVersion("1.0.185"));
  write(joinPath(plugin_, "hasrun.txt"), "1.0.184");
  EXPECT_TRUE(zenno::checkForFirstRunOfVersion("1.0.185"));
  write(joinPath(plugin_, "hasrun.txt"), "garbage");
  EXPECT_TRUE(zenno::checkForFirstRunOfVersion("1.0.185"));
}

TEST_F(CoreLocation, PrepForNewVersionRecordsTheRun) {
  AppPrepForNewVersionIfNeeded();
  // SetUp deleted the record, so this can only be false if the call above wrote one.
  EXPECT_FALSE(zenno::checkForFirstRunOfVersion("1.0.185"));
}

TEST_F(CoreLocation, IniIsReadUnderAnExclusiveLock) {
  const std::string ini = joinPath(plugin_, "core.ini");
  write(ini, "[install]\nlocation=/locked\n");
  // flock locks belong to the open file description, not to the process, so the reader thread's
  // own open of the file conflicts with this one.
  int holder = open(ini.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  std::atomic<bool> done{false};
  std::string dir;
  std::thread reader([&] {
    zenno::getCoreDirectoryFromIni(dir);
    done = true;
  });
  // Time for the reader to reach the lock. A reader that starts late cannot fail the test, since
  // done is then still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(done) << "read while another holder kept the lock";
  flock(holder, LOCK_UN);
  close(holder);
  reader.join();
  // dir is a plain string written by the reader, so it may be looked at only after the join.
  EXPECT_EQ("/locked", dir);
}

// Without a writable directory there is no plug-in directory and so no
// installed Core: no success without a directory.
TEST(CoreIniWithoutPluginDirectory, ReportsNoCore) {
  // Copied into a string, because the pointer from getenv need not stay valid once the variable is
  // unset. Both ways out of the test put HOME back for the tests that follow.
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  if (!orvellib::orvel_paths::getPluginDirectory().empty()) {
    setenv("HOME", home.c_str(), 1);
    GTEST_SKIP() << "the writable directory was found earlier in this process";
  }
  EXPECT_EQ("", zenno::getCoreIniPath());
  // A starting value that is not empty shows that a failed lookup leaves the caller's string
  // alone.
  std::string dir = "unchanged";
  EXPECT_FALSE(zenno::getCoreDirectoryFromIni(dir));
  EXPECT_EQ("unchanged", dir);
  EXPECT_FALSE(zenno::getCoreDirectory(dir, false));
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
