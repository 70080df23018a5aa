// Numbered generations of a file: "<path>" is the live one, "<path>.1" the
// newest older one, "<path>.<oldest>" the oldest kept. Both the process log's
// rotation and the page log's rollover shift them the same way.
#pragma once

#include <functional>
#include <string>

namespace orvellib {

// The name of generation `n` of `path`: `path` itself for 0, else "<path>.<n>".
std::string generationPath(const std::string& path, int n);

// One step of a shift, for callers that report them (the process log cannot,
// it is the one being shifted).
struct GenerationStep {
  enum Kind { kMissing, kDeleted, kDeleteFailed, kRenamed, kRenameFailed };
  Kind kind;
  std::string from;  // the generation looked at
  std::string to;    // the name it was renamed to (kRenamed, kRenameFailed)
};

// Drops generation `oldest`, then renames each younger one to the next number,
// oldest first, ending with `path` itself, so that `path` names no file
// afterwards (unless a step failed). With `oldest` 0 or less the live file is
// deleted. `report`, when given, hears every step in order. Returns whether
// any file was deleted or renamed.
bool shiftGenerations(const std::string& path, int oldest,
                      const std::function<void(const GenerationStep&)>& report = nullptr);

}  // namespace orvellib
