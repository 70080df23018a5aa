/*
 * Exercises the linked list of asllist.h: order, element memory, freeing, and the checks that stop
 * the process. ListTest installs the counting context before every test, so the counters start at
 * zero, and sets up an empty list for Item. BrokenListTest builds on that fixture, sets just one
 * end of the list by hand and expects the next push or pop to abort.
 */
#include <gtest/gtest.h>

#include "counting_context.h"
#include "queues/asllist.h"

namespace {

// The list functions take and return a pointer to the whole Item, so link has to stay the first
// member.
struct Item {
    a_sllist_elem_t link;
    int value;
    char payload[20];
};

class ListTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        counting_context_install();
        a_sllist_init(&list, sizeof(Item));
    }

    // The list holds the item afterwards; the returned pointer is good until the item is freed.
    Item *push(int value)
    {
        auto *item = static_cast<Item *>(a_sllist_elem_new(&list));
        item->value = value;
        a_sllist_push_back(&list, item);
        return item;
    }

    a_sllist_t list;
};

TEST_F(ListTest, PopsInPushOrderAndEmptiesBothEnds)
{
    EXPECT_TRUE(a_sllist_empty(&list));
    EXPECT_EQ(a_sllist_pop_front(&list), nullptr);
    for (int i = 1; i <= 3; i++)
        push(i);
    EXPECT_FALSE(a_sllist_empty(&list));
    for (int i = 1; i <= 3; i++) {
        auto *item = static_cast<Item *>(a_sllist_pop_front(&list));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->value, i);
        // A popped element is detached, even though others were still queued behind it.
        EXPECT_EQ(item->link.next, nullptr);
        a_sllist_elem_free(item);
    }
    EXPECT_TRUE(a_sllist_empty(&list));
    EXPECT_EQ(list.tail, nullptr);
    // The list stays usable after it was emptied.
    push(4);
    EXPECT_EQ(list.head, list.tail);
    a_sllist_free_all(&list);
    // Four allocations: three items freed one by one, the fourth by a_sllist_free_all.
    EXPECT_EQ(counting_allocations(), counting_releases());
}

TEST_F(ListTest, NewElementsAreZeroedAndOfTheListsSize)
{
    auto *item = static_cast<Item *>(a_sllist_elem_new(&list));
    ASSERT_NE(item, nullptr);
    const auto *bytes = reinterpret_cast<const unsigned char *>(item);
    for (size_t i = 0; i < sizeof(Item); i++)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // A pushed element's stale link is reset.
    item->link.next = reinterpret_cast<a_sllist_elem_t *>(item);
    a_sllist_push_back(&list, item);
    EXPECT_EQ(item->link.next, nullptr);
    a_sllist_free_all(&list);
}

TEST_F(ListTest, FreeAllReleasesEveryElement)
{
    for (int i = 0; i < 5; i++)
        push(i);
    a_sllist_free_all(&list);
    EXPECT_EQ(counting_allocations(), 5);
    EXPECT_EQ(counting_releases(), 5);
    EXPECT_TRUE(a_sllist_empty(&list));
    EXPECT_EQ(list.tail, nullptr);
}

struct BrokenList {
    const char *name;
    bool head_set;  // otherwise the tail is set
    bool pop;       // otherwise push
    const char *message;
};

class BrokenListTest : public ListTest, public ::testing::WithParamInterface<BrokenList> {};

TEST_P(BrokenListTest, StopsTheProcessNamingTheCheck)
{
    const BrokenList &c = GetParam();
    // Lives on the stack and is never freed. The parent process keeps the damaged list, which does
    // no harm because ListTest has no TearDown that walks it.
    Item stray{};
    if (c.head_set)
        list.head = &stray.link;
    else
        list.tail = &stray.link;
    // The block runs in a child process, and the message is matched as a regular expression
    // against the child's stderr, where a_assert_fail writes.
    EXPECT_DEATH(
        {
            if (c.pop) {
                a_sllist_pop_front(&list);
            } else {
                Item extra{};
                a_sllist_push_back(&list, &extra);
            }
        },
        c.message);
}

// Covers both one-sided states for both operations. The pattern leaves the line number open but
// fixes the function and the condition, so an abort from another check does not pass.
INSTANTIATE_TEST_SUITE_P(
    Invariant, BrokenListTest,
    ::testing::Values(
        BrokenList{"PushTailWithoutHead", false, false,
                   "asllist.c:[0-9]+: a_sllist_push_back: Assertion `list->tail == NULL' failed"},
        BrokenList{"PushHeadWithoutTail", true, false,
                   "asllist.c:[0-9]+: a_sllist_push_back: Assertion `list->tail != NULL' failed"},
        BrokenList{"PopTailWithoutHead", false, true,
                   "asllist.c:[0-9]+: a_sllist_pop_front: Assertion `list->tail == NULL' failed"},
        BrokenList{"PopHeadWithoutTail", true, true,
                   "asllist.c:[0-9]+: a_sllist_pop_front: Assertion `list->tail != NULL' failed"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
