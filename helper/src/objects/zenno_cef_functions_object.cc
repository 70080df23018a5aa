/*
 * Puts native functions behind the names a page calls on `zenno_cef`. The constructor fills the
 * table of names; a called method unpacks its arguments with JsArguments, closes the list with
 * end(), and passes the values on to the browser process, the osx functions, the page log or
 * ListenerRegistry. The registry, not this object, holds the page's functions until the browser
 * process has something to deliver. Only log and getPassword set a return value.
 */
#include "objects/zenno_cef_functions_object.h"

#include <cstdio>
#include <string>

#include "app/appfuncs.h"
#include "jsbridge/js_arguments.h"
#include "jsbridge/utf.h"
#include "messaging/senders.h"
#include "objects/listener_registry.h"
#include "objects/page_log.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "osx/OSXWrapper.h"

ZennoCefFunctionsObject::ZennoCefFunctionsObject() {
  typedef ZennoCefFunctionsObject Self;
  methods_[CefString("notify")] = &Self::notify;
  methods_[CefString("userLoggedIn")] = &Self::userLoggedIn;
  methods_[CefString("log")] = &Self::log;
  methods_[CefString("updateUnreadCount")] = &Self::updateUnreadCount;
  methods_[CefString("deleteCredentials")] = &Self::deleteCredentials;
  methods_[CefString("setCredentials")] = &Self::setCredentials;
  methods_[CefString("flashIcon")] = &Self::flashIcon;
  methods_[CefString("composerReady")] = &Self::composerReady;
  methods_[CefString("updateRecentMessages")] = &Self::updateRecentMessages;
  methods_[CefString("getPassword")] = &Self::getPassword;
  methods_[CefString("shutdown")] = &Self::shutdown;
  methods_[CefString("setAsDefaultEmailClient")] = &Self::setAsDefaultEmailClient;
  methods_[CefString("addSendEmailListener")] = &Self::addSendEmailListener;
  methods_[CefString("setNetworkTestSender")] = &Self::setNetworkTestSender;
  methods_[CefString("addShowMessageListener")] = &Self::addShowMessageListener;
  // Here and on the next line the name script uses differs from the method's: script calls
  // setOauthListener and windowTitle, so renaming a method does not change what pages see, but
  // changing the string does.
  methods_[CefString("setOauthListener")] = &Self::oauthListener;
  methods_[CefString("windowTitle")] = &Self::getOauthWindowTitle;
}

void ZennoCefFunctionsObject::notify(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string title = args.string(0);
  const std::string subtitle = args.string(1);
  const std::string text = args.string(2);
  const int guid = args.integer(3);
  const std::string accountUid = args.string(4);
  const std::string folder = args.string(5);
  // As in the methods below, end() comes before the values are used, so a call that fails the
  // argument checks has no effect.
  args.end(6);
  sendCreateNotificationRequest(title, subtitle, text, guid, accountUid, folder);
}

void ZennoCefFunctionsObject::userLoggedIn(const CefV8ValueList& arguments,
                                           CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string userName = args.string(0);
  const std::string shutdownEvent = args.string(1);
  const std::string key = args.string(2);
  args.end(3);
  // Only the first two arguments are logged; `key` is passed on below but kept out of the log
  // line.
  ORVELLIB_LOG(orvellib::dlog)
  ("userLoggedIn called with user name = %s, shutdown event = %s",
   orvellib::escapeForLog(userName).c_str(), orvellib::escapeForLog(shutdownEvent).c_str());
  AppSetUser(userName, shutdownEvent, key);
}

void ZennoCefFunctionsObject::log(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  const std::string text = args.string(0);
  const std::string path = args.string(1);
  const std::string mode = args.string(2);
  const bool withTimestamp = args.boolean(3);
  args.end(4);
  // False covers an empty path, a file that could not be opened, a failed rollover and a failed
  // write or close. None of these throws, so script has to look at the result.
  retval = CefV8Value::CreateBool(writePageLog(text, path, mode, withTimestamp));
}

void ZennoCefFunctionsObject::updateUnreadCount(const CefV8ValueList& arguments,
                                                CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const int count = args.integer(0);
  args.end(1);
  osx::setBadgeNumber(count);
}

void ZennoCefFunctionsObject::deleteCredentials(const CefV8ValueList& arguments,
                                                CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string account = args.string(0);
  args.end(1);
  osx::deleteCredentials(account);
}

void ZennoCefFunctionsObject::setCredentials(const CefV8ValueList& arguments,
                                             CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string account = args.string(0);
  const std::string password = args.string(1);
  args.end(2);
  osx::setCredentials(account, password);
}

void ZennoCefFunctionsObject::flashIcon(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const bool critical = args.boolean(0);
  args.end(1);
  osx::flashIcon(critical);
}

void ZennoCefFunctionsObject::composerReady(const CefV8ValueList& arguments,
                                            CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const bool ready = args.boolean(0);
  args.end(1);
  ORVELLIB_LOG(orvellib::dlog)("composerReady called with parameter %s", ready ? "true" : "false");
  // Passing true can run page code before this returns, because links already queued are delivered
  // at once. After false, new links wait in the queue until the composer is ready again.
  ListenerRegistry::setComposerReady(ready);
}

// The arguments are not read, so a call is accepted whatever it passes, and it only leaves a log
// line.
void ZennoCefFunctionsObject::updateRecentMessages(const CefV8ValueList&, CefRefPtr<CefV8Value>&) {
  ORVELLIB_LOG(orvellib::dlog)
  ("updateRecentMessages called. No implementation, due to no given implementation in CEF1 "
   "source.");
}

void ZennoCefFunctionsObject::getPassword(const CefV8ValueList& arguments,
                                          CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  const std::string account = args.string(0);
  args.end(1);
  // The lookup runs inside the call, so the page's script waits on the renderer thread until the
  // password is there.
  retval = CefV8Value::CreateString(utf8ToUtf16(osx::getPassword(account)));
}

void ZennoCefFunctionsObject::shutdown(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  // No value is needed, so a temporary JsArguments does the check for an empty list before the
  // request goes out.
  JsArguments(arguments).end(0);
  sendShutdownRequest();
}

void ZennoCefFunctionsObject::setAsDefaultEmailClient(const CefV8ValueList& arguments,
                                                      CefRefPtr<CefV8Value>&) {
  JsArguments(arguments).end(0);
  std::fputs("setAsDefaultEmailClient has been called.\n", stdout);
  // When stdout is not a terminal it is normally fully buffered; without the flush the line could
  // stay unseen until the buffer fills or the process exits.
  std::fflush(stdout);
  osx::setAsDefaultEmailClient();
}

namespace {

// Shared by the four registration methods, which each take exactly one function. It returns only
// after both checks, so a call that throws leaves the registry as it was.
CefRefPtr<CefV8Value> registeredFunction(const CefV8ValueList& arguments) {
  JsArguments args(arguments);
  CefRefPtr<CefV8Value> function = args.function(0);
  args.end(1);
  return function;
}

}  // namespace

void ZennoCefFunctionsObject::addSendEmailListener(const CefV8ValueList& arguments,
                                                   CefRefPtr<CefV8Value>&) {
  // With the composer ready and links waiting, this calls the listeners before it returns, the
  // earlier ones included: two queued links and two listeners make four calls.
  ListenerRegistry::addSendEmailListener(registeredFunction(arguments));
}

void ZennoCefFunctionsObject::addShowMessageListener(const CefV8ValueList& arguments,
                                                     CefRefPtr<CefV8Value>&) {
  // The list is not searched for duplicates, so a function added twice is called twice for each
  // message.
  ListenerRegistry::addShowMessageListener(registeredFunction(arguments));
}

void ZennoCefFunctionsObject::setNetworkTestSender(const CefV8ValueList& arguments,
                                                   CefRefPtr<CefV8Value>&) {
  // Nothing is replayed on registration: a number that arrived while no sender was set was
  // dropped, not queued.
  ListenerRegistry::setNetworkTestSender(registeredFunction(arguments));
}

void ZennoCefFunctionsObject::oauthListener(const CefV8ValueList& arguments,
                                            CefRefPtr<CefV8Value>&) {
  // Tokens are not queued either, so a page has to register before they arrive.
  ListenerRegistry::setOauthListener(registeredFunction(arguments));
}

// Returns nothing to script despite its name; it sends the title and URL that the page supplies to
// the browser process.
void ZennoCefFunctionsObject::getOauthWindowTitle(const CefV8ValueList& arguments,
                                                  CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string title = args.string(0);
  const std::string url = args.string(1);
  args.end(2);
  ORVELLIB_LOG(orvellib::dlog)
  ("title = %s, url = %s", orvellib::escapeForLog(title).c_str(),
   orvellib::escapeForLog(url).c_str());
  sendOAuthTokenRequest(title, url);
}
