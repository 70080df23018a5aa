// Which navigations leave the client, and handing a URL to the system.
#pragma once

#include <string>

// True when `url` is to open in the user's default browser instead of the
// client. Until the link rule is part of the helper every URL stays inside.
bool url_is_external(const std::string& url);
// Hands `url` to the system's default browser; true when it was accepted.
bool open_in_browser(const std::string& url);
