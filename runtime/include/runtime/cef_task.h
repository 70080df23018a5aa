// Tasks and the named threads that run them.
//
// Every named thread (CefThreadId) that exists in a process has one task queue.
// Posting never blocks and may happen from any thread; the tasks posted to one
// thread run on it one at a time, in posting order (delayed tasks when they are
// due). The queue holds a reference to each task until it has run, and drops it
// on the target thread, so whatever a task holds is released there.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_TASK_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_TASK_H_

#include "runtime/cef_base.h"
#include "runtime/cef_types.h"

// A unit of work to run on a named thread.
class CefTask : public virtual CefBase {
 public:
  // Runs on the thread the task was posted to.
  virtual void Execute() = 0;
};

// Whether the calling thread is the named thread `threadId` of this process.
bool CefCurrentlyOn(CefThreadId threadId);

// Queues `task` to run on `threadId`. Returns false, and keeps nothing, when that
// thread does not exist in this process or has stopped.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);

// As CefPostTask, running the task no earlier than `delay_ms` milliseconds from
// now (a negative delay counts as 0).
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms);

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_TASK_H_
