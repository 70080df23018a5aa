// Outside text (URLs, names, mail text, paths from pages or packages) as it
// may stand inside one log line.
#pragma once

#include <string>

namespace orvellib {

// `text` with everything that could end the line, or make a reader or a
// terminal show it as something else, escaped: line feed, carriage return and
// tab as \n, \r and \t, the other control characters and DEL as \xHH, the
// C1 controls and the Unicode line and paragraph separators (in UTF-8) as
// \u0085, \u2028 and so on, and the backslash itself as \\, so that the
// escaped form reads back unambiguously. Every other byte is kept.
std::string escapeForLog(const std::string& text);

}  // namespace orvellib
