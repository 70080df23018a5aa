// The listener registry through which the browser process reaches pages: one
// per render process, shared by all its pages and frames whichever `zenno_cef`
// a function came through, never reset, and used on the renderer thread only.
// Each function is kept with the context it was registered in and is called
// inside it; the lists only grow, the two single slots are replaced by each
// registration, and a listener whose page has gone stays and is called without
// effect.
#pragma once

#include <string>
#include <vector>

#include "jsbridge/js_callback.h"
#include "runtime/cef_v8.h"

class ListenerRegistry {
 public:
  // Registration. Adding a send-email listener delivers the pending links.
  static void addSendEmailListener(CefRefPtr<CefV8Value> listener);
  static void addShowMessageListener(CefRefPtr<CefV8Value> listener);
  static void setNetworkTestSender(CefRefPtr<CefV8Value> sender);
  static void setOauthListener(CefRefPtr<CefV8Value> listener);

  // The page can take mailto links while ready; becoming ready delivers the
  // pending ones.
  static void setComposerReady(bool ready);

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

 private:
  static bool composerIsReady;
  // mailto URLs received and not yet delivered, in arrival order.
  static std::vector<std::string> sendEmailToQueue;
  static std::vector<JsCallback> sendEmailListeners;
  static std::vector<JsCallback> showMessageListeners;
  static JsCallback networkTestSender;
  static JsCallback oauthListenerFunction;
};
