// Which navigations leave the client, and handing a URL to the system.
#pragma once

#include <string>

// True when `url` (UTF-8, as the navigation reports it) is to open in the
// user's default browser instead of the client. In this order: a URL holding
// "zennoexternal=true" is external; one starting with the start page is
// internal; one holding the internal-link marker is internal; one starting
// with "http" is external unless it is a map image; anything else is internal.
bool url_is_external(const std::string& url);
// The same rule against the given start page instead of AppGetStartPage().
bool url_is_external_for(const std::string& url, const std::string& startPage);

// `url` without the mark that the window's mail frames put on a link to
// send it outside ("?zennoexternal=true" or "&zennoexternal=true", before any
// fragment): the URL as the mail had it.
std::string withoutExternalMarker(const std::string& url);

// Hands an http, https or mailto `url` (without the external mark) to the user's default application for
// it and returns at once; true when the system accepted it. Any other URL is
// refused and never launched. A failure or refusal is logged.
bool open_in_browser(const std::string& url);
