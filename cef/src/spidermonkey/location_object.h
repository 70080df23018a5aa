// The `location` global of a page: `href` (reading gives the document's URL,
// writing navigates), `assign`, `replace`, `reload` and `toString`.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_LOCATION_OBJECT_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_LOCATION_OBJECT_H_

#include "cef_types.h"
#include "cef_v8.h"

namespace cef_browser {

class PageLoader;

// Puts `location` on the context's global object (and on `window`, which is
// the global object). Runs before the application sees the context.
void InstallLocation(PageLoader* loader, int browser_id, int64 frame_id,
                     CefRefPtr<CefV8Context> context);

}  // namespace cef_browser

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_LOCATION_OBJECT_H_
