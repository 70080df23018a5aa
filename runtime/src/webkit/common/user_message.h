// Process messages as the parameters of WebKit user messages: the argument
// list becomes a GVariant tuple of the same types (s, i, b, d; null is an
// empty maybe; a string holding NUL goes as bytes, ay), and back. Both
// processes use it; it needs GLib only.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_COMMON_USER_MESSAGE_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_COMMON_USER_MESSAGE_H_

#include <glib.h>

#include "runtime/cef_process_message.h"

namespace runtime::webkit {

// Names of the engine's own messages between the two processes; they begin
// with a character no process message name starts with.
extern const char kConsoleMessage[];           // web -> UI: (b error, s text, s source, i line)
extern const char kLoadURLMessage[];           // web -> UI: (s url), "" reloads
extern const char kBeforeNavigationMessage[];  // UI -> web: (s url, s method, i type, b redirect);
                                               // reply (b cancel)

bool IsEngineMessage(const char* name);

// A floating tuple of the message's arguments.
GVariant* ArgumentsToVariant(CefRefPtr<CefListValue> arguments);
// A process message called `name` from a tuple (null parameters: no
// arguments). Null when the parameters are not a tuple of those types.
CefRefPtr<CefProcessMessage> MessageFromVariant(const char* name, GVariant* parameters);

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_COMMON_USER_MESSAGE_H_
