// The listener registry of `zenno_cef`: one per render process, shared by all
// its pages and frames whichever `zenno_cef` a function came through. The
// lists only grow; a listener whose page has gone stays and is called without
// effect (JsCallback does not enter a released context).
#include <string>
#include <utility>
#include <vector>

#include "jsbridge/js_arguments.h"
#include "jsbridge/js_callback.h"
#include "jsbridge/utf.h"
#include "messaging/senders.h"
#include "objects/zenno_cef_functions_object.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"

std::vector<std::string> ZennoCefFunctionsObject::sendEmailToQueue;
std::vector<JsCallback> ZennoCefFunctionsObject::sendEmailListeners;
std::vector<JsCallback> ZennoCefFunctionsObject::showMessageListeners;
JsCallback ZennoCefFunctionsObject::networkTestSender;
JsCallback ZennoCefFunctionsObject::oauthListenerFunction;

namespace {

CefRefPtr<CefV8Value> string(const std::string& text) {
  return CefV8Value::CreateString(utf8ToUtf16(text));
}

CefRefPtr<CefV8Value> registeredFunction(const CefV8ValueList& arguments) {
  JsArguments args(arguments);
  CefRefPtr<CefV8Value> function = args.function(0);
  args.end(1);
  return function;
}

// Calls each of `listeners` as they were at the start: a listener may add to
// the list it was taken from while it runs.
void callEach(std::vector<JsCallback> listeners, const CefV8ValueList& arguments) {
  for (const JsCallback& listener : listeners) listener.call(arguments);
}

}  // namespace

void ZennoCefFunctionsObject::addSendEmailListener(const CefV8ValueList& arguments,
                                                   CefRefPtr<CefV8Value>&) {
  sendEmailListeners.emplace_back(registeredFunction(arguments));
  notifySendEmailListeners();
}

void ZennoCefFunctionsObject::addShowMessageListener(const CefV8ValueList& arguments,
                                                     CefRefPtr<CefV8Value>&) {
  showMessageListeners.emplace_back(registeredFunction(arguments));
}

void ZennoCefFunctionsObject::setNetworkTestSender(const CefV8ValueList& arguments,
                                                   CefRefPtr<CefV8Value>&) {
  networkTestSender.set(registeredFunction(arguments));
}

void ZennoCefFunctionsObject::oauthListener(const CefV8ValueList& arguments,
                                            CefRefPtr<CefV8Value>&) {
  oauthListenerFunction.set(registeredFunction(arguments));
}

void ZennoCefFunctionsObject::getOauthWindowTitle(const CefV8ValueList& arguments,
                                                  CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string title = args.string(0);
  const std::string url = args.string(1);
  args.end(2);
  ORVELLIB_LOG(orvellib::dlog)("title = %s, url = %s", title.c_str(), url.c_str());
  sendOAuthTokenRequest(title, url);
}

bool ZennoCefFunctionsObject::notifySendEmailListeners() {
  if (!composerIsReady || sendEmailToQueue.empty() || sendEmailListeners.empty()) return false;
  ORVELLIB_LOG(orvellib::dlog)("Notifying listeners of pending mailto links.");
  // The queue is emptied before any listener runs, so a delivery that a
  // listener sets off (composerReady, addSendEmailListener) finds no link to
  // hand out a second time.
  std::vector<std::string> links;
  links.swap(sendEmailToQueue);
  const std::vector<JsCallback> listeners = sendEmailListeners;
  for (const std::string& link : links) callEach(listeners, {string(link)});
  return true;
}

void ZennoCefFunctionsObject::openComposerToEmail(const std::string& url) {
  ORVELLIB_LOG(orvellib::dlog)("openComposerToEmail called with URL = %s", url.c_str());
  sendEmailToQueue.push_back(url);
  notifySendEmailListeners();
}

void ZennoCefFunctionsObject::callShowMessageCallback(int number, const std::string& first,
                                                      const std::string& second) {
  callEach(showMessageListeners, {CefV8Value::CreateInt(number), string(first), string(second)});
}

void ZennoCefFunctionsObject::sendNetworkTestMessage(int number) {
  // A copy: the sender may replace itself while it runs.
  const JsCallback sender = networkTestSender;
  if (!sender.empty()) sender.call({CefV8Value::CreateInt(number)});
}

void ZennoCefFunctionsObject::callTokenCallback(const std::string& first,
                                                const std::string& second,
                                                const std::string& third,
                                                const std::string& fourth) {
  const JsCallback listener = oauthListenerFunction;
  if (!listener.empty()) listener.call({string(first), string(second), string(third), string(fourth)});
}
