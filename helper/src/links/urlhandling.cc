#include "links/urlhandling.h"

bool url_is_external(const std::string&) { return false; }

bool open_in_browser(const std::string&) { return false; }
