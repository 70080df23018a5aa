// Handing a URI to the application the user chose for it.
#pragma once

#include <string>

namespace platform {

// The scheme of `uri`, in lower case, when `uri` is valid UTF-8 and a valid
// absolute URI (RFC 3986, no relaxed parsing); "" otherwise.
std::string uriScheme(const std::string& uri);

// Opens `uri` with the user's default application for its scheme and returns
// without waiting for that application. True when it was launched; otherwise
// false with `*error` set to the GIO error code, or -1 when `uri` is not a
// valid absolute URI (nothing is launched then). A mailto URI is handed on
// without its fragment and its "attach" and "attachment" fields, whatever
// their case.
bool openWithDefaultApplication(const std::string& uri, int* error);

// openWithDefaultApplication for the file at the absolute `path`.
bool openFileWithDefaultApplication(const std::string& path, int* error);

}  // namespace platform
