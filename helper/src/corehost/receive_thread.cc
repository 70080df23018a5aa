#include "corehost/receive_thread.h"

#include <cstring>

#include "corehost/corehost_log.h"
#include "jsbridge/js_callback.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace {

// Straight from the text inside the message buffer to the engine's UTF-16.
CefRefPtr<CefV8Value> stringValue(const char* text) {
  CefString converted;
  converted.FromString(text, std::strlen(text));
  return CefV8Value::CreateString(converted);
}

}  // namespace

ReceiveThread::ReceiveThread(a_squeue_t* queue, CefRefPtr<CefV8Context> context,
                             CefRefPtr<CefV8Value> messageCallback,
                             CefRefPtr<CefV8Value> droppedCallback,
                             std::shared_ptr<DeliveryGate> gate)
    : Thread_posix("ZennoReceive", false),
      queue_(queue),
      context_(context),
      messageCallback_(messageCallback),
      droppedCallback_(droppedCallback),
      gate_(std::move(gate)) {}

ReceiveThread::~ReceiveThread() {}

void ReceiveThread::run() {
  CORE_OBJECT_LOG()("Receive thread starting up.");
  // The queue hands out what it still holds after it closed, so every message
  // is posted before the dropped task; tasks to one thread run in order.
  // The queue is drained to its end even after the gate closed, so that the
  // wait ends only once the queue has closed.
  while (mmsg_queue_elem_t* element = json_msg_receive_raw(queue_, 1)) {
    Message message(element);
    if (!gate_->admit()) continue;
    CefPostTask(TID_RENDERER,
                NewCefRunnableFunction(&ReceiveThread::handleIncoming, DeliveryTicket(gate_),
                                       context_, messageCallback_, std::move(message)));
  }
  CORE_OBJECT_LOG()("Python -> UI message queue has closed.");
  CORE_OBJECT_LOG()("Calling dropped connection callback.");
  CefPostTask(TID_RENDERER,
              NewCefRunnableFunction(&ReceiveThread::handleDropped, context_, droppedCallback_));
  CORE_OBJECT_LOG()("Exiting Receive thread.");
}

void ReceiveThread::handleIncoming(DeliveryTicket& ticket, CefRefPtr<CefV8Context> context,
                                   CefRefPtr<CefV8Value> callback, Message& element) {
  if (!ticket.open() || !context->IsValid()) {
    element.reset();
    return;
  }
  uint32_t number = 0;
  const char* text1 = nullptr;
  const char* text2 = nullptr;
  if (!json_msg_decode(element.get(), &number, &text1, &text2)) {
    CORE_OBJECT_LOG()("Bad JSON message from Python.");
  } else {
    JsContextHolder holder(context);
    CefV8ValueList arguments;
    arguments.reserve(3);
    arguments.push_back(stringValue(text2));
    arguments.push_back(stringValue(text1));
    arguments.push_back(CefV8Value::CreateUInt(number));
    callback->ExecuteFunction(nullptr, arguments);
  }
  element.reset();
}

void ReceiveThread::handleDropped(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback) {
  if (!context->IsValid()) return;
  JsContextHolder holder(context);
  callback->ExecuteFunction(nullptr, CefV8ValueList());
}
