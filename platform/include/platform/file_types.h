// What kind of file a path names, as the desktop decides how to open it.
#pragma once

#include <string>

namespace platform {

struct FileKind {
  bool found = false;       // the path names something that can be examined
  bool mayRun = false;      // opening it may run it rather than show it
  std::string contentType;  // GIO's content type, from the name and the first bytes
  std::string description;  // its description for people ("shell script")
};

// The kind of `path` (links followed). Opening may run the file when any
// execute bit is set, when its type is a desktop entry, or when GIO counts
// its type as executable; of the text types, which GIO counts as executable
// all alike, only scripts (an executable type, or a first line "#!").
FileKind examineFile(const std::string& path);

}  // namespace platform
