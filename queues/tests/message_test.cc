/*
 * Tests messages from raw bytes up to the queue. Buffer lays out messages by hand, which lets the
 * decoding tests feed in damaged ones that json_msg_send would not build. MessageTest supplies a
 * queue on the counting context and, once the queue is destroyed, compares allocations with
 * releases, so every test using it is a leak test too. A message that was received belongs to the
 * test and must be freed before that comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "counting_context.h"
#include "queues/json_msg.h"

namespace {

// Builds raw message buffers, field by field, in host byte order.
struct Buffer {
    std::vector<unsigned char> bytes;

    Buffer &i32(int32_t value)
    {
        auto *p = reinterpret_cast<const unsigned char *>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
        return *this;
    }
    Buffer &raw(const std::string &text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A part is its length as four bytes, then the content: "xy" takes 4 + 2 = 6 bytes.
    Buffer &part(const std::string &content) { return i32(int32_t(content.size())).raw(content); }

    // An element over these bytes, for the decoding functions.
    mmsg_queue_elem_t elem()
    {
        // The element borrows the bytes, so the Buffer must outlive it and must not grow
        // meanwhile.
        mmsg_queue_elem_t e{};
        e.data = bytes.data();
        e.size = uint32_t(bytes.size());
        return e;
    }
};

// The length is given because the bytes of a small number contain zeros, which would end a C
// string early.
std::string number(uint32_t value) { return std::string(reinterpret_cast<char *>(&value), 4); }

// The message json_msg_send(q, 7, "a", "bc") must build.
Buffer sevenABc()
{
    // 4 bytes of count, then 4 + 4, 4 + 2 and 4 + 3 for the parts, 25 in all. The lengths 2 and 3
    // take in each text's terminating zero, which is part of the message.
    return Buffer().i32(3).part(number(7)).part(std::string("a", 2)).part(std::string("bc", 3));
}

class MessageTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        counting_context_install();
        q = json_msg_queue_create();
        ASSERT_NE(q, nullptr);
    }

    void TearDown() override
    {
        // Lifts a limit that a test may have left in place.
        counting_fail_after(-1);
        json_msg_queue_destroy(q);
        // Compared only after the destroy, since the queue and whatever is still in it count as
        // allocations until then.
        EXPECT_EQ(counting_allocations(), counting_releases()) << "memory leaked or freed twice";
    }

    a_squeue_t *q = nullptr;
};

TEST_F(MessageTest, SendBuildsTheDocumentedBufferAndDecodesBack)
{
    ASSERT_EQ(json_msg_send(q, 7, "a", "bc"), 1);
    mmsg_queue_elem_t *elem = json_msg_receive_raw(q, 0);
    ASSERT_NE(elem, nullptr);
    ASSERT_EQ(elem->size, 25u);
    EXPECT_EQ(std::memcmp(elem->data, sevenABc().bytes.data(), 25), 0);
    EXPECT_EQ(mmsg_get_num_parts(elem), 3);

    uint32_t n = 0;
    const char *t1 = nullptr, *t2 = nullptr;
    // The first text lies at offset 16: 4 for the count, 4 + 4 for the number's part and 4 for the
    // text's own length.
    ASSERT_EQ(json_msg_decode(elem, &n, &t1, &t2), 1);
    EXPECT_EQ(n, 7u);
    EXPECT_STREQ(t1, "a");
    EXPECT_STREQ(t2, "bc");
    // The texts are read in place, inside the buffer.
    EXPECT_EQ(t1, static_cast<const char *>(elem->data) + 16);
    // Comes last, because t1 and t2 point into the buffer that goes with the element.
    json_msg_free(elem);
}

TEST_F(MessageTest, ReceiveGivesMessagesInOrderWithTheirValues)
{
    // The largest number shows that no value is reserved as an error mark. The empty texts still
    // travel as one-byte parts holding the terminator; a part of length 0 is refused, as the
    // EmptyText case shows.
    ASSERT_EQ(json_msg_send(q, 0xFFFFFFFFu, "", ""), 1);
    ASSERT_EQ(json_msg_send(q, 2, "{\"k\": \"caf\xc3\xa9\"}", "cmd"), 1);
    uint32_t n = 0;
    const char *t1 = nullptr, *t2 = nullptr;

    mmsg_queue_elem_t *first = json_msg_receive(q, &n, &t1, &t2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(n, 0xFFFFFFFFu);
    EXPECT_STREQ(t1, "");
    EXPECT_STREQ(t2, "");
    mmsg_queue_elem_t *second = json_msg_receive_nowait(q, &n, &t1, &t2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(n, 2u);
    EXPECT_STREQ(t1, "{\"k\": \"caf\xc3\xa9\"}");
    EXPECT_STREQ(t2, "cmd");
    // The first message stays valid while the second is in hand.
    EXPECT_EQ(mmsg_get_num_parts(first), 3);
    json_msg_free(first);
    json_msg_free(second);
    EXPECT_EQ(json_msg_receive_nowait(q, &n, &t1, &t2), nullptr);
}

struct Malformed {
    const char *name;
    Buffer buffer;
};

// GoogleTest finds this by overload and prints the case's name instead of the object's bytes.
void PrintTo(const Malformed &m, std::ostream *os) { *os << m.name; }

class MalformedTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedTest, IsNotAJsonMessageAndLeavesOutputsAlone)
{
    Buffer buffer = GetParam().buffer;
    mmsg_queue_elem_t elem = buffer.elem();
    // Marker values: outputs may be written only once the whole message has been checked. In
    // UnterminatedSecondText the number and the first text are fine, yet neither may come out.
    uint32_t n = 42;
    const char *t1 = "untouched", *t2 = "untouched";
    EXPECT_EQ(json_msg_decode(&elem, &n, &t1, &t2), 0);
    EXPECT_EQ(n, 42u);
    EXPECT_STREQ(t1, "untouched");
    EXPECT_STREQ(t2, "untouched");
}

// The length 2 keeps the terminating zero, making this a valid text part.
const std::string a0("a", 2);

// Most cases break one rule of the layout: the number of parts, the size of the number, a length
// that leaves the buffer, or a missing terminator. LengthPastEnd, for example, announces 50 bytes
// where 2 follow.
INSTANTIATE_TEST_SUITE_P(
    Decode, MalformedTest,
    ::testing::Values(
        Malformed{"Empty", Buffer()},
        Malformed{"ShortCount", Buffer().raw("\3\0\0")},
        Malformed{"NoParts", Buffer().i32(0)},
        Malformed{"NegativeCount", Buffer().i32(-3)},
        Malformed{"OnePart", Buffer().i32(1).part(number(7))},
        Malformed{"TwoParts", Buffer().i32(2).part(number(7)).part(a0)},
        Malformed{"FourParts", Buffer().i32(4).part(number(7)).part(a0).part(a0).part(a0)},
        Malformed{"ThreeByteNumber", Buffer().i32(3).part("\7\0\0").part(a0).part(a0)},
        Malformed{"FiveByteNumber", Buffer().i32(3).part(number(7) + '\0').part(a0).part(a0)},
        Malformed{"LengthPastEnd", Buffer().i32(3).part(number(7)).part(a0).i32(50).raw(a0)},
        Malformed{"NegativeLength", Buffer().i32(3).part(number(7)).i32(-6).raw(a0).part(a0)},
        Malformed{"EmptyText", Buffer().i32(3).part(number(7)).part("").part(a0)},
        Malformed{"UnterminatedFirstText", Buffer().i32(3).part(number(7)).part("ab").part(a0)},
        Malformed{"UnterminatedSecondText", Buffer().i32(3).part(number(7)).part(a0).part("b")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageDecode, EveryTruncationOfAValidMessageIsRejected)
{
    Buffer full = sevenABc();
    // Runs through lengths 0 to 24; the whole message has 25 bytes.
    for (size_t length = 0; length < full.bytes.size(); length++) {
        // Copy into a buffer of exactly this size, so a read past it is caught
        // by the sanitizer builds.
        Buffer cut;
        cut.bytes.assign(full.bytes.begin(), full.bytes.begin() + length);
        cut.bytes.shrink_to_fit();
        mmsg_queue_elem_t elem = cut.elem();
        uint32_t n = 0;
        const char *t1, *t2;
        EXPECT_EQ(json_msg_decode(&elem, &n, &t1, &t2), 0) << "length " << length;
    }
}

TEST(MessageParts, ReportsCountsAndBoundsAsDocumented)
{
    // 4 + (4 + 2) + 4 + (4 + 1) = 19 bytes. The "z" is the last of them, which is why the third
    // part's data is expected one byte before the end.
    Buffer three = Buffer().i32(3).part("xy").part("").part("z");
    mmsg_queue_elem_t elem = three.elem();
    mmsg_part_t parts[4];
    int capacity = 4;
    ASSERT_EQ(mmsg_get_parts(&elem, parts, &capacity), 3);
    // The count comes from the return value; capacity still holds the room that was passed in.
    EXPECT_EQ(capacity, 4);
    EXPECT_EQ(parts[0].length, 2);
    EXPECT_EQ(std::memcmp(parts[0].data, "xy", 2), 0);
    EXPECT_EQ(parts[1].length, 0);
    EXPECT_EQ(parts[2].length, 1);
    EXPECT_EQ(parts[2].data, three.bytes.data() + three.bytes.size() - 1);

    capacity = 2;
    EXPECT_EQ(mmsg_get_parts(&elem, parts, &capacity), -1) << "more parts than room";

    Buffer none = Buffer().i32(0), negative = Buffer().i32(-5), tiny = Buffer().raw("\1\0");
    mmsg_queue_elem_t e0 = none.elem(), en = negative.elem(), et = tiny.elem();
    EXPECT_EQ(mmsg_get_parts(&e0, parts, &capacity), 0);
    // A negative count is handed back as it stands, while a buffer too short for the count gives
    // -1. Callers therefore have to test for a value below zero, not for -1 alone.
    EXPECT_EQ(mmsg_get_parts(&en, parts, &capacity), -5);
    EXPECT_EQ(mmsg_get_parts(&et, parts, &capacity), -1);
    EXPECT_EQ(mmsg_get_num_parts(&et), -1);
    EXPECT_EQ(mmsg_get_num_parts(&en), -5);
}

TEST_F(MessageTest, MultiPartMessagesKeepTheirParts)
{
    // Starts with a zero byte, so the test fails if parts are handled as C strings.
    const char blob[] = {'\0', '\1', '\2'};
    // A null pointer is accepted for a part of length 0.
    mmsg_part_t parts[] = {{blob, 3}, {nullptr, 0}, {"tail", 4}};
    ASSERT_EQ(mmsg_queue_push(q, parts, 3), 1);
    ASSERT_EQ(mmsg_queue_push_simple(q, "one", 3), 1);

    mmsg_queue_elem_t *elem = mmsg_queue_pop(q);
    ASSERT_NE(elem, nullptr);
    // The count, then each part with its length: 4 + 7 + 4 + 8 = 23 bytes.
    EXPECT_EQ(elem->size, 4u + (4 + 3) + 4 + (4 + 4));
    mmsg_part_t got[3];
    int capacity = 3;
    ASSERT_EQ(mmsg_get_parts(elem, got, &capacity), 3);
    EXPECT_EQ(std::memcmp(got[0].data, blob, 3), 0);
    EXPECT_EQ(got[1].length, 0);
    EXPECT_EQ(std::string(static_cast<const char *>(got[2].data), 4), "tail");
    mmsg_free(elem);

    elem = mmsg_queue_pop_nowait(q);
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(mmsg_get_num_parts(elem), 1);
    mmsg_free(elem);
}

TEST_F(MessageTest, ReceiversDropWhatDoesNotDecode)
{
    // A one-part message, well formed for the mmsg functions but not a JSON message, which needs
    // three parts.
    ASSERT_EQ(mmsg_queue_push_simple(q, "junk", 4), 1);
    ASSERT_EQ(mmsg_queue_push_simple(q, "junk", 4), 1);
    ASSERT_EQ(json_msg_send(q, 1, "ok", "ok"), 1);
    uint32_t n = 0;
    const char *t1 = nullptr, *t2 = nullptr;
    EXPECT_EQ(json_msg_receive_nowait(q, &n, &t1, &t2), nullptr);
    // Each receive call uses up one message and returns null for a bad one instead of moving on to
    // the next. Null from the waiting call thus does not prove that the queue is closed: here it
    // is open and a good message is still queued.
    EXPECT_EQ(json_msg_receive(q, &n, &t1, &t2), nullptr);
    mmsg_queue_elem_t *elem = json_msg_receive_nowait(q, &n, &t1, &t2);
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(n, 1u);
    json_msg_free(elem);
    // TearDown's balance shows that the dropped messages were freed.
}

TEST_F(MessageTest, ClosedQueueRefusesAndDrains)
{
    ASSERT_EQ(json_msg_send(q, 1, "a", "b"), 1);
    json_msg_queue_close(q);
    // A refused send has to free the message it built, or the balance in TearDown is off.
    EXPECT_EQ(json_msg_send(q, 2, "a", "b"), 0);
    EXPECT_EQ(mmsg_queue_push_simple(q, "x", 1), 0);
    uint32_t n = 0;
    const char *t1, *t2;
    mmsg_queue_elem_t *elem = json_msg_receive(q, &n, &t1, &t2);
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(n, 1u);
    json_msg_free(elem);
    EXPECT_EQ(json_msg_receive(q, &n, &t1, &t2), nullptr);
    // Closed and drained, so even the waiting calls return at once.
    EXPECT_EQ(json_msg_receive_raw(q, 1), nullptr);
}

TEST_F(MessageTest, DestroyFreesQueuedMessagesWithTheirBuffers)
{
    ASSERT_EQ(json_msg_send(q, 1, "a", "b"), 1);
    ASSERT_EQ(mmsg_queue_push_simple(q, "raw", 3), 1);
    // TearDown destroys the queue and checks that both messages were released.
}

TEST_F(MessageTest, RefusedPushesLeaveNothingBehind)
{
    // Out of memory for the buffer, then for the element.
    for (long successes : {0L, 1L}) {
        // With 0 the buffer is refused. With 1 the buffer is granted and the element refused, so
        // the send has to give the buffer back.
        counting_fail_after(successes);
        EXPECT_EQ(json_msg_send(q, 1, "a", "b"), 0) << successes;
        counting_fail_after(-1);
    }
    const mmsg_part_t negative[] = {{"abc", -3}};
    EXPECT_EQ(mmsg_queue_push(q, negative, 1), 0);
    // Nothing may have been queued by the failed calls. The queue is open and empty, so this
    // relies on 0 meaning not to wait.
    EXPECT_EQ(json_msg_receive_raw(q, 0), nullptr);
}

// Does without the MessageTest fixture, whose SetUp needs a queue that was created successfully.
TEST(MessageQueue, CreateFailsWithoutMemory)
{
    counting_context_install();
    counting_fail_after(0);
    EXPECT_EQ(json_msg_queue_create(), nullptr);
    counting_fail_after(-1);
    EXPECT_EQ(counting_allocations(), counting_releases());
}

}  // namespace
