// The string bag with its serial form, and the string buffer.
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/text/nq_string_bag.h"
#include "suite_fixture.h"

namespace {

using BagTest = Suite;

std::vector<std::string> entries(const NqStringBag& bag) {
    std::vector<std::string> out;
    NqStringBag::Iterator it(bag);
    int32_t offset, length;
    while (const char* t = it.next(&offset, &length))
        out.emplace_back(t, length);
    return out;
}

TEST_F(BagTest, LengthHeadersAndOffsets) {
    NqStringBag bag;
    std::string s254(254, 'a'), s255(255, 'b');
    EXPECT_EQ(bag.addCString(s254.c_str(), false), 0);
    EXPECT_EQ(bag.size(), 256); // one length byte, text, NUL
    EXPECT_EQ(bag.addCString(s255.c_str(), false), 256);
    EXPECT_EQ(bag.size(), 256 + 259); // 0xFF, two length bytes, text, NUL
    EXPECT_EQ(bag.addCString("", false), 515);
    NqStringBag::Locker lock(bag);
    int32_t len = 0;
    EXPECT_EQ(std::string(lock.getAt(1, &len)), s255);
    EXPECT_EQ(len, 255);
    EXPECT_EQ(std::string(lock.getAtOffset(0, &len)), s254);
    EXPECT_STREQ(lock.getAt(2, &len), "");
    EXPECT_EQ(lock.getAt(3, &len), nullptr);
}

TEST_F(BagTest, DuplicatesAndFinding) {
    NqStringBag bag;
    int32_t first = bag.addCString("x", false);
    bag.addCString("yy", false);
    EXPECT_EQ(bag.addCString("x", false), first);
    EXPECT_EQ(bag.count(), 2);
    EXPECT_NE(bag.addCString("x", true), first);
    EXPECT_EQ(bag.count(), 3);
    int32_t index = -1, offset = -1;
    EXPECT_TRUE(bag.findCStringIndex("yy", &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(bag.findCStringOffset("yy", &offset));
    EXPECT_EQ(offset, 3);
    EXPECT_FALSE(bag.findCStringIndex("y", &index));
    NqStringBag empty;
    EXPECT_FALSE(empty.findCStringIndex("y", &index));
    EXPECT_TRUE(entries(empty).empty());
}

TEST_F(BagTest, MostRecentFirstKeepsTheNewest) {
    NqStringBag bag;
    for (const char* s : {"a", "b", "c"})
        bag.addMostRecent(s, 3);
    EXPECT_EQ(entries(bag), (std::vector<std::string>{"c", "b", "a"}));
    bag.addMostRecent("a", 3);
    EXPECT_EQ(entries(bag), (std::vector<std::string>{"a", "c", "b"}));
    bag.addMostRecent("d", 3);
    EXPECT_EQ(entries(bag), (std::vector<std::string>{"d", "a", "c"}));
}

TEST_F(BagTest, PackedDataStopsAt65535Bytes) {
    NqStringBag bag;
    std::string big(65530, 'z');
    EXPECT_EQ(bag.add(big.data(), 65530, true), 0);
    EXPECT_EQ(bag.size(), 65534);
    EXPECT_EQ(bag.addCString("ab", true), kNqStringBagRefused);
    EXPECT_EQ(bag.size(), 65534);
    EXPECT_EQ(bag.addCString("", true), kNqStringBagRefused); // 2 bytes would make 65536
    EXPECT_EQ(bag.count(), 1);
    EXPECT_LE(bag.capacity(), 65535);
}

TEST_F(BagTest, SerialFormRoundTrip) {
    NqStringBag bag;
    bag.addCString("one", false);
    bag.addCString("two", false);
    std::vector<uint8_t> block(64, 0xEE);
    uint8_t* cursor = block.data();
    int32_t remaining = 10;
    EXPECT_EQ(bag.writeTo(&cursor, &remaining), 18);
    EXPECT_EQ(cursor, block.data()); // too small: nothing written
    remaining = 64;
    EXPECT_EQ(bag.writeTo(&cursor, &remaining), 18);
    EXPECT_EQ(remaining, 46);
    EXPECT_EQ(std::memcmp(block.data(), "u5u5\x0A\x00\x02\x00\x03one", 12), 0);
    NqStringBag back;
    const uint8_t* in = block.data();
    remaining = 64; // more data after the bag
    EXPECT_TRUE(back.readFrom(&in, &remaining));
    EXPECT_EQ(in, block.data() + 18);
    EXPECT_EQ(remaining, 46);
    EXPECT_EQ(entries(back), (std::vector<std::string>{"one", "two"}));
}

TEST_F(BagTest, BadSerialFormsAreRefused) {
    NqStringBag good;
    good.addCString("one", false);
    good.addCString("two", false);
    std::vector<uint8_t> block(18);
    uint8_t* w = block.data();
    int32_t room = 18;
    good.writeTo(&w, &room);
    struct {
        int32_t at;
        uint8_t value;
        int32_t remaining;
    } cases[] = {
        {0, 'U', 18},  // wrong magic
        {6, 3, 18},    // count larger than the entries
        {6, 1, 18},    // count smaller than the entries
        {4, 11, 18},   // size past the block
        {12, 'x', 18}, // an entry without its NUL
        {8, 9, 18},    // a length that runs past the size
        {-1, 0, 7},    // fewer than 8 bytes
        {-1, 0, 17},   // cut entries
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bad = block;
        if (c.at >= 0) bad[static_cast<size_t>(c.at)] = c.value;
        NqStringBag bag;
        bag.addCString("old", false);
        const uint8_t* in = bad.data();
        int32_t remaining = c.remaining;
        EXPECT_FALSE(bag.readFrom(&in, &remaining)) << c.at;
        EXPECT_EQ(bag.count(), 0) << c.at;
        EXPECT_TRUE(entries(bag).empty());
    }
    uint8_t zero[8] = {'u', '5', 'u', '5', 0, 0, 5, 0}; // no data but five entries
    NqStringBag bag;
    const uint8_t* in = zero;
    int32_t remaining = 8;
    EXPECT_FALSE(bag.readFrom(&in, &remaining));
    EXPECT_EQ(bag.count(), 0);
}

using BufferTest = Suite;

TEST_F(BufferTest, InsertRemoveAndHandOver) {
    NqStringBuffer buf(4);
    EXPECT_EQ(buf.getCapacity(), 4);
    buf.insertCString(0, "hello");
    EXPECT_STREQ(buf.getSubstring(2, -1).text(), "llo");
    EXPECT_TRUE(buf.getSubstring(3, 3).isEmpty());
    EXPECT_TRUE(buf.getSubstring(-1, 3).isEmpty());
    EXPECT_STREQ(buf.getSubstring(1, 99).text(), "ello");
    buf.insertAsciiChar(-1, '!');
    buf.insertUnichar(0, 0x20AC);
    buf.insertInt(3, -7);
    EXPECT_STREQ(buf.getString().text(), "\xE2\x82\xAC-7hello!");
    NqStringBuffer other;
    other.insertFixed(0, 0x8000);
    buf.insertBuffer(100, other);
    EXPECT_STREQ(buf.getString().text(), "\xE2\x82\xAC-7hello!0.5");
    buf.removeRange(0, 5);
    EXPECT_STREQ(buf.getString().text(), "hello!0.5");
    int32_t len = 0;
    NqMID* mid = buf.detachMID(&len);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(len, 9);
    EXPECT_EQ(NqMidGetSize(mid), 10);
    EXPECT_STREQ(static_cast<const char*>(NqMidLock(mid)), "hello!0.5");
    NqMidUnlock(mid);
    NqMidUnref(mid);
    EXPECT_EQ(buf.length(), 0);
    EXPECT_EQ(buf.detachMID(&len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST_F(BufferTest, RemoveRangeClamps) {
    NqStringBuffer buf;
    buf.insertCString(0, "abcdef");
    buf.removeRange(1, 3);
    EXPECT_STREQ(buf.getString().text(), "adef");
    buf.removeRange(3, 2);
    buf.removeRange(-5, 0);
    EXPECT_STREQ(buf.getString().text(), "adef");
    buf.removeRange(-5, 100);
    EXPECT_EQ(buf.length(), 0);
    EXPECT_EQ(buf.getCapacity(), 0);
}

} // namespace
