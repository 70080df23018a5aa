// Posting a closure to a named thread.
#ifndef ZENNO_RUNTIME_SRC_COMMON_CLOSURE_TASK_H_
#define ZENNO_RUNTIME_SRC_COMMON_CLOSURE_TASK_H_

#include <functional>
#include <utility>

#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace runtime::common {

// False when `tid` has no running thread (the closure is dropped).
inline bool PostClosure(CefThreadId tid, std::function<void()> fn) {
  return CefPostTask(tid, NewCefRunnableFunction(std::move(fn)));
}

}  // namespace runtime::common

#endif  // ZENNO_RUNTIME_SRC_COMMON_CLOSURE_TASK_H_
