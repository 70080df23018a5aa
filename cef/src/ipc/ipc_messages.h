// Process messages in and out of kProcessMessage frames.
#ifndef ZENNO_CEF_SRC_IPC_IPC_MESSAGES_H_
#define ZENNO_CEF_SRC_IPC_IPC_MESSAGES_H_

#include "cef_process_message.h"
#include "ipc/ipc_frame.h"

namespace cef_ipc {

// The frame for `message` sent for `browser_id`. False when an argument is of
// a type that does not travel (binary, dictionary, list).
bool MessageToFrame(int browser_id, CefRefPtr<CefProcessMessage> message, Frame* frame);

// The read-only message a kProcessMessage frame carries.
CefRefPtr<CefProcessMessage> FrameToMessage(const Frame& frame);

}  // namespace cef_ipc

#endif  // ZENNO_CEF_SRC_IPC_IPC_MESSAGES_H_
