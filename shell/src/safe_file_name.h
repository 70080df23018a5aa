// The file name a save dialog suggests, made safe: the page's name comes from
// a mail's sender.
#ifndef ZENNO_SHELL_SRC_SAFE_FILE_NAME_H_
#define ZENNO_SHELL_SRC_SAFE_FILE_NAME_H_

#include <string>

namespace zenno_shell {

// The fallback for a name with nothing left of it.
inline constexpr char kFallbackFileName[] = "attachment";

// `name` reduced to a plain file name in the dialog's folder: its last path
// component ("/" and "\" both separate), valid UTF-8 (bad bytes become
// U+FFFD), without control characters, bidirectional controls and marks,
// leading dots and spaces, or trailing spaces; at most 255 bytes, cut at a
// character boundary with the extension kept. kFallbackFileName when nothing
// is left.
std::string SafeFileName(const std::string& name);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_SAFE_FILE_NAME_H_
