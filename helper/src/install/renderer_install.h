// The render side of a Core install: the page's request goes to the browser
// process, and its one answer goes back to the page's callback. At most one
// install is pending at a time. Renderer thread only.
#pragma once

#include <string>

#include "runtime/cef_v8.h"

// Keeps `callback` and the current context and sends
// "Zenno.InstallCore.Request" with `baseURL` and `version` to the browser of
// that context. False, with no other effect, while an install is pending;
// false, keeping nothing, when the request could not be sent.
bool rendererInstallCore(const std::string& baseURL, const std::string& version,
                         CefRefPtr<CefV8Value> callback);

// Answers the pending install: calls its callback once with `success` in its
// context and forgets it. Without a pending install it only logs.
void callInstallCompletionCallback(bool success);

// Whether an install request waits for its answer.
bool installPending();
