// The segmented HTTP cache: the key hash and home slots, probing and back-shift deletion, a full
// table with MakeRoom, segments written, flushed in place and whole, read back after a reopen,
// damaged records and foreign files, the quota values, and a cache cut at every device write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "tests/browser/net/net_fixture.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

const char kPath[] = "/sys/testcache";
constexpr uint8_t kSizes[] = {16, 0, 0, 72, 0, 0};

// A cache whose MakeRoom frees the victim, or nothing, as the test asks.
class TestCache : public NqCache {
  public:
    explicit TestCache(int32_t table = 128) : NqCache("testcache", 6, kSizes, table) {}
    bool MakeRoom(Entry* victim) override {
        victims.push_back(victim ? key(victim) : "");
        if (mode == kFree) return NqCache::MakeRoom(victim);
        return mode == kClaimButKeep;
    }
    std::string key(Entry* e) {
        char buf[256];
        int32_t n = getKey(e, buf, sizeof buf);
        return n > 0 ? std::string(buf, size_t(n - 1)) : "";
    }
    std::string segment(Entry* e, int32_t seg) {
        char buf[512];
        int32_t n = readSegment(e, seg, buf, sizeof buf);
        return std::string(buf, size_t(n < 512 ? n : 512));
    }
    enum Mode { kFree, kRefuse, kClaimButKeep } mode = kFree;
    std::vector<std::string> victims;
};

NqCache::Entry* put(TestCache* c, const std::string& url, const std::string& body = "") {
    NqCache::Entry* e = c->newEntry(mid_of(url));
    if (e && !body.empty()) c->writeSegment(e, 1, body.data(), int32_t(body.size()));
    return e;
}

class Cache : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NqFsDelete(kPath);
    }
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        NqFsDelete(kPath);
        NetSuite::TearDown();
    }
};

TEST(CacheHash, KeysAndHomeSlots) {
    EXPECT_EQ(NqCache::Hash("abc"), 0x618e3u);
    EXPECT_EQ(NqCache::Hash("abc") & 127, 99u);
    EXPECT_EQ(NqCache::Hash(""), 0u);
    // Every step shifts by 6 and folds bit 22 and above back.
    uint32_t h = 0;
    for (unsigned char c : std::string("http://example.com/a/b?c=d")) {
        h = (h << 6) | c;
        h ^= h >> 22;
    }
    EXPECT_EQ(NqCache::Hash("http://example.com/a/b?c=d"), h);
}

// Keys of one home slot, found by trying names (the hash keeps the last character's low six
// bits, so the last character varies too); empty when the search gives up.
std::vector<std::string> colliding(int32_t count, uint32_t home, int32_t table) {
    std::vector<std::string> keys;
    for (int32_t i = 0; i < 200000 && int32_t(keys.size()) < count; i++) {
        std::string k = "http://h/" + std::to_string(i / 64) + char(0x40 + i % 64);
        if ((NqCache::Hash(k.c_str()) & uint32_t(table - 1)) == home) keys.push_back(k);
    }
    if (int32_t(keys.size()) < count) keys.clear();
    return keys;
}

TEST_F(Cache, CollidingKeysTakeConsecutiveSlotsAndShiftBackOnDelete) {
    TestCache c;
    std::vector<std::string> keys = colliding(3, 127, 128); // the run wraps to slot 0 and 1
    ASSERT_EQ(keys.size(), 3u);
    NqCache::Entry* a = put(&c, keys[0]);
    NqCache::Entry* b = put(&c, keys[1]);
    NqCache::Entry* d = put(&c, keys[2]);
    EXPECT_EQ(c.slotOf(a), 127);
    EXPECT_EQ(c.slotOf(b), 0);
    EXPECT_EQ(c.slotOf(d), 1);
    // A key whose home is slot 0 goes after the run.
    std::vector<std::string> zeros = colliding(1, 0, 128);
    ASSERT_EQ(zeros.size(), 1u);
    std::string zero = zeros[0];
    NqCache::Entry* z = put(&c, zero);
    EXPECT_EQ(c.slotOf(z), 2);
    c.deleteEntry(a);
    EXPECT_EQ(c.slotOf(b), 127);
    EXPECT_EQ(c.slotOf(d), 0);
    EXPECT_EQ(c.slotOf(z), 1); // back towards its home, not past it
    EXPECT_EQ(c.find(keys[0].c_str()), nullptr);
    EXPECT_EQ(c.find(keys[1].c_str()), b);
    EXPECT_EQ(c.find(keys[2].c_str()), d);
    EXPECT_EQ(c.find(zero.c_str()), z);
    // The same key again replaces the entry in its slot.
    NqCache::Entry* again = put(&c, keys[2]);
    EXPECT_EQ(c.slotOf(again), 0);
    EXPECT_EQ(c.count(), 3);
    // The walk goes in table order.
    std::vector<int32_t> slots;
    for (NqCache::Entry* e = c.first(); e; e = c.next(e))
        slots.push_back(c.slotOf(e));
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 127}));
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Cache, AFullTableAsksMakeRoomForTheHomeSlotsEntry) {
    struct {
        TestCache::Mode mode;
        bool made;
    } cases[] = {{TestCache::kFree, true},
                 {TestCache::kRefuse, false},
                 {TestCache::kClaimButKeep, false}}; // nothing freed: refused, nothing overwritten
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.mode));
        NqFsDelete(kPath);
        TestCache c(8);
        std::vector<std::string> keys;
        for (int32_t i = 0; i < 8; i++) {
            keys.push_back("http://full/" + std::to_string(i));
            ASSERT_NE(put(&c, keys.back()), nullptr);
        }
        c.mode = k.mode;
        std::string extra = "http://full/extra";
        uint32_t home = NqCache::Hash(extra.c_str()) & 7;
        std::string holder;
        for (NqCache::Entry* e = c.first(); e; e = c.next(e))
            if (c.slotOf(e) == int32_t(home)) holder = c.key(e);
        NqCache::Entry* e = put(&c, extra);
        EXPECT_EQ(e != nullptr, k.made);
        EXPECT_EQ(c.victims, std::vector<std::string>{holder});
        EXPECT_EQ(c.count(), 8);
        if (k.made) {
            EXPECT_EQ(c.slotOf(e), int32_t(home));
            EXPECT_EQ(c.find(holder.c_str()), nullptr);
        } else {
            EXPECT_NE(c.find(holder.c_str()), nullptr);
            EXPECT_EQ(c.find(extra.c_str()), nullptr);
        }
    }
}

TEST_F(Cache, SegmentsFlushInPlaceOrWholeAndReadBackAfterAReopen) {
    std::string small(16, 's'), meta(72, 'm');
    {
        TestCache c;
        NqCache::Entry* e = put(&c, "http://a/", "body one");
        EXPECT_FALSE(c.isNewEntry(e)); // never flushed
        c.writeSegment(e, 0, small.data(), 16);
        c.writeSegment(e, 3, meta.data(), 72);
        ASSERT_TRUE(c.flushEntry(e));
        EXPECT_TRUE(c.isNewEntry(e));
        EXPECT_EQ(c.getSegmentState(e, 1), 3); // in memory, stored
        EXPECT_EQ(c.getStoredSize(e), 16 + 8 + 72 + 6 * 4 + 10);
        // The same size again: written in place.
        c.writeSegment(e, 1, "BODY ONE", 8);
        EXPECT_FALSE(c.isNewEntry(e));
        ASSERT_TRUE(c.flushEntry(e));
        EXPECT_TRUE(c.isNewEntry(e));
        c.releaseSegment(e, 1);
        EXPECT_EQ(c.getSegmentState(e, 1), 2); // stored, not in memory
        EXPECT_EQ(c.segment(e, 1), "BODY ONE");
        // Another size with every segment in memory: the whole record.
        c.writeSegment(e, 2, "extra", 5);
        ASSERT_TRUE(c.flushEntry(e));
        put(&c, "http://b/", "two");
        // An entry never flushed leaves nothing in the file.
    }
    TestCache c;
    EXPECT_FALSE(c.recreated());
    EXPECT_EQ(c.count(), 1);
    NqCache::Entry* e = c.find("http://a/");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(c.getSegmentState(e, 1), 2);
    EXPECT_EQ(c.segment(e, 0), small);
    EXPECT_EQ(c.segment(e, 1), "BODY ONE");
    EXPECT_EQ(c.segment(e, 2), "extra");
    EXPECT_EQ(c.segment(e, 3), meta);
    EXPECT_EQ(c.segment(e, 4), "");
    EXPECT_EQ(c.getSegment(e, 5), nullptr); // never set
    // The reclaimer drops loaded, clean, unpinned data only.
    c.pinSegment(e, 0, true);
    EXPECT_EQ(c.reclaim(1, 2), 0); // only at severity 1
    EXPECT_EQ(c.reclaim(1 << 20, 1), 5 + 8 + 72);
    EXPECT_EQ(c.getSegmentState(e, 0), 3);
    EXPECT_EQ(c.getSegmentState(e, 1), 2);
    EXPECT_EQ(c.segment(e, 1), "BODY ONE");
    c.deleteEntry(e);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Cache, AWrongSizeForAFixedSegmentIsRefusedAtTheFlush) {
    TestCache c;
    NqCache::Entry* e = put(&c, "http://fixed/");
    std::string twenty(20, 'x');
    ASSERT_TRUE(c.writeSegment(e, 0, twenty.data(), 20));
    EXPECT_FALSE(c.flushEntry(e));
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_FALSE(c.isNewEntry(e));
    // Out-of-range segments are reported.
    EXPECT_FALSE(c.writeSegment(e, 6, "x", 1));
    EXPECT_EQ(c.readSegment(e, 7, nullptr, 0), 0);
    EXPECT_EQ(new_asserts(), 2u);
    EXPECT_STREQ(DevAssertLast().expression, "seg < impl->nSegments");
}

TEST_F(Cache, LimitsDefaultAndFreeSpaceCountsCleanEntries) {
    int32_t space = 0, entries = 0;
    NqCacheGetLimits(&space, &entries);
    EXPECT_EQ(space, 0x3fffffff);
    EXPECT_EQ(entries, 0x3fffffff);
    ASSERT_TRUE(NqConfigSetInt("phone:cache.maxspace", 1000));
    ASSERT_TRUE(NqConfigSetInt("phone:cache.maxentries", 10));
    TestCache c;
    NqCache::Entry* a = put(&c, "http://a/", "12345");
    put(&c, "http://b/", "678");
    ASSERT_TRUE(c.flushEntry(a));
    c.getFree(&space, &entries);
    EXPECT_EQ(space, 1000 - c.getStoredSize(a));
    EXPECT_EQ(entries, 9);
}

// The file's records as the cache keeps them, to damage one.
std::vector<uint8_t> record_bytes(uint32_t lengths[7], const std::string& body) {
    std::vector<uint8_t> r(28);
    memcpy(r.data(), lengths, 28);
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

TEST_F(Cache, DamagedRecordsAreDroppedAndTheRestStays) {
    {
        TestCache c;
        for (const char* url : {"http://keep/1", "http://keep/2"}) {
            NqCache::Entry* e = put(&c, url, "fine");
            ASSERT_TRUE(c.flushEntry(e));
        }
    }
    // Records appended behind the cache's back.
    struct {
        const char* what;
        uint32_t lengths[7];
        std::string body;
    } bad[] = {
        {"length past the record", {0, 400, 0, 0, 0, 0, 6}, "x\0http"},
        {"key without its end", {0, 1, 0, 0, 0, 0, 6}, std::string("xhttp:/", 7)},
        {"fixed segment of another size", {5, 0, 0, 0, 0, 0, 6}, std::string("12345http:\0", 11)},
        {"no key", {0, 2, 0, 0, 0, 0, 0}, "ab"},
        {"short header", {0, 0, 0, 0, 0, 0, 0}, ""},
    };
    NqDBStore* s = NqDBStore::Open(kPath);
    ASSERT_NE(s, nullptr);
    for (auto& b : bad) {
        std::vector<uint8_t> r = record_bytes(b.lengths, b.body);
        if (std::string(b.what) == "short header") r.resize(12);
        NqDBPiece p{r.data(), int32_t(r.size())};
        ASSERT_NE(s->appendRecord(&p, 1, true), 0) << b.what;
    }
    NqDBStore::Close(s);
    {
        TestCache c;
        EXPECT_FALSE(c.recreated());
        EXPECT_EQ(c.droppedRecords(), 5);
        EXPECT_EQ(c.count(), 2);
        EXPECT_EQ(c.segment(c.find("http://keep/2"), 1), "fine");
    }
    s = NqDBStore::Open(kPath);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->countRecords(), 2); // the dropped records left the file
    NqDBStore::Close(s);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Cache, AFileOfOtherParametersIsRecreated) {
    {
        TestCache c;
        ASSERT_TRUE(c.flushEntry(put(&c, "http://old/", "x")));
    }
    {
        NqCache other("testcache", 6, kSizes, 64); // another table size
        EXPECT_TRUE(other.recreated());
        EXPECT_EQ(other.count(), 0);
    }
    // A global record of a foreign writer.
    NqDBStore* s = NqDBStore::Open(kPath);
    ASSERT_NE(s, nullptr);
    s->replaceGlobalRecord("\x02\x20\x06", 3);
    NqDBStore::Close(s);
    TestCache c;
    EXPECT_TRUE(c.recreated());
    // Not a block store at all.
    NqFsDelete(kPath);
    int32_t fd = NqFsOpen(kPath, 770);
    NqFsWrite(fd, "garbage", 7);
    NqFsClose(fd);
    TestCache d;
    EXPECT_TRUE(d.recreated());
    ASSERT_TRUE(d.flushEntry(put(&d, "http://new/", "y")));
}

// 50 entries written through a file cut at each device write in turn: every reopen gives a
// working cache whose entries read back as written, or a recreated empty one.
TEST_F(Cache, ACutAtEveryWriteReopensAWorkingCache) {
    auto body = [](int32_t i) { return "body of entry " + std::to_string(i); };
    auto write_all = [&](TestCache* c) {
        for (int32_t i = 0; i < 50; i++) {
            NqCache::Entry* e = put(c, "http://cut/" + std::to_string(i), body(i));
            if (!e) return;
            std::string small(16, char('a' + i % 26));
            c->writeSegment(e, 0, small.data(), 16);
            c->flushEntry(e);
        }
    };
    int32_t writes = 0;
    for (int32_t cut = 0;; cut++) {
        NqFsDelete(kPath);
        NqFsHostFailAfterWrites(cut);
        {
            TestCache c;
            write_all(&c);
        }
        bool wasCut = NqFsHostCut();
        NqFsHostFailAfterWrites(-1);
        TestCache c;
        int32_t found = 0;
        for (NqCache::Entry* e = c.first(); e; e = c.next(e)) {
            std::string key = c.key(e);
            int32_t i = std::stoi(key.substr(key.rfind('/') + 1));
            EXPECT_EQ(c.segment(e, 1), body(i)) << "cut " << cut;
            EXPECT_EQ(c.segment(e, 0), std::string(16, char('a' + i % 26))) << "cut " << cut;
            found++;
        }
        ASSERT_TRUE(c.flushEntry(put(&c, "http://after/", "z"))) << "cut " << cut;
        if (!wasCut) {
            EXPECT_EQ(found, 50);
            writes = cut;
            break;
        }
        ASSERT_LT(cut, 5000);
    }
    EXPECT_GT(writes, 50);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
