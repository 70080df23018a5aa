// A render process that stops reading its channel: sends from the browser
// process never wait for it, what it has not read reaches it once it reads
// again, and one that never reads is given up.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ipc/ipc_channel.h"
#include "runtime_fixture.h"

namespace runtime_test {

namespace {

// Watches the steps this thread takes: one that does not return within the
// limit is reported by name and unblocked by closing the channel, so the test
// ends either way.
class Watchdog {
 public:
  Watchdog(CefRefPtr<CefRenderProcessHost> host, std::chrono::milliseconds limit)
      : host_(host), limit_(limit), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Step(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = name;
    ++steps_;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      int seen = steps_;
      bool moved = wake_.wait_for(lock, limit_, [&] { return done_ || steps_ != seen; });
      if (!moved) {
        ADD_FAILURE() << "step '" << step_ << "' hung for " << limit_.count() << " ms";
        host_->Close();
        return;
      }
    }
  }

  CefRefPtr<CefRenderProcessHost> host_;
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string step_ = "start";
  int steps_ = 0;
  bool done_ = false;
  std::thread thread_;
};

class StalledPeerTest : public RuntimeTest {
 protected:
  void StopReading(int ms) {
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("Test.StopReading");
    m->GetArgumentList()->SetInt(0, ms);
    ASSERT_TRUE(host_->SendProcessMessage(browser_, m));
  }
  CefRefPtr<CefProcessMessage> Big(int k, size_t size) {
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("Test.Big");
    m->GetArgumentList()->SetInt(0, k);
    m->GetArgumentList()->SetString(1, std::string(size, 'b'));
    return m;
  }
};

TEST_F(StalledPeerTest, SendsDoNotWaitAndArriveInOrderOnceItReadsAgain) {
  ASSERT_TRUE(WaitFor("message", "Test.BrowserCreated"));
  StopReading(1500);
  // Far more than the socket holds; each send returns at once.
  constexpr int kCount = 32;
  {
    Watchdog watchdog(host_, std::chrono::milliseconds(500));
    for (int k = 0; k < kCount; ++k) {
      watchdog.Step("send of message " + std::to_string(k) + " of 256 KiB");
      EXPECT_TRUE(host_->SendProcessMessage(browser_, Big(k, 256 << 10)));
    }
    watchdog.Step("a load request");
    EXPECT_TRUE(host_->LoadURL(browser_, FileURL("none.html")));
  }
  // Generous: under the thread sanitizer on two cores the copies are slow.
  ASSERT_TRUE(RunUntil([&] { return Messages("Test.Received").size() == kCount; }, 40000))
      << Messages("Test.Received").size() << " of " << kCount << " arrived";
  std::vector<Event> received = Messages("Test.Received");
  for (int k = 0; k < kCount; ++k) EXPECT_EQ(received[k].args[1], "i:" + std::to_string(k));
  EXPECT_TRUE(WaitFor("load-error"));
  EXPECT_TRUE(host_->IsConnected());
}

TEST_F(StalledPeerTest, ARenderProcessThatNeverReadsIsGivenUp) {
  ASSERT_TRUE(WaitFor("message", "Test.BrowserCreated"));
  StopReading(60000);
  const size_t piece = 4 << 20;
  const int pieces = static_cast<int>(cef_ipc::kMaxQueuedBytes / piece) + 2;
  int refused_at = -1;
  {
    Watchdog watchdog(host_, std::chrono::milliseconds(2000));
    for (int k = 0; k < pieces && refused_at < 0; ++k) {
      watchdog.Step("send of message " + std::to_string(k) + " of 4 MiB");
      if (!host_->SendProcessMessage(browser_, Big(k, piece))) refused_at = k;
    }
  }
  EXPECT_GE(refused_at, static_cast<int>(cef_ipc::kMaxQueuedBytes / piece) - 1);
  // The channel is shut down: the render process's end is reported.
  ASSERT_TRUE(WaitFor("gone"));
  EXPECT_FALSE(host_->IsConnected());
}

}  // namespace

}  // namespace runtime_test
