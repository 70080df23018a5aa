// `zenno_cef`, the page's object of native functions: notifications, the
// launcher badge and attention request, keyring passwords, the user for the
// usage beacon, the default mail client, shutdown, a log file the page writes
// itself, and the listeners through which the browser process reaches pages.
//
// One object exists per V8 context, but all state is class-wide: the
// composer flag and the listener registry are shared by every page and frame
// of the render process, never reset, and touched on the renderer thread only.
#pragma once

#include <string>
#include <vector>

#include "cef_base.h"
#include "jsbridge/js_callback.h"
#include "jsbridge/js_object_impl.h"

class ZennoCefFunctionsObject : public JSObjectImpl<ZennoCefFunctionsObject> {
 public:
  ZennoCefFunctionsObject();

  // notify(title, subtitle, text, guid, accountUid, folder): asks the browser
  // process for a desktop notification.
  void notify(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // userLoggedIn(userName, shutdownEvent, key): the user of the usage beacon.
  // The key never reaches a log.
  void userLoggedIn(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // log(text, path, mode, withTimestamp): appends one line to the page log at
  // `path`; whether it was written.
  void log(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void updateUnreadCount(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void deleteCredentials(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void setCredentials(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void flashIcon(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // composerReady(ready): while ready, mailto links reach the listeners.
  void composerReady(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // Takes anything and only logs.
  void updateRecentMessages(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // getPassword(account): the stored password or "".
  void getPassword(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void shutdown(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void setAsDefaultEmailClient(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

  // The listener registry. Each function is kept with the context it was
  // registered in and is called inside it.
  void addSendEmailListener(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void setNetworkTestSender(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void addShowMessageListener(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // setOauthListener(listener)
  void oauthListener(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // windowTitle(title, url): reports the OAuth window to the browser process.
  void getOauthWindowTitle(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

  // Deliveries of the browser process's requests. A delivery stays valid
  // while a listener registers more listeners or triggers another delivery:
  // it calls the listeners registered when it began.
  //
  // Queues the mailto URL and delivers the queue when the composer is ready.
  static void openComposerToEmail(const std::string& url);
  // Calls every show-message listener with (number, first, second).
  static void callShowMessageCallback(int number, const std::string& first,
                                      const std::string& second);
  // Calls the network-test sender; dropped when none is set.
  static void sendNetworkTestMessage(int number);
  // Calls the OAuth listener with the four strings; dropped when none is set.
  static void callTokenCallback(const std::string& first, const std::string& second,
                                const std::string& third, const std::string& fourth);
  // Delivers every queued link to every send-email listener, link by link,
  // and empties the queue; false (the links stay) unless the composer is
  // ready and there are links and listeners.
  static bool notifySendEmailListeners();

  // The page log: appends `text` and a line feed (after "[<getTimeStamp()>] "
  // when `withTimestamp`) to the file at `path` opened with the fopen `mode`. A file that has reached 10,000,000 bytes is first
  // rolled over to path.1 .. path.3 (the oldest dropped). Whether the line
  // was written; the reasons of a failure go to the process log.
  static bool writePageLog(const std::string& text, const std::string& path,
                           const std::string& mode, bool withTimestamp);
  // Local time now: "YYYY-MM-DD hh:mm:ss.mmm +HMM" (zone sign, hours
  // unpadded, two-digit minutes: "+100", "-500", "+530").
  static std::string getTimeStamp();

 private:
  static bool composerIsReady;

  // The listener registry. The lists only grow; the two single slots are
  // replaced by each registration.
  // mailto URLs received and not yet delivered, in arrival order.
  static std::vector<std::string> sendEmailToQueue;
  static std::vector<JsCallback> sendEmailListeners;
  static std::vector<JsCallback> showMessageListeners;
  static JsCallback networkTestSender;
  static JsCallback oauthListenerFunction;

  IMPLEMENT_REFCOUNTING(ZennoCefFunctionsObject);
};
