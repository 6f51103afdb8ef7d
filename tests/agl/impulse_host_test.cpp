// The engine's memory blocks, chunk allocator, queue, string list, UTF-8 counting and glyph
// descriptor records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/framework/agl/impulse/hsGDeque.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/impulse/hsGStringList.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglImpulse = Suite;

TEST_F(AglImpulse, LockedBlocksKeepTheirHandleInFront) {
    uint8_t* b = static_cast<uint8_t*>(hsGMemAlloc(100));
    ASSERT_NE(b, nullptr);
    memset(b, 0x5A, 100);
    NqMID* mid;
    memcpy(&mid, b - kNqMidBlockHeader, sizeof mid);
    EXPECT_EQ(NqMidGetLocks(mid), 1);
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    EXPECT_EQ(NqMidGetSize(mid), 100 + kNqMidBlockHeader);
    hsGMemFree(b);
    hsGMemFree(nullptr);
    EXPECT_EQ(hsGMemAllocOrNull(64 << 20), nullptr);
    EXPECT_EQ(thrown_by([] { hsGMemAlloc(64 << 20); }), 1);
    EXPECT_EQ(hsGMemAllocOrNull(-1), nullptr);
}

TEST_F(AglImpulse, ChunkAllocatorBlocks) {
    hsGChunkAlloc a(256);
    const int32_t header = int32_t(sizeof(hsGChunkAlloc::Block));
    uint8_t src[300];
    for (int i = 0; i < 300; i++)
        src[i] = uint8_t(i);
    uint8_t* p = static_cast<uint8_t*>(a.Allocate(300, src, true));
    EXPECT_EQ(a.TotalSize(), 303 + header);
    EXPECT_EQ(a.Head()->fFreeBytes, 3);
    EXPECT_EQ(memcmp(p, src, 300), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) & 3, 0u);
    const hsGChunkAlloc::Block* first = a.Head();
    uint8_t* q = static_cast<uint8_t*>(a.Allocate(4, nullptr, false));
    EXPECT_NE(a.Head(), first);
    EXPECT_EQ(a.Head()->fNext, first);
    EXPECT_EQ(a.TotalSize(), 303 + 256 + 2 * header);
    // Unaligned pieces follow one another; an aligned one skips to a multiple of 4.
    uint8_t* r = static_cast<uint8_t*>(a.Allocate(1, nullptr, false));
    EXPECT_EQ(r, q + 4);
    uint8_t* s = static_cast<uint8_t*>(a.Allocate(4, nullptr, true));
    EXPECT_EQ(s, r + 4);
    EXPECT_EQ(a.Head()->fFreeBytes, 256 - 12);
    EXPECT_EQ(a.AllocateOrNull(64 << 20, nullptr, false), nullptr);
    a.Reset();
    EXPECT_EQ(a.TotalSize(), 0);
    EXPECT_EQ(a.Head(), nullptr);
}

TEST_F(AglImpulse, DequeBlocksFillFromBothEnds) {
    hsGDeque q(4, 2);
    for (int32_t v : {1, 2, 3})
        q.PushBack(&v);
    EXPECT_EQ(q.BlockCount(), 2);
    int32_t out = 0;
    EXPECT_TRUE(q.PopFront(&out));
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(q.PopFront(&out));
    EXPECT_EQ(out, 2);
    EXPECT_EQ(q.Count(), 1);
    EXPECT_EQ(q.BlockCount(), 1);
    EXPECT_EQ(*static_cast<int32_t*>(q.Front()), 3);

    hsGDeque f(4, 2);
    int32_t seven = 7;
    f.PushFront(&seven);
    EXPECT_TRUE(f.PopBack(&out));
    EXPECT_EQ(out, 7);
    EXPECT_EQ(f.BlockCount(), 0);
    EXPECT_FALSE(f.PopBack(&out));
    EXPECT_FALSE(f.PopFront(nullptr));
    EXPECT_EQ(f.Front(), nullptr);
    EXPECT_EQ(f.Back(), nullptr);

    // Front pushes, back pushes and bulk moves keep one order, checked against a model.
    hsGDeque d(4, 3);
    std::vector<int32_t> model;
    for (int32_t i = 0; i < 10; i++) {
        d.PushFront(&i);
        model.insert(model.begin(), i);
        int32_t j = 100 + i;
        d.PushBack(&j);
        model.push_back(j);
    }
    int32_t bulk[5] = {200, 201, 202, 203, 204};
    d.PushBack(5, bulk);
    model.insert(model.end(), bulk, bulk + 5);
    ASSERT_EQ(d.Count(), int32_t(model.size()));
    std::vector<int32_t> all(model.size());
    EXPECT_EQ(d.CopyAll(all.data()), int32_t(4 * model.size()));
    EXPECT_EQ(all, model);
    hsGDeque::Iter it(d);
    std::vector<int32_t> seen;
    for (void* e; (e = it.Next());)
        seen.push_back(*static_cast<int32_t*>(e));
    EXPECT_EQ(seen, model);
    hsGDeque::ReverseIter rit(d);
    seen.clear();
    for (void* e; (e = rit.Prev());)
        seen.insert(seen.begin(), *static_cast<int32_t*>(e));
    EXPECT_EQ(seen, model);
    hsGDeque::Iter blocks(d);
    int32_t n, total = 0;
    while (blocks.NextBlock(&n))
        total += n;
    EXPECT_EQ(total, d.Count());
    hsGDeque copy(8, 1);
    copy.Assign(d);
    EXPECT_EQ(copy.ElemSize(), 4);
    std::vector<int32_t> again(model.size());
    copy.CopyAll(again.data());
    EXPECT_EQ(again, model);
    int32_t front[4];
    EXPECT_EQ(d.PopFront(4, front), 4);
    EXPECT_TRUE(std::equal(front, front + 4, model.begin()));
    EXPECT_EQ(d.PopFront(100, nullptr), int32_t(model.size()) - 4);
    EXPECT_EQ(d.BlockCount(), 0);
    EXPECT_EQ(thrown_by([&] { d.PushBack(-1, nullptr); }), 5000);
    EXPECT_EQ(thrown_by([&] { d.PopFront(-1, nullptr); }), 5000);
    hsGDeque::Iter none(d);
    EXPECT_EQ(none.Next(), nullptr);
    EXPECT_FALSE(none.Next(front));
}

TEST_F(AglImpulse, StringList) {
    hsGStringList list;
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("b"), 1);
    int32_t index = -1;
    EXPECT_TRUE(list.Find("b", &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("c", &index));
    EXPECT_FALSE(list.Find("", nullptr));
    char text[8] = "abc";
    list.Add(text);
    text[0] = 'x'; // the list holds a copy
    EXPECT_STREQ(list.Get(2), "abc");
    EXPECT_EQ(list.Capacity(), 3); // 1, then 1.5 times the needed 2
    for (int i = 0; i < 200; i++)
        list.Add("a long enough string to need several chunk blocks");
    EXPECT_TRUE(list.Find("a", &index));
    EXPECT_EQ(index, 0);
    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Find("a", nullptr));
}

TEST(AglUtf8, CountBytesStopsAtTheEnd) {
    struct {
        const char* text;
        int32_t length, count, expected;
    } cases[] = {
        {"\xE4\xB8\xAD" "a", 4, 2, 4},
        {"ab", 2, 5, 2},
        {"a\xC3\xA9z", 4, 2, 3},
        {"\xF0\x9F\x98\x80!", 5, 1, 4},
        {"a\xE4\xB8", 3, 5, 1},   // a cut sequence ends the count
        {"\xF0\x9F", 2, 1, 0},
        {"abc", 0, 3, 0},
        {"abc", 3, 0, 0},
        {"\xFF\x80\x80\x80\x80\x80\x80\x80x", 9, 2, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nq_utf8_count_bytes(c.count, c.text, c.length), c.expected) << c.text;
    EXPECT_EQ(nq_utf8_count_bytes(3, nullptr, 3), 0);
}

// Appends an entry as the attribute code writes them.
void add_entry(hsGGlyphDescriptor* d, uint32_t tag, const void* data, uint32_t length) {
    uint8_t* at = d->Bytes() + d->fLength;
    memcpy(at, &tag, 4);
    memcpy(at + 4, &length, 4);
    memset(at + 8, 0, hsGGlyphDescriptor::Pad(length));
    memcpy(at + 8, data, length);
    d->fLength += 8 + hsGGlyphDescriptor::Pad(length);
    d->fCount++;
}

TEST_F(AglImpulse, GlyphDescriptors) {
    EXPECT_EQ(hsGTag("TRec"), 0x54526563u);
    uint32_t lengths[2] = {4, 5};
    EXPECT_EQ(hsGGlyphDescriptor::ComputeSize(2, lengths), 40u);
    hsGGlyphDescriptor* d = hsGGlyphDescriptor::AllocFor(2, lengths);
    EXPECT_EQ(d->fLength, 12u);
    EXPECT_EQ(d->fCount, 0u);
    hsGGlyphDescriptor::ComputeCheck(d);
    EXPECT_EQ(d->fCheck, 12u);
    uint32_t scaler = 0x11223344;
    add_entry(d, hsGTag("Sclr"), &scaler, 4);
    add_entry(d, hsGTag("TRec"), "hello", 5);
    EXPECT_EQ(d->fLength, 40u);
    hsGGlyphDescriptor::ComputeCheck(d);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 10; i++) {
        uint32_t w;
        memcpy(&w, d->Bytes() + 4 * i, 4);
        sum += i == 1 ? 0 : w;
    }
    EXPECT_EQ(d->fCheck, sum);
    uint32_t len = 0;
    char buf[8] = {};
    const void* data = hsGGlyphDescriptor::Find(d, hsGTag("TRec"), &len, buf);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(len, 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(hsGGlyphDescriptor::Find(d, hsGTag("Zzzz"), &len, nullptr), nullptr);

    hsGGlyphDescriptor* c = hsGGlyphDescriptor::Copy(d, nullptr);
    EXPECT_EQ(memcmp(c, d, 40), 0);
    EXPECT_EQ(hsGGlyphDescriptor::Copy(d, d), d);
    hsGGlyphDescriptor::Remove(c, hsGTag("Zzzz"));
    EXPECT_EQ(memcmp(c, d, 40), 0);
    hsGGlyphDescriptor::Remove(c, hsGTag("Sclr"));
    EXPECT_EQ(c->fLength, 28u);
    EXPECT_EQ(c->fCount, 1u);
    ASSERT_NE(hsGGlyphDescriptor::Find(c, hsGTag("TRec"), &len, buf), nullptr);
    EXPECT_EQ(len, 5u);
    hsGGlyphDescriptor::Remove(c, hsGTag("TRec"));
    EXPECT_EQ(c->fLength, 12u);
    EXPECT_EQ(c->fCount, 0u);
    // A count that claims more entries than the length holds stops the walk.
    d->fCount = 1000;
    EXPECT_EQ(hsGGlyphDescriptor::Find(d, hsGTag("Zzzz"), nullptr, nullptr), nullptr);
    hsGGlyphDescriptor::Free(c);
    hsGGlyphDescriptor::Free(d);
}

} // namespace
