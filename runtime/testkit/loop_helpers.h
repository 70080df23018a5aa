// Drives a named thread's loop from a test until a condition holds.
#ifndef ZENNO_RUNTIME_TESTKIT_LOOP_HELPERS_H_
#define ZENNO_RUNTIME_TESTKIT_LOOP_HELPERS_H_

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>

#include "common/named_threads.h"

namespace runtime::testkit {

// Runs `loop` until `done` returns true or `timeout_ms` passes; returns done().
inline bool RunUntil(runtime::common::MessageLoop* loop, const std::function<bool()>& done,
                     int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    int delay = loop->NextDelayMs();
    pollfd p = {loop->wakeup_fd(), POLLIN, 0};
    poll(&p, 1, delay < 0 || delay > 20 ? 20 : delay);
    loop->RunReady();
  }
  return true;
}

// Binds the test's thread as `tid` for the life of the object.
class BoundThread {
 public:
  explicit BoundThread(CefThreadId tid) : loop_(runtime::common::BindCurrentThread(tid)) {}
  ~BoundThread() { runtime::common::UnbindCurrentThread(); }
  runtime::common::MessageLoop* loop() const { return loop_.get(); }
  bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
    return runtime::testkit::RunUntil(loop_.get(), done, timeout_ms);
  }

 private:
  std::shared_ptr<runtime::common::MessageLoop> loop_;
};

}  // namespace runtime::testkit

#endif  // ZENNO_RUNTIME_TESTKIT_LOOP_HELPERS_H_
