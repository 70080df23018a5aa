// Routing of the messages that the browser process sends to the render
// process (ZennoApp::OnProcessMessageReceived). Renderer thread only.
#pragma once

#include "runtime/cef_process_message.h"

// Hands `message` to the object that waits for it. Returns whether its name is
// one the helper handles; any other message changes nothing. Arguments that
// are missing or of another type read as false, 0 or "".
bool routeProcessMessage(CefRefPtr<CefProcessMessage> message);
