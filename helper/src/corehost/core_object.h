// The core module: the JavaScript object through which a page runs the Core
// and talks to it (`_zenno.createModule("core")`).
//
//   startup(onMessage, onDropped, text1, text2, flag1, flag2) -> true; false
//     when the Core now installed needs a new render process, which the
//     browser process is then asked for (it loads the page again in it)
//   sendMessage(text1, text2, number) -> whether it was queued and signalled
//   disconnect()
//
// Behind it: two queues (UI to Core, Core to UI), a socket pair whose bytes
// wake the Core, the core thread and the receive thread. Every method, the
// constructor and the destructor run on the renderer thread; `disconnect` and
// the destructor wait for both threads; no message reaches the page after
// either has begun, and the dropped-connection call the receive thread posted
// meanwhile runs after they return.
//
// A connection lives no longer than the context it was started in: the
// callbacks' closures reach the object, which holds the callbacks, so
// nothing else would ever end it.
#pragma once

#include <memory>
#include <vector>

#include "jsbridge/js_object_impl.h"
#include "queues/asqueue.h"
#include "runtime/cef_v8.h"

class CoreThread;
class DeliveryGate;
class ReceiveThread;

class CoreObject : public JSObjectImpl<CoreObject> {
 public:
  CoreObject();
  ~CoreObject() override;

  void startup(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void disconnect(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void sendMessage(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

  // Renderer thread, when `context` is released: shuts down, as `disconnect`
  // does, every connection started in it.
  static void releaseConnectionsIn(CefRefPtr<CefV8Context> context);

 private:
  // Whether the installed Core is not the one the process's interpreter was
  // started for; if so, logs why and asks the browser process for a new
  // render process.
  bool needsNewProcess();
  // Closes the queues, wakes the Core, waits for both threads, frees them,
  // the queues and the signal socket. Nothing when not connected.
  void shutdownConnection();
  // One byte to the signal socket; a failure is logged as a line of
  // `function`, the method that wrote.
  bool writeSignalByte(const char* function);

  bool connected_ = false;
  CoreThread* coreThread_ = nullptr;
  ReceiveThread* receiveThread_ = nullptr;
  a_squeue_t* uiToCoreQueue_ = nullptr;
  a_squeue_t* coreToUiQueue_ = nullptr;
  int signalSocket_ = -1;
  // The context `startup` ran in, and what its receive thread may deliver.
  CefRefPtr<CefV8Context> context_;
  std::shared_ptr<DeliveryGate> gate_;

  // Connected objects of the process (renderer thread only).
  static std::vector<CoreObject*> s_connected_;

  IMPLEMENT_REFCOUNTING(CoreObject);
};
