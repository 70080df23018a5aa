// A named thread's task queue served by a GLib main context, so that
// CefPostTask reaches a thread that runs GLib's (WebKit's) main loop.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_COMMON_GLIB_LOOP_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_COMMON_GLIB_LOOP_H_

#include <glib.h>

#include <memory>

#include "runtime/cef_types.h"

namespace runtime::common {
class MessageLoop;
}  // namespace runtime::common

namespace runtime::webkit {

// Binds the calling thread as `tid` and serves its tasks from `context`
// (null: the default one) until Detach. The thread must be the one that
// iterates `context`.
class GLibLoop {
 public:
  GLibLoop();
  ~GLibLoop();
  GLibLoop(const GLibLoop&) = delete;
  GLibLoop& operator=(const GLibLoop&) = delete;

  bool Attach(CefThreadId tid, GMainContext* context = nullptr);
  // Stops serving; the tasks still queued are released without running.
  void Detach();
  runtime::common::MessageLoop* loop() const { return loop_.get(); }

 private:
  std::shared_ptr<runtime::common::MessageLoop> loop_;
  GSource* source_ = nullptr;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_COMMON_GLIB_LOOP_H_
