// The debug switch and start page, read from "zenno.url" in the home
// directory.
#pragma once

#include <string>

struct DebugSettings {
  bool isDebug = false;
  std::string startPage;
};

// Reads "$HOME/zenno.url": when it opens, debug is on and its first line that
// is not blank after stripping whitespace (lines read in pieces of at most
// 1023 bytes) replaces `defaultStartPage`. Without HOME the failure is logged.
DebugSettings initDebug(const std::string& defaultStartPage);
