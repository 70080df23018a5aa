/*
 * Routes deletions to the engine's thread and keeps the list of wrappers that must be reset before
 * the engine goes. An object released on a thread with no engine is queued for the running one,
 * then destroyed by a posted task or by an earlier drain. Where both mutexes are held,
 * g_engine_mutex is taken first and deferred_mutex_ second. The root list has no lock of its own,
 * so it relies on staying on the engine's thread.
 */
#include "webkit/render/engine_base.h"

#include "runtime/cef_task.h"

namespace runtime::webkit {

namespace {

// The engine that runs now, if any, for the hand-off of deletions from
// other threads.
std::mutex g_engine_mutex;
EngineBase* g_engine = nullptr;

class DrainTask : public CefTask {
 public:
  explicit DrainTask(EngineBase* engine) : engine_(engine) {}
  void Execute() override {
    // Compared, never followed, until it is known to be this thread's engine.
    if (t_current_engine == engine_) engine_->DrainDeferred();
  }

 private:
  EngineBase* engine_;
  IMPLEMENT_REFCOUNTING(DrainTask);
};

}  // namespace

__thread EngineBase* t_current_engine = nullptr;

void DeleteOnEngineThread(EngineOwned* object) {
  // The common case, on the engine's own thread, needs no lock.
  if (t_current_engine) {
    object->Destroy();
    return;
  }
  EngineBase* engine;
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(g_engine_mutex);
    engine = g_engine;
    // Queued with g_engine_mutex still held, so Unclaim cannot slip in between reading g_engine
    // and the push. Whatever gets in is there for a drain that follows Unclaim.
    if (engine) post = engine->Queue(object);
  }
  if (!engine) {
    object->Destroy();
    return;
  }
  // Posting outside the lock: the loop may release tasks that end up here.
  if (post) EngineBase::PostDrain(engine);
}

EngineRooted::~EngineRooted() { UnlinkRoot(); }

void EngineRooted::LinkRoot(EngineBase* engine) {
  if (engine) engine->LinkRoot(this);
}

void EngineRooted::UnlinkRoot() {
  if (engine_) engine_->UnlinkRoot(this);
}

EngineBase::~EngineBase() {}

bool EngineBase::Claim() {
  std::lock_guard<std::mutex> lock(g_engine_mutex);
  if (g_engine) return false;
  {
    std::lock_guard<std::mutex> deferred_lock(deferred_mutex_);
    drain_tasks_ = true;
  }
  g_engine = this;
  return true;
}

void EngineBase::Unclaim() {
  std::lock_guard<std::mutex> lock(g_engine_mutex);
  if (g_engine == this) g_engine = nullptr;
}

void EngineBase::BindThread() { t_current_engine = this; }

void EngineBase::UnbindThread() { t_current_engine = nullptr; }

void EngineBase::StopDrainTasks() {
  std::lock_guard<std::mutex> lock(deferred_mutex_);
  drain_tasks_ = false;
}

bool EngineBase::Queue(EngineOwned* object) {
  std::lock_guard<std::mutex> lock(deferred_mutex_);
  deferred_.push_back(object);
  // One outstanding task is enough, as a drain takes the whole queue: of three objects queued
  // before it runs, the first gives true and the other two false.
  bool post = drain_tasks_ && !drain_posted_;
  if (post) drain_posted_ = true;
  return post;
}

void EngineBase::PostDrain(EngineBase* engine) { CefPostTask(TID_RENDERER, new DrainTask(engine)); }

void EngineBase::Defer(EngineOwned* object) {
  if (Queue(object)) PostDrain(this);
}

void EngineBase::DrainDeferred() {
  for (;;) {
    std::vector<EngineOwned*> batch;
    {
      // The lock covers the swap but not the Destroy calls, since a destructor may defer more
      // objects and would lock the same mutex again. Those land in the emptied deferred_ and the
      // next round takes them.
      std::lock_guard<std::mutex> lock(deferred_mutex_);
      batch.swap(deferred_);
      drain_posted_ = false;
    }
    if (batch.empty()) return;
    for (EngineOwned* object : batch) object->Destroy();
  }
}

void EngineBase::DropRoots() {
  // Starts again from the head each round, because ResetRoot may destroy other wrappers and a
  // saved next pointer could dangle.
  while (roots_) {
    EngineRooted* node = roots_;
    UnlinkRoot(node);
    node->ResetRoot();
  }
}

void EngineBase::LinkRoot(EngineRooted* node) {
  node->engine_ = this;
  node->prev_ = nullptr;
  node->next_ = roots_;
  if (roots_) roots_->prev_ = node;
  roots_ = node;
}

void EngineBase::UnlinkRoot(EngineRooted* node) {
  if (node->prev_)
    node->prev_->next_ = node->next_;
  else if (roots_ == node)
    roots_ = node->next_;
  if (node->next_) node->next_->prev_ = node->prev_;
  node->prev_ = node->next_ = nullptr;
  node->engine_ = nullptr;
}

}  // namespace runtime::webkit
