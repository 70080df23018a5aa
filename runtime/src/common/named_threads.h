// The named threads of a process: which loop serves each CefThreadId, binding
// the calling thread to one, and threads that do nothing but run one.
//
// A process binds or starts each thread it has at start (the render process binds
// TID_RENDERER to its main thread and starts TID_IO; the browser process binds
// TID_UI and starts TID_IO and TID_FILE) and stops them in order before it exits.
// Posting to an identifier that has no thread, or whose thread stopped, fails.
#ifndef ZENNO_RUNTIME_SRC_COMMON_NAMED_THREADS_H_
#define ZENNO_RUNTIME_SRC_COMMON_NAMED_THREADS_H_

#include <memory>

#include "common/message_loop.h"
#include "runtime/cef_types.h"

namespace runtime::common {

// Makes the calling thread the named thread `tid`, with a new loop that the
// caller drives (Run, or RunReady from its own poll loop). Returns null when `tid`
// already has a thread or the calling thread already is a named thread.
std::shared_ptr<MessageLoop> BindCurrentThread(CefThreadId tid);

// Undoes BindCurrentThread on the calling thread: `tid` stops accepting tasks and
// the queued ones are released here without running.
void UnbindCurrentThread();

// Starts a thread that runs the loop of `tid` until StopThread. Returns false
// when `tid` already has a thread.
bool StartThread(CefThreadId tid);

// Stops the named thread `tid`: a started thread runs the tasks that are due,
// then exits and is joined; its remaining tasks are released on it. A bound
// thread's loop just stops accepting tasks (its owner unbinds it). Does nothing
// for an identifier without a thread. Must not be called on that thread itself.
void StopThread(CefThreadId tid);

// Stops every started thread, the most recently started first.
void StopAllThreads();

// The loop of `tid`, or null.
std::shared_ptr<MessageLoop> GetMessageLoop(CefThreadId tid);

// The loop of the calling thread, or null when it is no named thread.
MessageLoop* CurrentMessageLoop();

}  // namespace runtime::common

#endif  // ZENNO_RUNTIME_SRC_COMMON_NAMED_THREADS_H_
