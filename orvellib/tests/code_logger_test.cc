// The code logger's length limit: outside text of any size gives one line,
// and never an exception.
#include "orvellib/code_logger.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "log_test_support.h"
#include "orvellib/log.h"
#include "testsupport/scratch.h"

namespace {

using logtest::lines;
using logtest::textOf;
using orvellib::CodeLogger;

class CodeLoggerLimitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(log_.open(path_)); }
  void TearDown() override {
    CodeLogger::setMaximumMessageLength(CodeLogger::kDefaultMaximumMessageLength);
  }

  scratch::TempDir dir_;
  const std::string path_ = dir_ / "test.log";
  orvellib::Log log_;
};

TEST_F(CodeLoggerLimitTest, MessagesOverTheLimitAreCutAndMarked) {
  CodeLogger::setMaximumMessageLength(16);
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"short", "short"},
      {std::string(16, 'a'), std::string(16, 'a')},
      {std::string(17, 'b'), std::string(16, 'b') + CodeLogger::kCutMarker},
      {std::string(600, 'c'), std::string(16, 'c') + CodeLogger::kCutMarker},
  };
  CodeLogger logger(log_, "/s/Zenno/x.cc", "fn", 3);
  for (const auto& c : cases) logger("%s", c.text.c_str());
  const auto all = lines(path_);
  ASSERT_EQ(all.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(textOf(all[i]), "x.cc, fn (3): " + cases[i].shown);
}

TEST_F(CodeLoggerLimitTest, AMessageTooLongToFormatWholeIsCutNotThrown) {
  // Past 2 GiB vsnprintf gives up (EOVERFLOW); padding gets there without
  // the memory a real text of that size would take.
  CodeLogger::setMaximumMessageLength(8);
  // Made at run time: the compiler refuses the format it can see.
  const std::string padded = "ab%" + std::to_string(INT_MAX) + "s%s";
  EXPECT_NO_THROW(CodeLogger(log_, "/s/Zenno/x.cc", "fn", 4)(padded.c_str(), "", "z"));
  const auto all = lines(path_);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(textOf(all[0]), std::string("x.cc, fn (4): ab      ") + CodeLogger::kCutMarker);
}

}  // namespace
