// The receive thread: carries the Core's messages to the page. It waits on the
// Core to UI queue and posts one task per message to the renderer thread, no
// more than the connection's delivery gate admits at a time, then one task for
// the dropped-connection callback once the queue has closed and drained. It
// never calls JavaScript itself. Once the gate is closed, messages are freed
// unread.
#pragma once

#include <memory>

#include "corehost/delivery_gate.h"
#include "orvellib/thread.h"
#include "queues/json_msg.h"
#include "runtime/cef_v8.h"

class ReceiveThread : public orvellib::Thread_posix {
 public:
  // Frees a popped message; a task that never runs still frees its message.
  struct MessageFree {
    void operator()(mmsg_queue_elem_t* element) const { json_msg_free(element); }
  };
  typedef std::unique_ptr<mmsg_queue_elem_t, MessageFree> Message;

  // `queue` is not owned; the three references are kept until destruction.
  ReceiveThread(a_squeue_t* queue, CefRefPtr<CefV8Context> context,
                CefRefPtr<CefV8Value> messageCallback, CefRefPtr<CefV8Value> droppedCallback,
                std::shared_ptr<DeliveryGate> gate);
  ~ReceiveThread() override;

  void run() override;

  // Renderer thread: calls the message callback with (text of part 2, text of
  // part 1, number) read in place from the message, then frees it. A message
  // that is not a JSON message is logged and freed; so is one that arrives
  // after the gate closed or the context went.
  static void handleIncoming(DeliveryTicket& ticket, CefRefPtr<CefV8Context> context,
                             CefRefPtr<CefV8Value> callback, Message& element);
  // Renderer thread: calls the dropped-connection callback with no arguments,
  // unless the context has gone.
  static void handleDropped(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback);

 private:
  a_squeue_t* queue_;
  CefRefPtr<CefV8Context> context_;
  CefRefPtr<CefV8Value> messageCallback_;
  CefRefPtr<CefV8Value> droppedCallback_;
  std::shared_ptr<DeliveryGate> gate_;
};
