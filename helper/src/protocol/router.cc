#include "protocol/router.h"

#include <string>

#include "install/renderer_install.h"
#include "jsbridge/utf.h"
#include "protocol/messages.h"

namespace {

typedef bool (*Handler)(CefRefPtr<CefProcessMessage> message);

bool installCoreReply(CefRefPtr<CefProcessMessage> message) {
  callInstallCompletionCallback(message->GetArgumentList()->GetBool(0));
  return true;
}

// Answers to requests that need no further action here.
bool acceptAndIgnore(CefRefPtr<CefProcessMessage>) { return true; }

struct Route {
  const char* name;
  // Null while the receiving object is not part of the helper: the message is
  // then reported unhandled, as any unknown one.
  Handler handle;
};

// The order of comparison; the first match decides.
const Route kRoutes[] = {
    {kInstallCoreReply, installCoreReply},
    {kOpenDlgReply, nullptr},               // DesktopObject::callOpenDialogCallback
    {kSaveDlgReply, nullptr},               // DesktopObject::callSaveDialogCallback
    {kShowMessageRequest, nullptr},         // ZennoCefFunctionsObject::callShowMessageCallback
    {kSetBadgeReply, acceptAndIgnore},
    {kFlashIconReply, acceptAndIgnore},
    {kOpenComposerWindowRequest, nullptr},  // ZennoCefFunctionsObject::openComposerToEmail
    {kNetworkTestRequest, nullptr},         // ZennoCefFunctionsObject::sendNetworkTestMessage
    {kOAuthTokenMessageRequest, nullptr},   // ZennoCefFunctionsObject::callTokenCallback
};

}  // namespace

bool routeProcessMessage(CefRefPtr<CefProcessMessage> message) {
  if (!message.get()) return false;
  const std::string name = utf16ToUtf8(message->GetName());
  for (const Route& route : kRoutes) {
    if (name == route.name) return route.handle ? route.handle(message) : false;
  }
  return false;
}
