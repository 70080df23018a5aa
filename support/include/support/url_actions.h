// The URLs of the "zennosupport" scheme that start an action of the tool.
#pragma once

#include <string>

namespace support {

enum class SupportAction { None, DeleteData, ZipLogs };

extern const char kDeleteDataURL[];  // "zennosupport://actions/delete_zenno_data"
extern const char kZipLogsURL[];     // "zennosupport://actions/zip_logs"

// The action named by the whole URL, compared ignoring ASCII case; None for any
// other URL (a trailing slash or a query makes another URL).
SupportAction supportActionForURL(const std::string& url);

}  // namespace support
