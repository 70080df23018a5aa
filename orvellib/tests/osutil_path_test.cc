/*
 * Checks the osutil environment and path helpers against expected results for POSIX paths, mostly
 * through tables. The path cases create nothing on disk. Table loops print the input path on
 * failure, which identifies the broken row.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "orvellib/osutil.h"
#include "testsupport/scratch.h"

namespace {

namespace osutil = orvellib::osutil;

TEST(OsutilEnvTest, GetAndPut) {
  scratch::ScopedEnv unset("ZENNO_TEST_VARIABLE", std::nullopt);
  try {
    osutil::getEnv("ZENNO_TEST_VARIABLE");
    // Without this, a getEnv that returned normally would pass, since only the catch block checks
    // anything.
    FAIL() << "no exception";
  } catch (const osutil::no_such_item_exception& e) {
    EXPECT_STREQ(e.what(), "No such item: ZENNO_TEST_VARIABLE");
  }
  EXPECT_EQ(osutil::getEnv("ZENNO_TEST_VARIABLE", "fallback"), "fallback");
  EXPECT_TRUE(osutil::putEnv("ZENNO_TEST_VARIABLE", "one"));
  EXPECT_TRUE(osutil::putEnv("ZENNO_TEST_VARIABLE", "two"));
  EXPECT_EQ(osutil::getEnv("ZENNO_TEST_VARIABLE"), "two");
  EXPECT_EQ(osutil::getEnv("ZENNO_TEST_VARIABLE", "fallback"), "two");
  // An empty value still counts as set, so getEnv returns it instead of throwing.
  EXPECT_TRUE(osutil::putEnv("ZENNO_TEST_VARIABLE", ""));
  EXPECT_EQ(osutil::getEnv("ZENNO_TEST_VARIABLE"), "");
  EXPECT_FALSE(osutil::putEnv("BAD=NAME", "x"));

  // Assigned right before the check because the calls above may change errno. ENOENT is 2 on
  // Linux.
  errno = ENOENT;
  EXPECT_EQ(osutil::getLastError(), "errno 2");
}

TEST(OsutilPathTest, JoinPath) {
  EXPECT_EQ(osutil::joinPath("", "a"), "/a");
  EXPECT_EQ(osutil::joinPath("a/", "b"), "a/b");
  // A slash is added whenever the left part does not end in one, even if the right part starts
  // with one.
  EXPECT_EQ(osutil::joinPath("a", "/b"), "a//b");
  EXPECT_EQ(osutil::joinPath("/r", "a", "b"), "/r/a/b");
  EXPECT_EQ(osutil::joinPath("/r/", "a/", "b", "c"), "/r/a/b/c");
}

TEST(OsutilPathTest, SplitPath) {
  // The split is at the last slash. Slashes ending the head are dropped unless it holds nothing
  // else: "a//b" gives "a", but "//a" keeps "/".
  const struct {
    std::string path, head, tail;
  } cases[] = {
      {"/a/b", "/a", "b"}, {"a//b", "a", "b"}, {"/a", "", "a"},
      {"//a", "/", "a"},   {"a/", "a", ""},    {"a", "", "a"},
      {"", "", ""},        {"/", "", ""},      {"///a//b", "///a", "b"},
  };
  for (const auto& c : cases) {
    // Filled beforehand so that rows expecting "" fail if splitPath leaves an output untouched.
    std::string head = "stale", tail = "stale";
    osutil::splitPath(c.path, head, tail);
    EXPECT_EQ(head, c.head) << c.path;
    EXPECT_EQ(tail, c.tail) << c.path;
    EXPECT_EQ(osutil::dirname(c.path), c.head) << c.path;
    EXPECT_EQ(osutil::basename(c.path), c.tail) << c.path;
  }
  std::string drive = "x", rest;
  osutil::splitDrive("/a/b", drive, rest);
  EXPECT_EQ(drive, "");
  EXPECT_EQ(rest, "/a/b");
}

TEST(OsutilPathTest, NormPath) {
  // In "a/../../b" the first ".." removes "a"; the second has no name left to remove and stays,
  // giving "../b".
  const struct {
    std::string path, normal;
  } cases[] = {
      {"/a/./b/../c/", "/a/c"},
      {"a/b/../..", "."},
      {"../a/./b", "../a/./b"},
      {"/", "/"},
      {"/../b", "b"},
      {"a/b/../c", "a/c"},
      {"", "."},
      {"a//b///", "a/b"},
      {"./a", "a"},
      {"a/../../b", "../b"},
      {"///", "/"},
      {"a/./.", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(osutil::normPath(c.path), c.normal) << c.path;
  EXPECT_EQ(osutil::normPathCase("/A/b"), "/A/b");
}

TEST(OsutilPathTest, PathIsUnder) {
  // Whole components are compared after ".." is resolved: "/p/Plugin/x/../../y" becomes "/p/y" and
  // falls outside, while "/p/Pluginx" merely shares leading text.
  const struct {
    std::string path, root;
    bool under;
  } cases[] = {
      {"/p/Plugin", "/p/Plugin", true},
      {"/p/Plugin/a/b", "/p/Plugin", true},
      {"/p/Plugin/x/../y", "/p/Plugin/", true},
      {"/p/Plugin/x/../../y", "/p/Plugin", false},
      {"/p/Pluginx", "/p/Plugin", false},
      {"Plugin/a", "/p/Plugin", false},
      {"a/b", "a", true},
  };
  for (const auto& c : cases) EXPECT_EQ(osutil::pathIsUnder(c.path, c.root), c.under) << c.path;
  EXPECT_TRUE(osutil::pathIsAbsolute("/a"));
  EXPECT_FALSE(osutil::pathIsAbsolute("a/b"));
  EXPECT_FALSE(osutil::pathIsAbsolute(""));
}

}  // namespace
