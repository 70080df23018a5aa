// Helpers for tests that read what a Log wrote.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "orvellib/thread.h"
#include "testsupport/scratch.h"

namespace logtest {

inline std::vector<std::string> lines(const std::string& path) {
  std::vector<std::string> result;
  std::istringstream in(scratch::readFile(path));
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The text after the "[time zone >thread] " prefix of a log line.
inline std::string textOf(const std::string& line) {
  size_t end = line.find("] ");
  return end == std::string::npos ? std::string() : line.substr(end + 2);
}

// A text whose whole line, written by this thread with a zone of the form
// "+000", is `lineLength` bytes long, newline included.
inline std::string textForLineOf(size_t lineLength, char fill) {
  const size_t fixed = 31 + orvellib::Thread_posix::getCurrentThreadName().size() + 3;
  return std::string(lineLength - fixed, fill);
}

}  // namespace logtest
