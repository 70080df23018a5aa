// The folders of the plug-in directory that "zenno:" serves, for the handler
// and for whoever decides which pages are the client's own: everything else
// there (the mail store, logs, settings, attachments, Cores) is never served.
#pragma once

#include <string>

namespace zenno_scheme {

// The mail window's own files: zenno:///file/client/...
extern const char kClientFolder[];
// The report page: zenno:///file/demo/...
extern const char kReportFolder[];
// Resources the Core writes for the pages to load: zenno:///file/served/...
extern const char kCoreServedFolder[];
// Inside the client's and the report page's folders: their settings, not served.
extern const char kSettingsFolder[];

// True when `decodedPath` (a decoded "zenno:" path such as "/client/app.js")
// names a file inside the client's or the report page's folder, outside its
// settings. Empty and "." pieces do not count; a ".." piece or a zero byte
// makes it false.
bool isClientPagePath(const std::string& decodedPath);

// True for a "zenno:" URL of the served form (component "file") whose decoded
// path passes isClientPagePath: a page of the client's or the report page's.
bool isClientPageUrl(const std::string& url);

// True when `decodedPath` is a client page path or names a file inside the
// Core's served folder: what the scheme may serve, before links are resolved.
bool isServedPath(const std::string& decodedPath);

}  // namespace zenno_scheme
