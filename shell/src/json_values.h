// The JSON the shell reads and writes: arrays of scalars for message
// arguments on the command line, and one object a line in the trace file.
#ifndef ZENNO_SHELL_SRC_JSON_VALUES_H_
#define ZENNO_SHELL_SRC_JSON_VALUES_H_

#include <string>

#include "runtime/cef_values.h"

namespace zenno_shell {

// Parses a JSON array whose items are null, true, false, numbers or strings
// into `list` (integers in the 32-bit range become ints, other numbers
// doubles). Returns false, with `error` set, for anything else.
bool ParseJsonArgs(const std::string& text, CefRefPtr<CefListValue> list, std::string* error);

// A JSON string literal (with quotes) for UTF-8 text.
std::string JsonString(const std::string& text);

// The list as a JSON array.
std::string JsonArray(CefRefPtr<CefListValue> list);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_JSON_VALUES_H_
