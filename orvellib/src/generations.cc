/*
 * Shifts numbered copies of a file up by one, dropping the oldest, and reports each step to an
 * optional callback.
 */
#include "orvellib/generations.h"

#include "orvellib/osutil.h"

namespace orvellib {

std::string generationPath(const std::string& path, int n) {
  return n <= 0 ? path : path + "." + std::to_string(n);
}

bool shiftGenerations(const std::string& path, int oldest,
                      const std::function<void(const GenerationStep&)>& report) {
  if (oldest < 0) oldest = 0;
  bool changed = false;
  auto tell = [&report](GenerationStep::Kind kind, const std::string& from, const std::string& to) {
    if (report) report(GenerationStep{kind, from, to});
  };
  // Runs from the oldest down, so each name is vacated before the next file moves into it. With
  // oldest 2, "a.2" is deleted, "a.1" becomes "a.2" and "a" becomes "a.1"; with 0, "a" itself is
  // deleted.
  for (int n = oldest; n >= 0; --n) {
    const std::string name = generationPath(path, n);
    if (!osutil::pathExists(name)) {
      tell(GenerationStep::kMissing, name, std::string());
    } else if (n == oldest) {
      const bool deleted = osutil::deleteFile(name);
      changed = changed || deleted;
      tell(deleted ? GenerationStep::kDeleted : GenerationStep::kDeleteFailed, name, std::string());
    } else {
      const std::string next = generationPath(path, n + 1);
      const bool renamed = osutil::rename(name, next);
      changed = changed || renamed;
      tell(renamed ? GenerationStep::kRenamed : GenerationStep::kRenameFailed, name, next);
    }
  }
  return changed;
}

}  // namespace orvellib
