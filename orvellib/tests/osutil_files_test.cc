/*
 * Checks the file helpers on real scratch trees, above all how they treat symbolic links:
 * existence checks follow them, deleteTree removes the link itself, and findFilesIf follows them
 * unless told to skip. Functions that fill a vector are handed a stale entry first, to show that
 * they replace the old content. Listings are sorted before comparison because a directory has no
 * promised order. Permission failures are tested in a child that gives up root.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "orvellib/osutil.h"
#include "testsupport/scratch.h"

namespace {

namespace osutil = orvellib::osutil;
using scratch::TempDir;

// Takes a copy, so the caller's vector keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool isLocalData(const std::string& path) { return osutil::basename(path) == "local.dat"; }

TEST(OsutilFilesTest, ExistenceAndDirectories) {
  TempDir dir;
  ASSERT_TRUE(scratch::writeFile(dir / "file", "x"));
  // A relative target is resolved from the directory of the link, so "file" means the one next to
  // it. The dangling link below counts as missing because its target is what gets checked.
  ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), (dir / "dirlink").c_str()), 0);
  EXPECT_TRUE(osutil::pathExists(dir / "file"));
  EXPECT_TRUE(osutil::pathExists(dir / "link"));
  EXPECT_FALSE(osutil::pathExists(dir / "dangling"));
  EXPECT_FALSE(osutil::pathExists(dir / "none"));
  EXPECT_TRUE(osutil::pathIsDir(dir.path()));
  EXPECT_TRUE(osutil::pathIsDir(dir / "dirlink"));
  EXPECT_FALSE(osutil::pathIsDir(dir / "file"));
  EXPECT_FALSE(osutil::pathIsDir(dir / "none"));
}

TEST(OsutilFilesTest, MakeDirsCreatesMissingParentsOwnerOnly) {
  TempDir dir;
  // With an empty umask the modes checked below come from makeDirs itself, for the parents as well
  // as the last directory.
  const mode_t old = umask(0);
  EXPECT_TRUE(osutil::makeDirs(dir / "a/b"));
  // The trailing slash must not lead to an empty last component.
  EXPECT_TRUE(osutil::makeDirs(dir / "c/d/"));
  umask(old);
  EXPECT_EQ(scratch::mode(dir / "a"), 0700);
  EXPECT_EQ(scratch::mode(dir / "a/b"), 0700);
  EXPECT_EQ(scratch::mode(dir / "c/d"), 0700);
  EXPECT_TRUE(osutil::makeDirs(dir / "a/b"));

  // An existing file counts as made; a file in the way of a parent does not.
  ASSERT_TRUE(scratch::writeFile(dir / "f", ""));
  EXPECT_TRUE(osutil::makeDirs(dir / "f"));
  EXPECT_FALSE(osutil::makeDirs(dir / "f/sub"));
  // A bare relative name has no parent to create. It lands in the current directory, so the
  // process id keeps parallel runs apart and the next line removes it.
  EXPECT_TRUE(osutil::makeDirs("rel-" + std::to_string(getpid())));
  EXPECT_TRUE(osutil::deleteDir("rel-" + std::to_string(getpid())));
}

TEST(OsutilFilesTest, DeleteRenameAndList) {
  TempDir dir;
  ASSERT_TRUE(scratch::writeFile(dir / "a", "first"));
  ASSERT_TRUE(scratch::writeFile(dir / "b", "second"));
  ASSERT_TRUE(osutil::makeDirs(dir / "sub"));
  std::vector<std::string> names = {"stale"};
  ASSERT_TRUE(osutil::listDir(dir.path(), names));
  // The exact comparison also shows that "." and ".." are left out.
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"a", "b", "sub"}));
  // The vector is emptied on failure too, so a caller cannot take old names for a result.
  EXPECT_FALSE(osutil::listDir(dir / "none", names));
  EXPECT_TRUE(names.empty());

  EXPECT_TRUE(osutil::rename(dir / "a", dir / "b"));  // replaces b
  EXPECT_EQ(scratch::readFile(dir / "b"), "first");
  // The source went away with the rename above.
  EXPECT_FALSE(osutil::rename(dir / "a", dir / "c"));
  EXPECT_FALSE(osutil::deleteFile(dir / "sub"));
  EXPECT_TRUE(osutil::deleteFile(dir / "b"));
  EXPECT_FALSE(osutil::deleteFile(dir / "b"));
  ASSERT_TRUE(scratch::writeFile(dir / "sub/x", ""));
  EXPECT_FALSE(osutil::deleteDir(dir / "sub"));
  // Callers can tell a non-empty directory from other failures by errno, so deleteDir must leave
  // it intact; it has to be read before another call changes it.
  EXPECT_EQ(errno, ENOTEMPTY);
}

TEST(OsutilFilesTest, DeleteTreeRemovesLinksNotTheirTargets) {
  TempDir outside, dir;
  ASSERT_TRUE(scratch::writeFile(outside / "precious", "keep"));
  const std::string tree = dir / "tree";
  ASSERT_TRUE(osutil::makeDirs(tree + "/a/b"));
  ASSERT_TRUE(scratch::writeFile(tree + "/a/b/file", ""));
  ASSERT_TRUE(scratch::writeFile(tree + "/top", ""));
  ASSERT_EQ(symlink(outside.path().c_str(), (tree + "/a/to-outside").c_str()), 0);
  ASSERT_EQ(symlink((outside / "precious").c_str(), (tree + "/file-link").c_str()), 0);

  EXPECT_TRUE(osutil::deleteTree(tree));
  EXPECT_FALSE(osutil::pathExists(tree));
  EXPECT_EQ(scratch::readFile(outside / "precious"), "keep");

  // A link given as the tree itself is removed, not followed, even when
  // written with a trailing slash.
  for (const char* name : {"link", "link/", "link//"}) {
    // Each round removes the link, so it is made again; symlink would fail if the previous round
    // had left it.
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(osutil::deleteTree(dir / name)) << name;
    // The target still exists, so a false answer means that the link itself is gone.
    EXPECT_FALSE(osutil::pathExists(dir / "link")) << name;
    EXPECT_EQ(scratch::readFile(outside / "precious"), "keep") << name;
  }

  ASSERT_TRUE(scratch::writeFile(dir / "plain", ""));
  EXPECT_TRUE(osutil::deleteTree(dir / "plain"));
  EXPECT_FALSE(osutil::deleteTree(dir / "none"));
}

TEST(OsutilFilesTest, FindFilesIf) {
  TempDir dir;
  ASSERT_TRUE(osutil::makeDirs(dir / "a"));
  ASSERT_TRUE(osutil::makeDirs(dir / "b/c"));
  ASSERT_TRUE(scratch::writeFile(dir / "a/local.dat", ""));
  ASSERT_TRUE(scratch::writeFile(dir / "b/c/local.dat", ""));
  ASSERT_TRUE(scratch::writeFile(dir / "b/other.dat", ""));

  std::vector<std::string> seen;
  std::vector<std::string> found = {"stale"};
  // The last argument selects paths relative to the root for the results: the file in a is
  // returned as "a/local.dat".
  ASSERT_TRUE(osutil::findFilesIf(
      dir.path(),
      [&](const std::string& p) {
        seen.push_back(p);
        return isLocalData(p);
      },
      found, true));
  EXPECT_EQ(sorted(found), (std::vector<std::string>{"a/local.dat", "b/c/local.dat"}));
  // The predicate sees full paths either way.
  EXPECT_EQ(sorted(seen), (std::vector<std::string>{dir / "a/local.dat", dir / "b/c/local.dat",
                                                    dir / "b/other.dat"}));

  ASSERT_TRUE(osutil::findFilesIf(dir.path(), isLocalData, found, false));
  EXPECT_EQ(sorted(found), (std::vector<std::string>{dir / "a/local.dat", dir / "b/c/local.dat"}));

  // A root that is a file is tested itself.
  ASSERT_TRUE(osutil::findFilesIf(dir / "a/local.dat", isLocalData, found, false));
  EXPECT_EQ(found, (std::vector<std::string>{dir / "a/local.dat"}));
  // A missing root is a success with no results, unlike a directory that exists but cannot be
  // listed.
  EXPECT_TRUE(osutil::findFilesIf(dir / "none", isLocalData, found, false));
  EXPECT_TRUE(found.empty());
}

TEST(OsutilFilesTest, FindFilesIfFollowsLinksButEntersADirectoryOnce) {
  TempDir dir, linked;
  ASSERT_TRUE(scratch::writeFile(linked / "local.dat", ""));
  ASSERT_TRUE(osutil::makeDirs(dir / "a"));
  ASSERT_EQ(symlink(linked.path().c_str(), (dir / "a/elsewhere").c_str()), 0);
  // A cycle back to the root.
  ASSERT_EQ(symlink("..", (dir / "a/up").c_str()), 0);

  std::vector<std::string> found;
  // The predicate accepts everything, so the result lists each file the walk came across.
  ASSERT_TRUE(osutil::findFilesIf(
      dir.path(), [](const std::string&) { return true; }, found, true));
  // Following "up" again would add the same file under a longer path such as
  // a/up/a/elsewhere/local.dat.
  EXPECT_EQ(found, (std::vector<std::string>{"a/elsewhere/local.dat"}));
}

TEST(OsutilFilesTest, FindFilesIfCanLeaveLinksOut) {
  TempDir dir, linked;
  ASSERT_TRUE(scratch::writeFile(linked / "local.dat", ""));
  ASSERT_TRUE(osutil::makeDirs(dir / "a"));
  ASSERT_TRUE(scratch::writeFile(dir / "a/local.dat", ""));
  // Three kinds of link are set up: to a directory, to a file and to nothing. None may appear in
  // the result, although the predicate accepts any path.
  ASSERT_EQ(symlink(linked.path().c_str(), (dir / "a/elsewhere").c_str()), 0);
  ASSERT_EQ(symlink((linked / "local.dat").c_str(), (dir / "a/b.dat").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);

  std::vector<std::string> found;
  ASSERT_TRUE(osutil::findFilesIf(
      dir.path(), [](const std::string&) { return true; }, found, true, osutil::Links::Skip));
  EXPECT_EQ(found, (std::vector<std::string>{"a/local.dat"}));
  // The root itself may be a link.
  ASSERT_TRUE(
      osutil::findFilesIf(dir / "a/elsewhere", isLocalData, found, true, osutil::Links::Skip));
  EXPECT_EQ(found, (std::vector<std::string>{"local.dat"}));
}

TEST(OsutilFilesTest, FindFilesIfFailsOnAnUnlistableDirectory) {
  TempDir dir;
  // The root has to be open to the other user, so that the locked directory is the one thing that
  // can fail.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_TRUE(osutil::makeDirs(dir / "locked/inner"));
  // With no permission bits at all, the owner cannot list it either, so the test also works when
  // it is not started as root.
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
  // Root reads any directory, so the search runs as an ordinary user.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        std::vector<std::string> found;
        _exit(osutil::findFilesIf(dir.path(), isLocalData, found, false) ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  // Access is given back so that the scratch directory can be emptied and removed.
  chmod((dir / "locked").c_str(), 0700);
}

}  // namespace
