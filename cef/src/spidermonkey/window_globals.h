// The globals every document context gets: window, console and the timers.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_WINDOW_GLOBALS_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_WINDOW_GLOBALS_H_

#include <jsapi.h>

namespace cefimpl {

// Defines `window` (the global itself), `console` (log, info, debug, warn,
// error) and setTimeout/clearTimeout/setInterval/clearInterval on `global`,
// whose realm the caller has entered and whose V8 context is set.
bool InstallWindowGlobals(JSContext* cx, JS::HandleObject global);

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_WINDOW_GLOBALS_H_
