// Which pages are the client's own. They alone get the native objects (the
// keyring, the Core, the desktop), and a window's main frame, once it shows
// the client, goes to no other page. Shared by the render process, which hands
// out the objects, and the browser process, which keeps its windows on them.
//
// The client's own pages:
//   - the start page itself, without its query or fragment;
//   - when the start page is http(s), every page of its origin;
//   - the client's folder and the report page's folder under zenno:
//     (zenno:///file/client/..., zenno:///file/demo/...).
// No other zenno: URL, no other file: page, no about:, data: or blob: page.
// The link rule keeps more pages inside the client than these; they run
// without the native objects.
#pragma once

#include <string>

// True when `url` is one of the client's own pages for this start page.
bool isClientPage(const std::string& url, const std::string& startPage);
