/*
 * Runs one Core connection per object, from the page's call of `startup` to a single teardown
 * path. `startup` makes the socket pair, the queues and the two threads, in that order, and then
 * marks the object connected. After that `sendMessage` puts a message on one queue and a byte on
 * the socket, while the receive thread serves the other queue. `disconnect`, the destructor and
 * the release of the page's context all end in `shutdownConnection`. No lock guards the members,
 * so all of this has to stay on the renderer thread.
 */
#include "corehost/core_object.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "corehost/allocator_context.h"
#include "corehost/core_process_info.h"
#include "corehost/core_thread.h"
#include "corehost/corehost_log.h"
#include "corehost/delivery_gate.h"
#include "corehost/receive_thread.h"
#include "corelocation/zennocore.h"
#include "jsbridge/js_arguments.h"
#include "jsbridge/js_exception.h"
#include "jsbridge/utf.h"
#include "messaging/senders.h"
#include "queues/json_msg.h"
#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"

namespace {

const char kAlreadyStarted[] =
    "Core thread already created, must disconnect before starting a new one with startup() call.";
const char kNoPipe[] = "Unable to create pipe.";
const char kNoUiToCoreQueue[] = "Unable to create UI -> Python message queue.";
const char kNoCoreToUiQueue[] = "Unable to create Python -> UI message queue.";

// The page's URL up to, not including, its last "/".
std::string baseUrlOf(CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
  std::string url = frame ? utf16ToUtf8(frame->GetURL()) : std::string();
  std::string::size_type slash = url.rfind('/');
  if (slash != std::string::npos) url.erase(slash);
  return url;
}

}  // namespace

// Plain pointers that keep no object alive: `shutdownConnection`, which the destructor also calls,
// takes an object out before it is gone.
std::vector<CoreObject*> CoreObject::s_connected_;

CoreObject::CoreObject() {
  CORE_OBJECT_LOG()("Creating the CoreObject.");
  methods_[CefString("startup")] = &CoreObject::startup;
  methods_[CefString("disconnect")] = &CoreObject::disconnect;
  methods_[CefString("sendMessage")] = &CoreObject::sendMessage;
}

CoreObject::~CoreObject() {
  CORE_OBJECT_LOG()("Destroying the CoreObject.");
  shutdownConnection();
}

void CoreObject::startup(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  CefRefPtr<CefV8Value> messageCallback = args.function(0);
  CefRefPtr<CefV8Value> droppedCallback = args.function(1);
  std::string firstText = args.string(2);
  std::string secondText = args.string(3);
  bool firstFlag = args.boolean(4);
  bool secondFlag = args.boolean(5);
  args.end(6);

  if (connected_ || coreThread_ != nullptr) {
    CORE_OBJECT_LOG()("%s", kAlreadyStarted);
    throw JSException(kAlreadyStarted);
  }
  // Asked before the socket pair and queues exist, so this return has nothing to release.
  if (needsNewProcess()) {
    retval = CefV8Value::CreateBool(false);
    return;
  }

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    CORE_OBJECT_LOG()("%s", kNoPipe);
    throw JSException(kNoPipe);
  }
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  std::string baseUrl = baseUrlOf(context);

  // Made once and reused by later connections. It has to be set before the core thread starts,
  // since `runCore` passes it on to the Core.
  if (g_acontext == nullptr) g_acontext = qbridge_init(nullptr);

  a_squeue_t* uiToCore = json_msg_queue_create();
  // The second queue is tried only when the first exists, so a null `coreToUi` covers both
  // failures and `uiToCore` tells which one it was.
  a_squeue_t* coreToUi = uiToCore ? json_msg_queue_create() : nullptr;
  if (coreToUi == nullptr) {
    // Nothing of the failed start stays behind.
    const char* message = uiToCore ? kNoCoreToUiQueue : kNoUiToCoreQueue;
    if (uiToCore) json_msg_queue_destroy(uiToCore);
    close(ends[0]);
    close(ends[1]);
    CORE_OBJECT_LOG()("%s", message);
    throw JSException(message);
  }
  uiToCoreQueue_ = uiToCore;
  coreToUiQueue_ = coreToUi;
  // This end stays here for the wake-up bytes; `ends[0]` goes to the core thread with `info`,
  // which closes it.
  signalSocket_ = ends[1];

  std::unique_ptr<CoreProcessInfo> info(new CoreProcessInfo);
  info->firstText = firstText;
  info->secondText = secondText;
  info->baseUrl = baseUrl;
  info->firstFlag = firstFlag;
  info->secondFlag = secondFlag;
  info->uiToCoreQueue = uiToCore;
  info->coreToUiQueue = coreToUi;
  info->signalDescriptor = ends[0];
  coreThread_ = new CoreThread(std::move(info));
  coreThread_->start();

  context_ = context;
  // Shared with the receive thread, so that `shutdownConnection` can close it while that thread is
  // held there.
  gate_ = std::make_shared<DeliveryGate>();
  receiveThread_ = new ReceiveThread(coreToUi, context, messageCallback, droppedCallback, gate_);
  receiveThread_->start();

  // Set last: until now `shutdownConnection` would return at once.
  connected_ = true;
  s_connected_.push_back(this);
  retval = CefV8Value::CreateBool(true);
}

// Compares the home fixed for this process with the "Python" directory of the installed Core: with
// the home /a/Python and the Core now in /b, the answer is true. Without a Core directory it is
// false, and the core thread logs that case itself.
bool CoreObject::needsNewProcess() {
  std::string coreDirectory, home;
  if (!zenno::getCoreDirectory(coreDirectory, true) ||
      !interpreterIsForAnotherCore(coreDirectory, &home)) {
    return false;
  }
  CORE_OBJECT_LOG()
  ("The Core is now the one in %s, but this process's interpreter was started with the home "
   "%s and cannot be started again: asking for a new render process to load the page in.",
   coreDirectory.c_str(), home.c_str());
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  CefRefPtr<CefFrame> page = browser ? browser->GetMainFrame() : nullptr;
  if (!page || !sendReplaceRenderProcessRequest(browser, utf16ToUtf8(page->GetURL()))) {
    CORE_OBJECT_LOG()("Unable to ask for a new render process.");
  }
  // True even when the request failed, because this process cannot run the installed Core either
  // way.
  return true;
}

// The message is queued before the byte is sent, so a Core woken by the byte finds it there. False
// can therefore also mean that the message was queued but the signal failed. The queue call takes
// the two texts in the reverse of the page's order.
void CoreObject::sendMessage(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  std::string firstText = args.string(0);
  std::string secondText = args.string(1);
  unsigned int number = args.unsignedInteger(2);
  args.end(3);

  // Without a connection there is no queue or socket to use.
  bool sent = connected_ &&
              json_msg_send(uiToCoreQueue_, number, secondText.c_str(), firstText.c_str()) &&
              writeSignalByte(__func__);
  retval = CefV8Value::CreateBool(sent);
}

void CoreObject::disconnect(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  (void)arguments;
  (void)retval;
  CORE_OBJECT_LOG()("Disconnecting.");
  shutdownConnection();
}

bool CoreObject::writeSignalByte(const char* function) {
  const char byte = 1;
  ssize_t written;
  // MSG_NOSIGNAL: once the Core's end is closed, a write fails instead of
  // raising SIGPIPE, which would end the render process.
  do {
    written = send(signalSocket_, &byte, 1, MSG_NOSIGNAL);
  } while (written < 0 && errno == EINTR);
  if (written != 1) {
    CORE_OBJECT_LOG_IN(function)("Error writing to signal socket.");
    return false;
  }
  return true;
}

void CoreObject::shutdownConnection() {
  if (!connected_) return;
  CORE_OBJECT_LOG()("Shutting down connection.");
  // Cleared at the start, so a further call returns at the check above and `sendMessage` no longer
  // touches the queues.
  connected_ = false;
  s_connected_.erase(std::remove(s_connected_.begin(), s_connected_.end(), this),
                     s_connected_.end());
  // Before anything else: a receive thread held at the gate must not wait for
  // the renderer thread, which is about to block in the joins below.
  gate_->close();

  // Closed before the byte goes out, so the Core sees a closed queue as soon
  // as it wakes; the receive thread ends once it has passed on what is left.
  json_msg_queue_close(uiToCoreQueue_);
  json_msg_queue_close(coreToUiQueue_);
  CORE_OBJECT_LOG()("Write a byte to the signal socket.");
  // The result is ignored: if the Core's end is already closed, there is nothing left to wake.
  writeSignalByte(__func__);

  CORE_OBJECT_LOG()("Waiting for receive thread to stop.");
  receiveThread_->join();
  CORE_OBJECT_LOG()("Waiting for core thread to stop.");
  coreThread_->join();
  CORE_OBJECT_LOG()("Both threads have stopped, deallocating thread objects and message queues.");
  delete receiveThread_;
  delete coreThread_;
  receiveThread_ = nullptr;
  coreThread_ = nullptr;
  // Safe to free only after both joins: the core thread closes the Core to UI queue in its
  // `finish`, and the receive thread works on it until it ends.
  json_msg_queue_destroy(uiToCoreQueue_);
  json_msg_queue_destroy(coreToUiQueue_);
  uiToCoreQueue_ = nullptr;
  coreToUiQueue_ = nullptr;
  close(signalSocket_);
  signalSocket_ = -1;
  gate_ = nullptr;
  context_ = nullptr;
  CORE_OBJECT_LOG()("Connection shutdown complete.");
}

void CoreObject::releaseConnectionsIn(CefRefPtr<CefV8Context> context) {
  // Collected first because `shutdownConnection` erases from `s_connected_`, which would upset a
  // loop over it. The references keep each object alive until its shutdown is done.
  std::vector<CefRefPtr<CoreObject>> started;
  for (CoreObject* object : s_connected_) {
    if (object->context_->IsSame(context)) started.push_back(object);
  }
  for (const CefRefPtr<CoreObject>& object : started) {
    CORE_OBJECT_LOG()("The page's context is going: disconnecting.");
    object->shutdownConnection();
  }
}
