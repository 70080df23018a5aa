// The page log of `zenno_cef.log`: a file the page names itself, opened and
// closed by every call, kept to the live file and three older generations.
// Renderer thread (as every `zenno_cef` method); nothing is kept between calls.
#pragma once

#include <string>

// Appends `text` and a line feed (after "[<getTimeStamp()>] " when
// `withTimestamp`) to the file at `path` opened with the fopen `mode`. A file
// that the line would be written at the end of (an appending mode) and that has
// reached 10,000,000 bytes is first rolled over to path.1 .. path.3 (the
// oldest dropped). Whether the line was written; the reasons of a
// failure go to the process log.
bool writePageLog(const std::string& text, const std::string& path, const std::string& mode,
                  bool withTimestamp);

// Local time now: "YYYY-MM-DD hh:mm:ss.mmm +HMM" (zone sign, hours unpadded,
// two-digit minutes: "+100", "-500", "+530").
std::string getTimeStamp();
