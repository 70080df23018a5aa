// Shifting numbered generations: which files end where, with gaps, without
// generations to keep, and what the caller hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvellib/generations.h"
#include "orvellib/osutil.h"
#include "testsupport/scratch.h"

namespace {

using orvellib::GenerationStep;
using scratch::TempDir;

// The content of generations 0..count-1 of `path`, "-" for a missing one.
std::string contents(const std::string& path, int count) {
  std::string out;
  for (int n = 0; n < count; ++n) {
    const std::string name = orvellib::generationPath(path, n);
    out += orvellib::osutil::pathExists(name) ? scratch::readFile(name) : "-";
  }
  return out;
}

void make(const std::string& path, const std::string& layout) {
  for (size_t n = 0; n < layout.size(); ++n)
    if (layout[n] != '-')
      scratch::writeFile(orvellib::generationPath(path, n), layout.substr(n, 1));
}

TEST(GenerationsTest, NamesAreThePathAndNumberedSiblings) {
  EXPECT_EQ("/d/a.log", orvellib::generationPath("/d/a.log", 0));
  EXPECT_EQ("/d/a.log.3", orvellib::generationPath("/d/a.log", 3));
}

TEST(GenerationsTest, ShiftsEveryGenerationAndDropsTheOldest) {
  struct Case {
    const char* before;  // generations 0..4, one letter per file, "-" none
    int oldest;
    const char* after;
    bool changed;
  };
  const Case cases[] = {
      {"abcd-", 3, "-abc-", true},  // d (the oldest) dropped
      {"abc--", 3, "-abc-", true},
      {"a----", 3, "-a---", true},
      {"a-cd-", 3, "-a-c-", true},   // the gap moves up, d still goes
      {"----d", 3, "----d", false},  // beyond the oldest: not ours
      {"-----", 3, "-----", false},
      {"ab---", 0, "-b---", true},  // nothing kept: the live file goes
      {"ab---", -2, "-b---", true},
      {"abcde", 1, "-acde", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "page.log";
    make(path, c.before);
    EXPECT_EQ(c.changed, orvellib::shiftGenerations(path, c.oldest)) << c.before << " " << c.oldest;
    EXPECT_EQ(c.after, contents(path, 5)) << c.before << " " << c.oldest;
  }
}

TEST(GenerationsTest, ReportsEveryStepOldestFirst) {
  TempDir dir;
  const std::string path = dir / "page.log";
  make(path, "a-c");
  std::vector<std::string> steps;
  orvellib::shiftGenerations(path, 2, [&](const GenerationStep& step) {
    static const char* const kNames[] = {"missing", "deleted", "delete failed", "renamed",
                                         "rename failed"};
    steps.push_back(std::string(kNames[step.kind]) + " " + step.from.substr(dir.path().size()) +
                    (step.to.empty() ? "" : " " + step.to.substr(dir.path().size())));
  });
  EXPECT_EQ((std::vector<std::string>{"deleted /page.log.2", "missing /page.log.1",
                                      "renamed /page.log /page.log.1"}),
            steps);
}

TEST(GenerationsTest, AFailedRenameIsReportedAndTheRestGoesOn) {
  TempDir dir;
  const std::string path = dir / "page.log";
  make(path, "ab");
  // A directory in the way of path.1 -> path.2 makes that rename fail.
  ASSERT_TRUE(orvellib::osutil::makeDirs(dir / "page.log.2" + "/inside"));
  std::vector<GenerationStep::Kind> kinds;
  EXPECT_TRUE(orvellib::shiftGenerations(
      path, 2, [&](const GenerationStep& step) { kinds.push_back(step.kind); }));
  EXPECT_EQ(
      (std::vector<GenerationStep::Kind>{GenerationStep::kDeleteFailed,
                                         GenerationStep::kRenameFailed, GenerationStep::kRenamed}),
      kinds);
}

}  // namespace
