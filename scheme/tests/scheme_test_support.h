// The resource-loading thread (TID_IO) for tests of the scheme's handler: the
// runtime's browser-process start-up runs on a thread of its own, so that the
// test's main thread stays free to drive the handler through it.
#pragma once

#include <functional>
#include <string>

#include "runtime/cef_request.h"

namespace scheme_test {

// Runs `work` on TID_IO and waits for it. Starts the runtime's threads on
// first use; they stay until the process exits.
void onIo(const std::function<void()>& work);

// A request for `url`, as the runtime hands it to a handler.
CefRefPtr<CefRequest> requestFor(const std::string& url);

}  // namespace scheme_test
