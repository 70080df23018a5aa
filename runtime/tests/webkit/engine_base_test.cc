// The engine-neutral part of an engine: deletions handed to the renderer
// thread, rooted wrappers dropped when the engine stops, one engine at a time.
#include "webkit/render/engine_base.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "loop_helpers.h"

namespace {

using runtime::webkit::DeleteOnEngineThread;
using runtime::webkit::EngineBase;
using runtime::webkit::EngineOwned;
using runtime::webkit::EngineRooted;

// An engine with nothing of its own: what the ports do around the shared part.
class FakeEngine : public EngineBase {
 public:
  ~FakeEngine() override { Shutdown(); }
  bool Start() {
    if (runtime::webkit::t_current_engine || !Claim()) return false;
    BindThread();
    return true;
  }
  void Shutdown() override {
    if (runtime::webkit::t_current_engine != this) return;
    DrainDeferred();
    DropRoots();
    Unclaim();
    UnbindThread();
    DrainDeferred();
  }
  void CollectGarbage() override { DrainDeferred(); }
};

// Records the thread it is deleted on; may defer another object as it goes,
// as a released handler drops the values it held.
struct Tracked : EngineOwned {
  Tracked(std::vector<std::thread::id>* deleted_on, EngineBase* engine = nullptr,
          Tracked* then = nullptr)
      : deleted_on(deleted_on), engine(engine), then(then) {}
  ~Tracked() override {
    deleted_on->push_back(std::this_thread::get_id());
    if (then) engine->Defer(then);
  }
  std::vector<std::thread::id>* deleted_on;
  EngineBase* engine;
  Tracked* then;
};

class Wrapper : public EngineRooted {
 public:
  Wrapper(EngineBase* engine, int* resets) : resets_(resets) { LinkRoot(engine); }
  // Resetting may let go of other wrappers, as a context drops its global's.
  void ResetRoot() override {
    ++*resets_;
    UnlinkRoot();
    dependent.reset();
  }
  std::unique_ptr<Wrapper> dependent;

 private:
  int* resets_;
};

class EngineBaseTest : public ::testing::Test {
 protected:
  runtime::testkit::BoundThread renderer_{TID_RENDERER};
  FakeEngine engine_;
};

TEST_F(EngineBaseTest, DeletionsFromOtherThreadsWaitForTheRendererThread) {
  ASSERT_TRUE(engine_.Start());
  std::vector<std::thread::id> deleted_on;  // written on one thread at a time
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) DeleteOnEngineThread(new Tracked(&deleted_on));
  });
  worker.join();
  EXPECT_TRUE(deleted_on.empty());
  ASSERT_TRUE(renderer_.RunUntil([&] { return deleted_on.size() == 50; }));
  for (std::thread::id id : deleted_on) EXPECT_EQ(std::this_thread::get_id(), id);

  // On the engine's own thread a deletion happens at once.
  DeleteOnEngineThread(new Tracked(&deleted_on));
  EXPECT_EQ(51u, deleted_on.size());

  // Once no engine runs, on whichever thread lets go.
  engine_.Shutdown();
  std::thread::id worker_id;
  std::thread late([&] {
    worker_id = std::this_thread::get_id();
    DeleteOnEngineThread(new Tracked(&deleted_on));
  });
  late.join();
  ASSERT_EQ(52u, deleted_on.size());
  EXPECT_EQ(worker_id, deleted_on.back());
}

TEST_F(EngineBaseTest, DeferredDeletionsWaitForADrainThatTakesWhatTheyDefer) {
  ASSERT_TRUE(engine_.Start());
  std::vector<std::thread::id> deleted_on;
  engine_.Defer(new Tracked(&deleted_on));
  EXPECT_TRUE(deleted_on.empty());
  ASSERT_TRUE(renderer_.RunUntil([&] { return deleted_on.size() == 1; }));

  Tracked* last = new Tracked(&deleted_on);
  engine_.Defer(new Tracked(&deleted_on, &engine_, new Tracked(&deleted_on, &engine_, last)));
  engine_.DrainDeferred();
  EXPECT_EQ(4u, deleted_on.size());

  // Deferred deletions left when the engine stops go with it.
  engine_.Defer(new Tracked(&deleted_on));
  engine_.Shutdown();
  EXPECT_EQ(5u, deleted_on.size());
}

TEST_F(EngineBaseTest, StoppingResetsEveryWrapperStillLinked) {
  ASSERT_TRUE(engine_.Start());
  int resets = 0;
  std::vector<std::unique_ptr<Wrapper>> held;
  for (int i = 0; i < 4; ++i) held.emplace_back(new Wrapper(&engine_, &resets));
  // One goes before the engine stops; one, still linked, is let go of by
  // another's reset (the newest are reset first).
  held[1].reset();
  held[2]->dependent = std::move(held[0]);
  engine_.Shutdown();
  EXPECT_EQ(2, resets);
  // The dead wrappers outlive the engine harmlessly.
  held.clear();
  EXPECT_EQ(2, resets);
}

TEST_F(EngineBaseTest, OneEngineRunsAtATime) {
  ASSERT_TRUE(engine_.Start());
  FakeEngine second;
  std::thread other([&] { EXPECT_FALSE(second.Start()); });
  other.join();
  engine_.Shutdown();
  EXPECT_TRUE(second.Start());
  second.Shutdown();
}

}  // namespace
