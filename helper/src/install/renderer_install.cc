#include "install/renderer_install.h"

#include "jsbridge/js_callback.h"
#include "messaging/senders.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"

namespace {

// The requesting page's context and callback, set and cleared together.
CefRefPtr<CefV8Context> s_installContext;
CefRefPtr<CefV8Value> s_installCompletionCallback;

void clearPending() {
  s_installContext = nullptr;
  s_installCompletionCallback = nullptr;
}

}  // namespace

bool installPending() { return s_installContext.get() || s_installCompletionCallback.get(); }

bool rendererInstallCore(const std::string& baseURL, const std::string& version,
                         CefRefPtr<CefV8Value> callback) {
  if (installPending()) {
    ORVELLIB_LOG(orvellib::dlog)
    ("Install requested, but one is already in progress - returning failure.");
    return false;
  }
  s_installContext = CefV8Context::GetCurrentContext();
  s_installCompletionCallback = callback;
  if (!sendInstallCoreRequest(s_installContext.get() ? s_installContext->GetBrowser() : nullptr,
                              baseURL, version)) {
    // No reply can come for a request that never went out.
    clearPending();
    return false;
  }
  return true;
}

void callInstallCompletionCallback(bool success) {
  if (s_installContext.get() && s_installCompletionCallback.get()) {
    JsCallback callback;
    callback.set(s_installContext, s_installCompletionCallback);
    callback.call({CefV8Value::CreateBool(success)});
    clearPending();
    return;
  }
  ORVELLIB_LOG(orvellib::dlog)
  ("Attempt to call install completion callback when no install is in progress.");
  clearPending();
}
