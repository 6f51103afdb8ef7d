// Database records: strings with their zero byte, a longer field moving the later ones, types
// that refuse and accept, copy-on-write sharing, short buffers, and damaged blocks refused when
// read from the store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "browser/framework/text/nq_string.h"
#include "tests/browser/suite_fixture.h"

namespace {

using DBRecord = Suite;

std::string field(NqDBRecord* r, int32_t f) {
    int32_t len = 0, type = 0;
    if (!r->getField(f, nullptr, &len, &type)) return "<none>";
    std::string s(size_t(len), '\0');
    int32_t n = len;
    r->getField(f, s.data(), &n, &type);
    return std::to_string(type) + ":" + s;
}

TEST_F(DBRecord, AStringFieldKeepsItsZeroByte) {
    auto* r = new NqDBRecord(2, nullptr);
    EXPECT_TRUE(r->setString(0, "abc"));
    EXPECT_EQ(r->getFieldSize(0), 4);
    EXPECT_EQ(r->getFieldType(0), kFieldString);
    NqString s;
    EXPECT_TRUE(r->getString(0, &s));
    EXPECT_STREQ(s.text(), "abc");
    EXPECT_TRUE(r->setString(1, nullptr));
    EXPECT_EQ(r->getFieldSize(1), 1);
    EXPECT_TRUE(r->getString(1, &s));
    EXPECT_STREQ(s.text(), "");
    EXPECT_FALSE(r->getString(2, &s)) << "past the field count";
    r->Release();
}

TEST_F(DBRecord, ALongerFieldZeroMovesFieldsOneAndTwo) {
    const uint8_t types[] = {kFieldBinary, kFieldString, kFieldBinary};
    auto* r = new NqDBRecord(3, types);
    ASSERT_TRUE(r->setField(0, kFieldBinary, "xy", 2));
    ASSERT_TRUE(r->setString(1, "one"));
    ASSERT_TRUE(r->setField(2, kFieldBinary, "\x01\x02\x03", 3));
    const struct {
        const char* value;
    } cases[] = {{"a much longer first field"}, {""}, {"z"}, {"back to a long value again"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(r->setField(0, kFieldBinary, c.value, int32_t(std::strlen(c.value))));
        EXPECT_EQ(field(r, 0), std::string("1:") + c.value);
        EXPECT_EQ(field(r, 1), std::string("2:one", 6));
        EXPECT_EQ(field(r, 2), "1:\x01\x02\x03");
        EXPECT_EQ(NqMidGetSize(r->getRecordMid()),
                  NqDBRecGetClearedSize(3) + int32_t(std::strlen(c.value)) + 4 + 3);
    }
    r->clear();
    EXPECT_EQ(NqMidGetSize(r->getRecordMid()), NqDBRecGetClearedSize(3));
    EXPECT_EQ(r->getFieldType(1), kFieldString) << "clearing keeps the types";
    EXPECT_EQ(r->getFieldSize(1), 0);
    r->Release();
}

TEST_F(DBRecord, ATypedFieldRefusesAnotherTypeABlankOneTakesAny) {
    const uint8_t types[] = {kFieldString, kFieldBlank};
    auto* r = new NqDBRecord(2, types);
    EXPECT_FALSE(r->setField(0, kFieldBinary, "b", 1));
    EXPECT_TRUE(r->setField(1, kFieldBinary, "b", 1));
    EXPECT_EQ(r->getFieldType(1), kFieldBinary);
    EXPECT_FALSE(r->setField(1, kFieldString, "s", 2)) << "now typed";
    EXPECT_FALSE(r->setField(2, kFieldBinary, "b", 1)) << "past the field count";
    r->Release();
}

TEST_F(DBRecord, ChangesToASharedBlockCopyItFirst) {
    auto* cached = new NqDBRecord(1, nullptr);
    cached->setString(0, "kept");
    cached->setLUID(77);
    NqDBRecord* user = cached->clone();
    EXPECT_EQ(user->getRecordMid(), cached->getRecordMid());
    EXPECT_TRUE(user->equals(cached));
    EXPECT_TRUE(user->setString(0, "changed"));
    EXPECT_NE(user->getRecordMid(), cached->getRecordMid());
    EXPECT_EQ(field(cached, 0), std::string("2:kept", 7));
    EXPECT_EQ(field(user, 0), std::string("2:changed", 10));
    EXPECT_EQ(user->getLUID(), 77u);
    EXPECT_FALSE(user->equals(cached));
    auto* other = new NqDBRecord(2, nullptr);
    EXPECT_FALSE(other->assignFrom(cached)) << "two fields against one";
    auto* empty = new NqDBRecord(0, nullptr);
    EXPECT_TRUE(empty->assignFrom(user));
    EXPECT_TRUE(empty->equals(user));
    for (NqDBRecord* r : {cached, user, other, empty})
        r->Release();
}

TEST_F(DBRecord, AShortBufferTakesItsLengthAndReportsTheField) {
    auto* r = new NqDBRecord(1, nullptr);
    r->setField(0, kFieldBinary, "abcdefgh", 8);
    char buf[3] = {};
    int32_t len = 3, type = 0;
    EXPECT_TRUE(r->getField(0, buf, &len, &type));
    EXPECT_EQ(len, 8);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_TRUE(r->fieldEquals(0, "abcdefgh", 8, kFieldBinary));
    EXPECT_FALSE(r->fieldEquals(0, "abcdefgh", 8, kFieldString));
    NqMID* m = r->getFieldAsMid(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(NqMidGetSize(m), 8);
    NqMidUnref(m);
    r->Release();
}

TEST_F(DBRecord, DamagedBlocksAreRefusedWhenReadFromTheStore) {
    NqDBStore* s = NqDBStore::Create("/sys/rec.db", 64);
    auto* r = new NqDBRecord(3, nullptr);
    r->setString(0, "first");
    r->setField(1, kFieldBinary, "2", 1);
    r->setString(2, "third");
    int32_t size = NqMidGetSize(r->getRecordMid());
    std::vector<uint8_t> good(static_cast<size_t>(size));
    NqMidRead(r->getRecordMid(), 0, size, good.data());
    r->Release();
    auto word = [](std::vector<uint8_t> b, int32_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[size_t(at + i)] = uint8_t(v >> (8 * i));
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> block;
        bool ok;
    } cases[] = {
        {"intact", good, true},
        {"field table past the block", word(good, 4, 200), false},
        {"end offsets backwards", word(good, 12, 2u << 30 | 3), false},
        {"end offset past the block", word(good, 16, 2u << 30 | 900), false},
        {"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 6), false},
    };
    for (const auto& c : cases) {
        NqDBPiece p{c.block.data(), int32_t(c.block.size())};
        uint16_t n = s->appendRecord(&p, 1, false);
        NqDBRecord* back = NqDBRecord::ReadFromStore(s, n);
        EXPECT_EQ(back != nullptr, c.ok) << c.what;
        if (back) {
            EXPECT_EQ(field(back, 2), std::string("2:third", 8));
            back->Release();
        }
    }
    NqDBStore::Close(s);
    NqFsDelete("/sys/rec.db");
}

} // namespace
