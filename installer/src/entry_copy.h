// Copying one zip entry out of the package.
#pragma once

#include <string>

#include "orvellib/log.h"
#include "runtime/cef_zip_reader.h"

namespace installer {

// Copies the open entry of `reader` to a new file at `path`, in chunks of 4096
// bytes; false (logged as the engine function `function`) on any error,
// including one the reader reports only when the entry is closed (a CRC that
// does not match). The entry is closed either way.
bool copyEntry(orvellib::Log& log, const char* function, CefRefPtr<CefZipReader> reader,
               const std::string& path, const std::string& packagePath);

}  // namespace installer
