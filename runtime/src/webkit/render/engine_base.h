// What every engine port keeps the same way around its engine: the wrappers
// that hold engine references, dropped together when the engine stops
// whoever still holds them, and the deletions that must wait for the engine
// thread or for the end of a collection.
//
// Only one engine runs at a time in a process, on the thread bound as
// TID_RENDERER. Everything here except Defer and DeleteOnEngineThread is
// called on the engine's thread.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_ENGINE_BASE_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_ENGINE_BASE_H_

#include <mutex>
#include <vector>

namespace runtime::webkit {

// Something whose destruction must happen on the engine thread, outside a
// garbage collection: it holds engine roots or references that may.
class EngineOwned {
 public:
  virtual ~EngineOwned() {}
  // Called on the engine thread (or anywhere once no engine runs) when the
  // object may go; deletes it unless it has holders of its own.
  virtual void Destroy() { delete this; }
};

// Deletes `object` now when called on the engine thread or when no engine
// runs; otherwise hands it to the engine thread (any thread may call this).
void DeleteOnEngineThread(EngineOwned* object);

class EngineBase;

// The engine of the calling thread, set while an engine runs on it (see
// BindThread): a cheap check for every value operation. __thread rather than
// thread_local, which other files reach through an initialisation wrapper: a
// check on every read, and one whose null test GCC 12 miscompiles under UBSan.
extern __thread EngineBase* t_current_engine;

// A wrapper that holds an engine root or reference. The engine keeps a list
// of them so that it can drop every one before it is destroyed.
class EngineRooted {
 public:
  EngineRooted() {}
  virtual ~EngineRooted();
  EngineRooted(const EngineRooted&) = delete;
  EngineRooted& operator=(const EngineRooted&) = delete;

  // Drops the root for good; the wrapper is dead from now on.
  virtual void ResetRoot() = 0;

 protected:
  // Links into `engine`'s list (none when null); call once the root is set.
  void LinkRoot(EngineBase* engine);
  void UnlinkRoot();

 private:
  friend class EngineBase;
  EngineBase* engine_ = nullptr;
  EngineRooted* prev_ = nullptr;
  EngineRooted* next_ = nullptr;
};

// The engine of a port, as a render host holds it.
class EngineBase {
 public:
  virtual ~EngineBase();
  EngineBase(const EngineBase&) = delete;
  EngineBase& operator=(const EngineBase&) = delete;

  // Drops every root and stops the engine. Idempotent; the port's destructor
  // calls it.
  virtual void Shutdown() = 0;
  // A full collection, then the deletions it made due.
  virtual void CollectGarbage() = 0;

  // Queues `object` for deletion on the engine thread (safe inside a
  // collection, and from any thread while the engine is alive); a task on
  // the renderer thread deletes it unless a drain comes first.
  void Defer(EngineOwned* object);
  // Deletes what was deferred, and what those deletions defer.
  void DrainDeferred();

 protected:
  EngineBase() {}

  // Makes this the process's running engine, the one other threads hand
  // their deletions to, and lets Defer post drain tasks. False when another
  // engine runs.
  bool Claim();
  // No engine runs in the process any more.
  void Unclaim();
  // The calling thread is this engine's from now on (t_current_engine), or
  // no engine's.
  void BindThread();
  static void UnbindThread();
  // Defer posts no drain task from now on (for a final collection, after
  // which nothing would run the task); the next Claim posts again.
  void StopDrainTasks();

  // Unlinks every rooted wrapper and resets it.
  void DropRoots();

 private:
  friend class EngineRooted;
  friend void DeleteOnEngineThread(EngineOwned* object);

  // Queues `object`; true when the caller must post a drain task, which it
  // does with PostDrain outside any lock of its own.
  bool Queue(EngineOwned* object);
  static void PostDrain(EngineBase* engine);
  void LinkRoot(EngineRooted* node);
  void UnlinkRoot(EngineRooted* node);

  EngineRooted* roots_ = nullptr;
  std::mutex deferred_mutex_;
  std::vector<EngineOwned*> deferred_;
  bool drain_posted_ = false;
  bool drain_tasks_ = false;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_ENGINE_BASE_H_
