#include "messaging/senders.h"

#include "jsbridge/utf.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "protocol/messages.h"
#include "runtime/cef_v8.h"

namespace {

// Sets string arguments from `first` on, in order.
void setStrings(CefRefPtr<CefListValue> args, int first, std::initializer_list<std::string> texts) {
  int index = first;
  for (const std::string& text : texts) args->SetString(index++, utf8ToUtf16(text));
}

CefRefPtr<CefProcessMessage> create(const char* name) { return CefProcessMessage::Create(name); }

bool sendToCurrent(CefRefPtr<CefProcessMessage> message) {
  return sendToBrowser(currentBrowser(), message);
}

}  // namespace

CefRefPtr<CefBrowser> currentBrowser() {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  return context.get() ? context->GetBrowser() : nullptr;
}

bool sendToBrowser(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  if (!browser.get()) return false;
  // What the browser process does with it is its business; the send result is
  // only passed on, and a message that could not go out (too large, or the
  // channel gone) is logged.
  if (browser->SendProcessMessage(PID_BROWSER, message)) return true;
  ORVELLIB_LOG(orvellib::dlog)
  ("Could not send %s to the browser process.", utf16ToUtf8(message->GetName()).c_str());
  return false;
}

bool sendInstallCoreRequest(CefRefPtr<CefBrowser> browser, const std::string& baseURL,
                            const std::string& version) {
  CefRefPtr<CefProcessMessage> message = create(kInstallCoreRequest);
  setStrings(message->GetArgumentList(), InstallCoreRequestArgs::kBaseURL, {baseURL, version});
  return sendToBrowser(browser, message);
}

bool sendOpenDialogRequest(const std::string& option) {
  CefRefPtr<CefProcessMessage> message = create(kOpenDlgRequest);
  setStrings(message->GetArgumentList(), OpenDlgRequestArgs::kOption, {option});
  return sendToCurrent(message);
}

bool sendSaveDialogRequest(bool flag, const std::string& first, const std::string& second) {
  CefRefPtr<CefProcessMessage> message = create(kSaveDlgRequest);
  message->GetArgumentList()->SetBool(SaveDlgRequestArgs::kFlag, flag);
  setStrings(message->GetArgumentList(), SaveDlgRequestArgs::kFirst, {first, second});
  return sendToCurrent(message);
}

bool sendConfirmOpenRequest(const std::string& path) {
  CefRefPtr<CefProcessMessage> message = create(kConfirmOpenRequest);
  message->GetArgumentList()->SetString(ConfirmOpenRequestArgs::kPath, path);
  return sendToCurrent(message);
}

bool sendShutdownRequest() { return sendToCurrent(create(kShutdownRequest)); }

bool sendCreateNotificationRequest(const std::string& title, const std::string& subtitle,
                                   const std::string& informativeText, int guid,
                                   const std::string& accountUid, const std::string& folder) {
  CefRefPtr<CefProcessMessage> message = create(kCreateNotificationRequest);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  typedef CreateNotificationRequestArgs Args;
  setStrings(args, Args::kTitle, {title, subtitle, informativeText});
  args->SetInt(Args::kGuid, guid);
  setStrings(args, Args::kAccountUid, {accountUid, folder});
  return sendToCurrent(message);
}

bool sendSetBadgeRequest(int unreadCount) {
  CefRefPtr<CefProcessMessage> message = create(kSetBadgeRequest);
  message->GetArgumentList()->SetInt(SetBadgeRequestArgs::kCount, unreadCount);
  return sendToCurrent(message);
}

bool sendFlashIconRequest(bool critical) {
  CefRefPtr<CefProcessMessage> message = create(kFlashIconRequest);
  message->GetArgumentList()->SetBool(FlashIconRequestArgs::kCritical, critical);
  return sendToCurrent(message);
}

bool sendSetAsDefaultMailClientRequest() {
  return sendToCurrent(create(kSetAsDefaultMailClientRequest));
}

bool sendOAuthTokenRequest(const std::string& windowTitle, const std::string& url) {
  CefRefPtr<CefProcessMessage> message = create(kOAuthTokenMessageRequest);
  setStrings(message->GetArgumentList(), OAuthTokenToBrowserArgs::kWindowTitle, {windowTitle, url});
  return sendToCurrent(message);
}

bool sendReplaceRenderProcessRequest(CefRefPtr<CefBrowser> browser, const std::string& url) {
  CefRefPtr<CefProcessMessage> message = create(kReplaceRenderProcessRequest);
  setStrings(message->GetArgumentList(), ReplaceRenderProcessRequestArgs::kURL, {url});
  return sendToBrowser(browser, message);
}
