// Posting a closure to a named thread.
#ifndef ZENNO_CEF_SRC_BROWSER_CLOSURE_TASK_H_
#define ZENNO_CEF_SRC_BROWSER_CLOSURE_TASK_H_

#include <functional>
#include <utility>

#include "cef_task.h"

namespace cef_browser {

class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(std::function<void()> fn) : fn_(std::move(fn)) {}
  void Execute() override {
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
  IMPLEMENT_REFCOUNTING(ClosureTask);
};

// False when `tid` has no running thread (the closure is dropped).
inline bool PostClosure(CefThreadId tid, std::function<void()> fn) {
  return CefPostTask(tid, new ClosureTask(std::move(fn)));
}

}  // namespace cef_browser

#endif  // ZENNO_CEF_SRC_BROWSER_CLOSURE_TASK_H_
