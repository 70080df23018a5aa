/*
 * Runs a named thread's CEF tasks from a GLib main loop by wrapping its MessageLoop in a custom
 * GSource. GLib asks Prepare how long it may sleep, polls the wakeup descriptor, asks Check
 * whether work is due, and lets Dispatch run it. Attach and Detach pair up on the same thread.
 */
#include "webkit/common/glib_loop.h"

#include "common/message_loop.h"
#include "common/named_threads.h"

namespace runtime::webkit {

namespace {

// The loop's wakeup descriptor, with the next delayed task as the timeout.
struct LoopSource {
  GSource source;
  runtime::common::MessageLoop* loop;
  gpointer tag;
};

gboolean Prepare(GSource* source, gint* timeout) {
  *timeout = reinterpret_cast<LoopSource*>(source)->loop->NextDelayMs();
  // A delay of 0 means a task is due, so GLib dispatches without sleeping.
  return *timeout == 0;
}

gboolean Check(GSource* source) {
  LoopSource* s = reinterpret_cast<LoopSource*>(source);
  return (g_source_query_unix_fd(source, s->tag) & G_IO_IN) || s->loop->NextDelayMs() == 0;
}

gboolean Dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<LoopSource*>(source)->loop->RunReady();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs g_funcs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

}  // namespace

GLibLoop::GLibLoop() {}

GLibLoop::~GLibLoop() { Detach(); }

bool GLibLoop::Attach(CefThreadId tid, GMainContext* context) {
  // One binding at a time: a second Attach fails until Detach.
  if (loop_) return false;
  loop_ = runtime::common::BindCurrentThread(tid);
  if (!loop_) return false;
  source_ = g_source_new(&g_funcs, sizeof(LoopSource));
  LoopSource* s = reinterpret_cast<LoopSource*>(source_);
  s->loop = loop_.get();
  s->tag = g_source_add_unix_fd(source_, loop_->wakeup_fd(), G_IO_IN);
  g_source_set_name(source_, "cef tasks");
  g_source_attach(source_, context);
  return true;
}

void GLibLoop::Detach() {
  if (!loop_) return;
  // The source goes first, because it holds a bare pointer to the loop released below.
  g_source_destroy(source_);
  g_source_unref(source_);
  source_ = nullptr;
  runtime::common::UnbindCurrentThread();
  loop_.reset();
}

}  // namespace runtime::webkit
