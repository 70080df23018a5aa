// `zenno_cef`, the page's object of native functions: notifications, the
// launcher badge and attention request, keyring passwords, the user for the
// usage beacon, the default mail client, shutdown, a log file the page writes
// itself (objects/page_log.h), and the listeners through which the browser
// process reaches pages (objects/listener_registry.h).
//
// The object is the method table only: one exists per V8 context and holds no
// state; what the methods change is process-wide, in the units they call.
#pragma once

#include "jsbridge/js_object_impl.h"
#include "runtime/cef_base.h"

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

  // Registrations with the listener registry (objects/listener_registry.h).
  void addSendEmailListener(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void setNetworkTestSender(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void addShowMessageListener(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // setOauthListener(listener)
  void oauthListener(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // windowTitle(title, url): reports the OAuth window to the browser process.
  void getOauthWindowTitle(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

  IMPLEMENT_REFCOUNTING(ZennoCefFunctionsObject);
};
