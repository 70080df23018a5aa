#include "objects/listener_registry.h"

#include "jsbridge/utf.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"

bool ListenerRegistry::composerIsReady = false;
std::vector<std::string> ListenerRegistry::sendEmailToQueue;
std::vector<JsCallback> ListenerRegistry::sendEmailListeners;
std::vector<JsCallback> ListenerRegistry::showMessageListeners;
JsCallback ListenerRegistry::networkTestSender;
JsCallback ListenerRegistry::oauthListenerFunction;

namespace {

CefRefPtr<CefV8Value> string(const std::string& text) {
  return CefV8Value::CreateString(utf8ToUtf16(text));
}

// Calls each of `listeners` as they were at the start: a listener may add to
// the list it was taken from while it runs.
void callEach(std::vector<JsCallback> listeners, const CefV8ValueList& arguments) {
  for (const JsCallback& listener : listeners) listener.call(arguments);
}

}  // namespace

void ListenerRegistry::addSendEmailListener(CefRefPtr<CefV8Value> listener) {
  sendEmailListeners.emplace_back(listener);
  notifySendEmailListeners();
}

void ListenerRegistry::addShowMessageListener(CefRefPtr<CefV8Value> listener) {
  showMessageListeners.emplace_back(listener);
}

void ListenerRegistry::setNetworkTestSender(CefRefPtr<CefV8Value> sender) {
  networkTestSender.set(sender);
}

void ListenerRegistry::setOauthListener(CefRefPtr<CefV8Value> listener) {
  oauthListenerFunction.set(listener);
}

void ListenerRegistry::setComposerReady(bool ready) {
  composerIsReady = ready;
  if (ready) notifySendEmailListeners();
}

bool ListenerRegistry::notifySendEmailListeners() {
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

void ListenerRegistry::openComposerToEmail(const std::string& url) {
  ORVELLIB_LOG(orvellib::dlog)
  ("openComposerToEmail called with URL = %s", orvellib::escapeForLog(url).c_str());
  sendEmailToQueue.push_back(url);
  notifySendEmailListeners();
}

void ListenerRegistry::callShowMessageCallback(int number, const std::string& first,
                                               const std::string& second) {
  callEach(showMessageListeners, {CefV8Value::CreateInt(number), string(first), string(second)});
}

void ListenerRegistry::sendNetworkTestMessage(int number) {
  // A copy: the sender may replace itself while it runs.
  const JsCallback sender = networkTestSender;
  if (!sender.empty()) sender.call({CefV8Value::CreateInt(number)});
}

void ListenerRegistry::callTokenCallback(const std::string& first, const std::string& second,
                                         const std::string& third, const std::string& fourth) {
  const JsCallback listener = oauthListenerFunction;
  if (!listener.empty())
    listener.call({string(first), string(second), string(third), string(fourth)});
}
