#include "messaging/router.h"

#include <string>

#include "install/renderer_install.h"
#include "jsbridge/utf.h"
#include "objects/desktop_object.h"
#include "objects/listener_registry.h"
#include "objects/mail_view_object.h"
#include "protocol/messages.h"

namespace {

typedef bool (*Handler)(CefRefPtr<CefProcessMessage> message);

bool installCoreReply(CefRefPtr<CefProcessMessage> message) {
  callInstallCompletionCallback(
      message->GetArgumentList()->GetBool(InstallCoreReplyArgs::kSucceeded));
  return true;
}

std::string stringArgument(CefRefPtr<CefProcessMessage> message, int index) {
  return utf16ToUtf8(message->GetArgumentList()->GetString(index));
}

int intArgument(CefRefPtr<CefProcessMessage> message, int index) {
  return message->GetArgumentList()->GetInt(index);
}

bool showMessage(CefRefPtr<CefProcessMessage> message) {
  typedef ShowMessageRequestArgs Args;
  ListenerRegistry::callShowMessageCallback(intArgument(message, Args::kNumber),
                                            stringArgument(message, Args::kFirst),
                                            stringArgument(message, Args::kSecond));
  return true;
}

bool openComposer(CefRefPtr<CefProcessMessage> message) {
  ListenerRegistry::openComposerToEmail(
      stringArgument(message, OpenComposerWindowRequestArgs::kURL));
  return true;
}

bool networkTest(CefRefPtr<CefProcessMessage> message) {
  ListenerRegistry::sendNetworkTestMessage(intArgument(message, NetworkTestRequestArgs::kNumber));
  return true;
}

bool oauthToken(CefRefPtr<CefProcessMessage> message) {
  typedef OAuthTokenToRenderArgs Args;
  ListenerRegistry::callTokenCallback(
      stringArgument(message, Args::kFirst), stringArgument(message, Args::kSecond),
      stringArgument(message, Args::kThird), stringArgument(message, Args::kFourth));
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
    {kOpenDlgReply, DesktopObject::callOpenDialogCallback},
    {kSaveDlgReply, DesktopObject::callSaveDialogCallback},
    {kShowMessageRequest, showMessage},
    {kSetBadgeReply, acceptAndIgnore},
    {kFlashIconReply, acceptAndIgnore},
    {kOpenComposerWindowRequest, openComposer},
    {kNetworkTestRequest, networkTest},
    {kOAuthTokenMessageRequest, oauthToken},
    {kMailViewEventRequest, MailViewObject::deliverEvent},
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
