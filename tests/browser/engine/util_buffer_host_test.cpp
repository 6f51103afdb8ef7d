// The engine's byte buffers and queues: byte orders, growth by steps (and the refused growth
// past 2^31), marks, URL-escaped puts; bounded queues that drop their oldest element, growth around
// a wrapped ring, the front, pause, sort, clearing, and the keyed table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/byte_buffer.h"
#include "browser/engine/framework/util/engine_queue.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/browser/suite_fixture.h"

namespace {

class Buffers : public Suite {};

std::string bytes_of(const ByteBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data), size_t(b.buflength));
}

TEST_F(Buffers, PutsAreBigEndianAndGetsLittleEndian) {
    ByteBuffer b;
    BufferInit(&b, 2, 4);
    BufferPutU16(&b, 0x1234);
    BufferPutU32(&b, 0xA1B2C3D4);
    EXPECT_EQ(bytes_of(b), std::string("\x12\x34\xA1\xB2\xC3\xD4", 6));
    BufferSeek(&b, 0);
    EXPECT_EQ(BufferGetU16(&b), 0x3412);
    EXPECT_EQ(BufferGetU32(&b), 0xD4C3B2A1u);
    // Reading past the length is refused and moves nothing.
    uint32_t before = DevAssertCount();
    EXPECT_EQ(BufferGetByte(&b), 0);
    EXPECT_EQ(b.offset, 6);
    EXPECT_GT(DevAssertCount(), before);
    NqMidUnref(BufferDetachMID(&b));
}

TEST_F(Buffers, GrowthTakesWholeSteps) {
    struct Case {
        int32_t size, step, position, more, grown;
    } cases[] = {
        {10, 8, 5, 20, 26},                  // 10 + 8 * (15 / 8 + 1)
        {10, 8, 5, 5, 10},                   // fits: no growth
        {10, 8, 5, 6, 18},                   // one byte short: one step
        {0, 16, 0, 1, 16},  {4, 1, 4, 3, 8}, // 4 + 1 * (3 / 1 + 1)
    };
    for (const Case& c : cases) {
        ByteBuffer b;
        BufferInit(&b, c.size, c.step);
        for (int32_t i = 0; i < c.position; i++)
            BufferPutByte(&b, uint8_t('a' + i));
        ASSERT_EQ(b.size, c.size);
        BufferEnsure(&b, c.more);
        EXPECT_EQ(b.size, c.grown) << c.size << "/" << c.step << " +" << c.more;
        EXPECT_EQ(NqMidGetSize(b.bufMID), c.grown);
        EXPECT_EQ(bytes_of(b), std::string("abcde").substr(0, size_t(c.position)));
        NqMidUnref(BufferDetachMID(&b));
    }
}

// A request whose size would pass 2^31 - 1 takes the fatal out-of-memory path and leaves the
// buffer as it was; the sum is never computed in 32 bits.
TEST_F(Buffers, GrowthPast2GIsRefusedAsOutOfMemory) {
    struct Case {
        int32_t step, more;
    } cases[] = {{8, 0x7FFFFFF0}, {0x40000000, 0x7FFFFFFF}, {1, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        ByteBuffer b;
        BufferInit(&b, 16, c.step);
        BufferPutString(&b, "kept");
        EXPECT_EQ(thrown_by([&] { BufferEnsure(&b, c.more); }), kNqErrOutOfMemory) << c.step;
        EXPECT_EQ(thrown_by([&] { BufferPutBytes(&b, "x", 1); }), -1);
        EXPECT_EQ(b.size, 16);
        EXPECT_EQ(bytes_of(b), "keptx");
        NqMidUnref(BufferDetachMID(&b));
    }
    new_asserts();
}

TEST_F(Buffers, TextPutsAndMarks) {
    ByteBuffer b;
    BufferInit(&b, 0, 8);
    BufferPutString(&b, "key");
    BufferPutIndex(&b, 12);
    BufferPutDotted(&b, "name");
    BufferPutPadded(&b, "ab", 4);
    BufferPutPadded(&b, "abcdef", 3);
    BufferPutInt(&b, -45);
    EXPECT_EQ(BufferPutPrefixZ(&b, "xy", 3), 0);
    EXPECT_EQ(BufferPutPrefixZ(&b, "xyz", 2), 1);
    EXPECT_EQ(bytes_of(b), std::string("key..12.name  ababc-45xy\0", 25));
    // A gap at a mark: the text after it moves up, the position with it.
    b.marks[0] = 3;
    BufferInsertAtMark(&b, 0, "[]", 2);
    EXPECT_EQ(bytes_of(b).substr(0, 8), "key[]..1");
    EXPECT_EQ(b.marks[0], 5);
    EXPECT_EQ(b.offset, 27);
    // Reversing from a mark to the position.
    BufferSeek(&b, 3);
    b.marks[1] = 0;
    BufferReverse(&b, 1);
    EXPECT_EQ(bytes_of(b).substr(0, 5), "yek[]");
    EXPECT_EQ(BufferFindByte(&b, '.'), 5);
    EXPECT_EQ(BufferDistanceToMark(&b, 1), 3);
    NqMID* mid = BufferDetachMID(&b);
    EXPECT_EQ(NqMidGetSize(mid), 27); // trimmed to the length
    EXPECT_EQ(NqMidGetLocks(mid), 0);
    NqMidUnref(mid);
}

TEST_F(Buffers, OverAnExistingHandle) {
    NqMID* mid = NqMidNew(6);
    memcpy(NqMidLock(mid), "abc\0zz", 6);
    NqMidUnlock(mid);
    ByteBuffer b;
    BufferInitFromStringMID(&b, mid, 4, 8);
    EXPECT_EQ(b.offset, 3);
    EXPECT_EQ(b.size, 10);
    BufferPutString(&b, "def");
    NqMID* got = nullptr;
    BufferSeek(&b, 1);
    NqMID* part = BufferGetMID(&b, 4, &got);
    EXPECT_EQ(part, got);
    EXPECT_EQ(std::string(static_cast<char*>(NqMidLock(part)), 4), "bcde");
    NqMidUnlock(part);
    NqMidUnref(part);
    EXPECT_EQ(BufferDetachMID(&b), mid);
    NqMidUnref(mid);
}

// URL-escaped puts give UrlEscape's text without its NUL, at the position: growing the handle
// from nothing, and in the middle of the bytes, where the byte after the put is kept.
TEST_F(Buffers, UrlEscapedPutsGiveUrlEscapesText) {
    auto escaped = [](const char* text) {
        std::vector<char> out(size_t(UrlEscape(nullptr, text, 0)));
        UrlEscape(out.data(), text, int32_t(out.size()));
        return std::string(out.data());
    };
    const char* texts[] = {"", "abc", "a b", "x=1&y=2", "/p?q#f", "100%", "\xC3\xA9\x01\x7F~"};
    for (const char* text : texts) {
        ByteBuffer b;
        BufferInit(&b, 0, 3);
        BufferPutString(&b, "<");
        BufferPutUrlEscaped(&b, text);
        BufferPutString(&b, ">");
        EXPECT_EQ(bytes_of(b), "<" + escaped(text) + ">") << text;
        NqMidUnref(BufferDetachMID(&b));
    }
    EXPECT_EQ(escaped("a b&c"), "a%20b%26c"); // what the table above rests on
    ByteBuffer b;
    BufferInit(&b, 16, 4);
    BufferPutString(&b, "0123456789");
    BufferSeek(&b, 2);
    BufferPutUrlEscaped(&b, " ");
    EXPECT_EQ(bytes_of(b), "01%2056789"); // "5" stays where the escape's NUL went
    EXPECT_EQ(b.offset, 5);
    EXPECT_EQ(b.buflength, 10);
    NqMidUnref(BufferDetachMID(&b));
}

// --- queues ---------------------------------------------------------------------------------

std::vector<int32_t> contents(NqMID* q) {
    std::vector<int32_t> out;
    QueueForEach(
        q,
        [](void* e, void* user) {
            static_cast<std::vector<int32_t>*>(user)->push_back(*static_cast<int32_t*>(e));
            return int32_t(1);
        },
        &out);
    return out;
}

void put(NqMID* q, int32_t v) {
    QueuePut(q, &v);
}

std::vector<std::pair<uint32_t, int32_t>> g_destroyed;

class Queues : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        g_destroyed.clear();
    }
};

TEST_F(Queues, ABoundedQueueDropsItsOldest) {
    NqMID* q = QueueCreate(1, 4, 3, 0, nullptr, nullptr, 0);
    for (int32_t v : {'a', 'b', 'c'})
        put(q, v);
    EXPECT_TRUE(QueueIsFull(q));
    put(q, 'd');
    EXPECT_EQ(contents(q), (std::vector<int32_t>{'b', 'c', 'd'}));
    // The front of a full queue takes the newest element's slot.
    int32_t z = 'z';
    QueuePutFront(q, &z);
    EXPECT_EQ(contents(q), (std::vector<int32_t>{'z', 'b', 'c'}));
    int32_t got = 0;
    EXPECT_EQ(QueueGetTail(q, &got, 1), 1);
    EXPECT_EQ(got, 'c');
    EXPECT_EQ(QueueGet(q, &got, 0), 1);
    EXPECT_EQ(got, 'z');
    EXPECT_EQ(QueueCount(q), 2);
    QueueDestroy(q);
}

// Puts and removals wrap the ring round before it grows: the order stays.
TEST_F(Queues, GrowthKeepsAWrappedRingInOrder) {
    for (int32_t removed : {0, 3, 9}) {
        NqMID* q = QueueCreate(2, 4, 0, 0, nullptr, nullptr, 0);
        std::vector<int32_t> want;
        for (int32_t v = 0; v < 10; v++)
            put(q, v), want.push_back(v);
        for (int32_t i = 0; i < removed; i++) {
            int32_t got;
            ASSERT_EQ(QueueGet(q, &got, 1), 1);
            EXPECT_EQ(got, want.front());
            want.erase(want.begin());
        }
        for (int32_t v = 100; v < 100 + 25; v++)
            put(q, v), want.push_back(v);
        EXPECT_EQ(contents(q), want) << removed;
        QueueDestroy(q);
    }
}

TEST_F(Queues, PauseClearAndSort) {
    QueueDestructor destructor = [](uint32_t key, void* e) {
        g_destroyed.push_back({key, *static_cast<int32_t*>(e)});
    };
    NqMID* q = QueueCreate(7, 4, 0, 0, destructor, nullptr, 0);
    for (int32_t v : {3, 9, 1, 7})
        put(q, v);
    QueuePause(q);
    int32_t got = 0;
    EXPECT_EQ(QueueGet(q, &got, 1), 0);
    EXPECT_EQ(QueueGetForced(q, &got, 0), 1);
    EXPECT_EQ(got, 3);
    QueueResume(q);
    QueueSort(q, [](const void* a, const void* b) {
        return *static_cast<const int32_t*>(a) - *static_cast<const int32_t*>(b);
    });
    EXPECT_EQ(contents(q), (std::vector<int32_t>{9, 7, 3, 1})); // largest first
    EXPECT_EQ(QueueMemorySize(q), 4 * 4 + kQueueRecordOverhead);
    QueueClear(q);
    EXPECT_EQ(g_destroyed,
              (std::vector<std::pair<uint32_t, int32_t>>{{7, 9}, {7, 7}, {7, 3}, {7, 1}}));
    EXPECT_TRUE(QueueIsEmpty(q));
    put(q, 5); // a cleared queue keeps its element size
    EXPECT_EQ(contents(q), std::vector<int32_t>{5});
    QueueDestroy(q);
    EXPECT_EQ(g_destroyed.size(), 5u);
}

TEST_F(Queues, TheKeyedTable) {
    NqMID* a = QueueCreate(0x1234, 4, 0, 1, nullptr, nullptr, 1);
    NqMID* b = QueueCreate(0x1234, 4, 0, 2, nullptr, nullptr, 1); // the same queue
    NqMID* c = QueueCreate(0x5678, 4, 0, 3, nullptr, nullptr, 1);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(QueueFindRegistered(0x1234), 0);
    EXPECT_EQ(QueueFindRegistered(0x5678), 1);
    EXPECT_EQ(QueueFindRegisteredHandle(nullptr), -1); // no free entry
    put(a, 11);
    int32_t walked = 0;
    QueueWalkRegistered(
        [](NqMID* h, void* user) {
            ++*static_cast<int32_t*>(user);
            NqMidUnref(h);
        },
        &walked);
    EXPECT_EQ(walked, 3); // two queues and one storage
    QueueDestroy(b);      // a reference goes, the queue stays
    EXPECT_EQ(QueueFindRegistered(0x1234), 0);
    QueueDestroy(a);
    EXPECT_EQ(QueueFindRegistered(0x1234), -1);
    EXPECT_EQ(QueueFindRegisteredHandle(nullptr), 0); // its entry is free
    NqMID* d = QueueCreate(0x9999, 4, 0, 0, nullptr, nullptr, 1);
    EXPECT_EQ(QueueFindRegistered(0x9999), 0);
    QueueDestroy(c);
    QueueDestroy(d);
    EXPECT_EQ(QueueFindRegistered(0x9999), -1);
    EXPECT_EQ(QueueCount(nullptr), 0); // a null queue answers quietly
    EXPECT_TRUE(QueueIsFull(nullptr));
}

} // namespace
