// The UI process's GTK side: the application object the windows belong to.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_BROWSER_RUNTIME_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_BROWSER_RUNTIME_H_

#include <gtk/gtk.h>

namespace runtime::webkit {

// The registered GtkApplication of CefInitialize, or null before it.
GtkApplication* Application();

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_BROWSER_RUNTIME_H_
