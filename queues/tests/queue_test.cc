/*
 * Tests the queue of asqueue.h, first from one thread and then with consumers blocked in
 * a_squeue_pop. Elements come from make, pass to the queue on a successful push and come back
 * through take, which frees them. TearDown destroys the queue and then compares allocations with
 * releases, so an element lost on any of these paths fails the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "counting_context.h"
#include "queues/asqueue.h"

namespace {

struct Item {
    a_sllist_elem_t link;
    int value;
};

class QueueTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        counting_context_install();
        ASSERT_EQ(a_squeue_init(&q, sizeof(Item)), 1);
    }

    void TearDown() override
    {
        a_squeue_destroy(&q);
        EXPECT_EQ(counting_allocations(), counting_releases()) << "elements leaked or freed twice";
    }

    Item *make(int value)
    {
        auto *item = static_cast<Item *>(a_squeue_elem_new(&q));
        item->value = value;
        return item;
    }

    int take(void *elem)
    {
        auto *item = static_cast<Item *>(elem);
        // -1 stands for a null element, so the values used in these tests are not negative.
        int value = item == nullptr ? -1 : item->value;
        a_squeue_elem_free(item);
        return value;
    }

    a_squeue_t q;
};

TEST_F(QueueTest, HandsOutInOrderWithAndWithoutWaiting)
{
    EXPECT_EQ(a_squeue_is_open(&q), 1);
    // Only the nowait call is used on an empty open queue here; a_squeue_pop would block the
    // test's single thread.
    EXPECT_EQ(a_squeue_pop_nowait(&q), nullptr);
    for (int i = 1; i <= 3; i++)
        ASSERT_EQ(a_squeue_push(&q, make(i)), 1);
    EXPECT_EQ(take(a_squeue_pop(&q)), 1);
    EXPECT_EQ(take(a_squeue_pop_nowait(&q)), 2);
    EXPECT_EQ(take(a_squeue_pop(&q)), 3);
    EXPECT_EQ(a_squeue_pop_nowait(&q), nullptr);
}

TEST_F(QueueTest, ClosedQueueDrainsThenReturnsNullWithoutBlocking)
{
    ASSERT_EQ(a_squeue_push(&q, make(1)), 1);
    ASSERT_EQ(a_squeue_push(&q, make(2)), 1);
    a_squeue_close(&q);
    a_squeue_close(&q);  // idempotent
    EXPECT_EQ(a_squeue_is_open(&q), 0);
    EXPECT_EQ(take(a_squeue_pop(&q)), 1);
    EXPECT_EQ(take(a_squeue_pop(&q)), 2);
    EXPECT_EQ(a_squeue_pop(&q), nullptr);
    // Asked again because the closed state lasts: the first null does not use it up.
    EXPECT_EQ(a_squeue_pop(&q), nullptr);
    EXPECT_EQ(a_squeue_pop_nowait(&q), nullptr);
}

TEST_F(QueueTest, PushOnClosedQueueFailsAndLeavesElementToCaller)
{
    a_squeue_close(&q);
    Item *item = make(5);
    EXPECT_EQ(a_squeue_push(&q, item), 0);
    EXPECT_EQ(a_squeue_pop_nowait(&q), nullptr);
    EXPECT_EQ(item->value, 5);
    // The refused push did not take the element, so it is still the test's to free.
    a_squeue_elem_free(item);
}

TEST_F(QueueTest, DestroyFreesWhatIsStillQueued)
{
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(a_squeue_push(&q, make(i)), 1);
    // TearDown destroys the queue and checks that all four were released.
}

// Consumers blocked on the empty queue all wake for the event under test: each
// for a message of its own, or all of them for the close. The main thread waits
// until they have entered a_squeue_pop.
class BlockedConsumerTest : public QueueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BlockedConsumerTest, WakeForMessagesOrClose)
{
    const bool close = GetParam();
    constexpr int kConsumers = 3;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> sum{0};
    std::vector<std::thread> consumers;
    for (int i = 0; i < kConsumers; i++) {
        consumers.emplace_back([&] {
            // Counted before the call, so it shows only that the thread is about to enter
            // a_squeue_pop.
            started++;
            sum += take(a_squeue_pop(&q));
            finished++;
        });
    }
    while (started < kConsumers)
        std::this_thread::yield();
    // Gives the threads time to get from the counter into the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(finished.load(), 0) << "pop returned on an empty open queue";
    if (close) {
        a_squeue_close(&q);
    } else {
        for (int i = 1; i <= kConsumers; i++)
            ASSERT_EQ(a_squeue_push(&q, make(i)), 1);
    }
    // A lost wake-up shows here as a join that does not return. Joining also has to come before
    // TearDown destroys the queue the threads use.
    for (auto &consumer : consumers)
        consumer.join();
    // Which consumer gets which message is open, but the sum is not: 6 for the three messages, or
    // -1 from each of three nulls, -3, for the close.
    EXPECT_EQ(sum.load(), close ? -kConsumers : 1 + 2 + 3);
}

INSTANTIATE_TEST_SUITE_P(Event, BlockedConsumerTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Close" : "Push"; });

}  // namespace
