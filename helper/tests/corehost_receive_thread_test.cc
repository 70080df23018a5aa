// The receive thread with a real queue and a page in the test kit: delivery
// order, malformed messages and the one dropped-connection call.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "corehost/receive_thread.h"
#include "helper_test_support.h"
#include "queues/json_msg.h"

namespace {

class ReceiveThreadTest : public helper_test::PageTest {
 protected:
  void SetUp() override {
    ASSERT_EQ("ok", eval("var got = [];"
                         "function onMessage(a, b, n) { got.push([a, b, n, typeof n]); }"
                         "function onDropped() { got.push('dropped:' + arguments.length); }"
                         "'ok'"));
    qbridge_init(nullptr);
    queue_ = json_msg_queue_create();
    ASSERT_NE(nullptr, queue_);
  }
  void TearDown() override { json_msg_queue_destroy(queue_); }

  // Runs a receive thread over what the queue holds, closed, and delivers.
  std::string drain() {
    runThread();
    renderer_->RunUntilIdle();
    return eval("JSON.stringify(got)");
  }

  // The thread's tasks are posted, not yet run.
  void runThread() {
    json_msg_queue_close(queue_);
    ReceiveThread* thread =
        new ReceiveThread(queue_, frame_->GetV8Context(), renderer_->Eval(frame_, "onMessage"),
                          renderer_->Eval(frame_, "onDropped"), std::make_shared<DeliveryGate>());
    thread->start();
    thread->join();
    delete thread;  // the posted tasks hold their own references
  }

  a_squeue_t* queue_ = nullptr;
};

TEST_F(ReceiveThreadTest, DeliversInOrderSkipsMalformedThenDropsOnce) {
  ASSERT_TRUE(json_msg_send(queue_, 1, "{\"a\":1}", "first"));
  // Two parts: not a JSON message.
  mmsg_part_t parts[2] = {{"\x02\0\0\0", 4}, {"x", 2}};
  ASSERT_TRUE(mmsg_queue_push(queue_, parts, 2));
  ASSERT_TRUE(json_msg_send(queue_, 4294967295u, "", "caf\xC3\xA9"));
  ASSERT_TRUE(json_msg_send(queue_, 0, "third", "3"));

  EXPECT_EQ(
      "[[\"first\",\"{\\\"a\\\":1}\",1,\"number\"],"
      "[\"caf\xC3\xA9\",\"\",4294967295,\"number\"],"
      "[\"3\",\"third\",0,\"number\"],"
      "\"dropped:0\"]",
      drain());
  EXPECT_NE(std::string::npos, home_.browserLog().find("Bad JSON message from Python."));
}

TEST_F(ReceiveThreadTest, ThrowingCallbackDoesNotStopLaterDeliveries) {
  ASSERT_EQ("ok", eval("var calls = 0; onMessage = function (a) { calls++; got.push(a);"
                       " if (calls == 1) throw new Error('page bug'); }; 'ok'"));
  ASSERT_TRUE(json_msg_send(queue_, 1, "", "one"));
  ASSERT_TRUE(json_msg_send(queue_, 2, "", "two"));
  EXPECT_EQ("[\"one\",\"two\",\"dropped:0\"]", drain());
}

TEST_F(ReceiveThreadTest, TasksForAPageThatHasGoneDoNothing) {
  ASSERT_TRUE(json_msg_send(queue_, 1, "", "late"));
  runThread();
  renderer_->Reload(frame_);
  ASSERT_EQ("ok", eval("var got = []; 'ok'"));
  renderer_->RunUntilIdle();
  EXPECT_EQ("[]", eval("JSON.stringify(got)"));
}

TEST_F(ReceiveThreadTest, ClosedEmptyQueueOnlyDrops) { EXPECT_EQ("[\"dropped:0\"]", drain()); }

}  // namespace
