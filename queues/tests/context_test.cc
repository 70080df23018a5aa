/*
 * Checks which allocator contexts qbridge_init accepts as current, and that a_malloc, a_calloc and
 * a_free go through the current one. The tests share the global a_ctx, so each clears it first,
 * directly or through counting_context_install, and none relies on what an earlier test left
 * there.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "counting_context.h"
#include "queues/a_context.h"

namespace {

void *no_malloc(size_t) { return nullptr; }
void *no_calloc(size_t, size_t) { return nullptr; }
void no_free(void *) {}

TEST(QbridgeInit, FollowsTheAdoptionRules)
{
    a_ctx = nullptr;
    a_context_t foreign = {A_CONTEXT_VERSION, no_malloc, no_calloc, no_free};
    a_context_t version2 = {2, malloc, calloc, free};

    a_context_t *builtin = qbridge_init(nullptr);
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->version, 1);
    EXPECT_EQ(builtin->allocate, &malloc);
    EXPECT_EQ(builtin->allocate_zeroed, &calloc);
    EXPECT_EQ(builtin->release, &free);
    EXPECT_EQ(qbridge_init(nullptr), builtin);
    // The version matches here; the refusal comes from another context already being current.
    EXPECT_EQ(qbridge_init(&foreign), nullptr);
    EXPECT_EQ(qbridge_init(&version2), nullptr);
    EXPECT_EQ(qbridge_init(builtin), builtin) << "the current context may be adopted again";
    EXPECT_EQ(a_ctx, builtin);
}

TEST(QbridgeInit, AdoptsAForeignContextWhenNoneIsCurrent)
{
    a_ctx = nullptr;
    // Uses the ordinary C functions, so the version is the one thing that can get it refused.
    a_context_t version2 = {2, malloc, calloc, free};
    EXPECT_EQ(qbridge_init(&version2), nullptr);
    EXPECT_EQ(a_ctx, nullptr) << "a refused context must not become current";

    a_context_t *counting = counting_context();
    EXPECT_EQ(qbridge_init(counting), counting);
    EXPECT_EQ(qbridge_init(nullptr), counting);
    EXPECT_EQ(qbridge_init(counting), counting);
}

TEST(ContextMemory, GoesThroughTheCurrentContext)
{
    counting_context_install();
    void *a = a_malloc(16);
    void *b = a_calloc(4, 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(static_cast<unsigned char *>(b)[i], 0);
    // One per call, whatever the size: a_malloc(16) and a_calloc(4, 8), which gives 32 bytes.
    EXPECT_EQ(counting_allocations(), 2);
    a_free(a);
    a_free(b);
    EXPECT_EQ(counting_releases(), 2);
}

}  // namespace
