// Entry of a runtime sub-process.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_PROCESS_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_PROCESS_H_

#include "runtime/cef_base.h"

class CefApp;
class CefMainArgs;

// Without a "--type" switch on the command line of `args`, returns -1 at once:
// this is the browser process and the caller goes on. With "--type=renderer"
// it connects to the browser process over the descriptor named by
// "--ipc-fd", runs the render loop on the calling thread until the browser
// process closes the channel, destroys what is left and returns the exit code
// (0; 1 when the channel could not be used). Other types return 1.
// windows_sandbox_info is not used.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_PROCESS_H_
