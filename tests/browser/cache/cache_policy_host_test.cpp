// The engine's cache policy on the browser's cache, started and stopped as the life cycle does
// (level 2001), on a clock of the test's: entries written and read back after a restart,
// broken entries dropped at the start, eviction by priority and age, the purges, the clock
// moved back, and a store and a renewal cut at every device write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

uint32_t gNow = 1700000000;

uint32_t test_clock() {
    return gNow;
}

class CachePolicy : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NqFsDelete("/sys/cache");
        gNow = 1700000000;
        CacheSetClockSource(test_clock);
        start();
    }
    void TearDown() override {
        stop();
        NqFsHostFailAfterWrites(-1);
        NqFsDelete("/sys/cache");
        CacheSetClockSource(nullptr);
        NetSuite::TearDown();
    }
    void start() {
        NqInitObject::InitToLevel(NqInitObject::kCache);
        ASSERT_NE(NqCacheGlobal(), nullptr);
    }
    void stop() { NqInitObject::TerminateToLevel(NqInitObject::kCache - 1); }
    void restart() {
        stop();
        start();
    }
};

NqMID* mid(const std::string& s) {
    return NqMidFromCString(s.c_str(), 0);
}

// An entry of a URL with a body, stored as a response would be.
CacheHandle store(const std::string& url, const std::string& body, uint8_t priority = 0xF4,
                  uint32_t lifetime = 600, const char* etag = nullptr, uint32_t lastModified = 0) {
    NqMID* u = mid(url);
    NqMID* b = NqMidFromBytes(body.data(), int32_t(body.size()), 0);
    CacheHandle e = NewCacheHandle(u, 200, 0, b, nullptr, priority, lifetime, 1, 106, etag,
                                   lastModified, false, 7, nullptr, nullptr);
    NqMidUnref(u);
    NqMidUnref(b);
    return e;
}

std::string body_of(CacheHandle e) {
    NqMID* b = GetCacheData(e);
    if (!b) return "<none>";
    return std::string(static_cast<const char*>(NqMidGetPtr(b)), size_t(NqMidGetSize(b)));
}

CacheHandle find(const std::string& url) {
    return FindCacheHandleByName(url.c_str(), 0);
}

TEST_F(CachePolicy, AnEntryReadsBackAsStoredAfterARestart) {
    std::string tag31(31, 't'), tag32(32, 't');
    ASSERT_NE(store("http://a.test/x", "hello", 0xF3, 600, tag31.c_str(), 1234), nullptr);
    ASSERT_NE(store("http://a.test/y", "long tag", 0xF4, 600, tag32.c_str(), 0), nullptr);
    gNow += 100;
    restart();
    CacheHandle e = find("http://a.test/x");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(body_of(e), "hello");
    EXPECT_EQ(GetCacheStatus(e), 200);
    EXPECT_EQ(GetCacheType(e), 1);
    EXPECT_EQ(GetCacheCharset(e), 106);
    EXPECT_EQ(GetCacheLifetime(e), 600u);
    EXPECT_EQ(GetCacheLastModified(e), 1234u);
    EXPECT_EQ(GetCacheOptions(e), 7u);
    EXPECT_EQ(GetCachePriority(e), 0xF3);
    EXPECT_EQ(GetCacheRemaining(e), 500);
    char tag[48];
    EXPECT_TRUE(GetCacheEtag(e, tag, sizeof tag));
    EXPECT_EQ(std::string(tag), tag31);
    // A tag of 32 characters or more is not kept.
    CacheHandle y = find("http://a.test/y");
    ASSERT_NE(y, nullptr);
    EXPECT_FALSE(GetCacheEtag(y, tag, sizeof tag));
    // Another key misses; a new entry of the URI replaces the old one.
    EXPECT_EQ(FindCacheHandleByName("http://a.test/x", 99), nullptr);
    ASSERT_NE(store("http://a.test/x", "again"), nullptr);
    EXPECT_EQ(body_of(find("http://a.test/x")), "again");
    EXPECT_EQ(NqCacheGlobal()->count(), 2);
}

// Records straight through the segmented cache, as a damaged or foreign file would hold them.
void raw_entry(const std::string& url, const std::string& header, const std::string& info) {
    NqCache* c = NqCacheGlobal();
    NqCache::Entry* e = c->newEntry(mid(url));
    ASSERT_NE(e, nullptr);
    if (!header.empty()) c->writeSegment(e, 0, header.data(), int32_t(header.size()));
    if (!info.empty()) c->writeSegment(e, 3, info.data(), int32_t(info.size()));
    c->writeSegment(e, 1, "body", 4);
    ASSERT_TRUE(c->flushEntry(e));
}

TEST_F(CachePolicy, BrokenEntriesAreDroppedAtTheStartAndWhenMet) {
    ASSERT_NE(store("http://a.test/good", "kept"), nullptr);
    uint8_t header[16], info[72];
    CacheHeader h = {0, gNow, gNow + 600, 1, 0xF4, 0};
    CacheInfo i = {};
    i.status = 200;
    CacheHeaderWrite(&h, header);
    CacheInfoWrite(&i, info);
    std::string hs(reinterpret_cast<char*>(header), 16), is(reinterpret_cast<char*>(info), 72);
    std::string openTag = is;
    memset(&openTag[24], 'x', 48); // an entity tag without its NUL
    raw_entry("http://a.test/no-info", hs, "");
    raw_entry("http://a.test/no-header", "", is);
    raw_entry("http://a.test/open-tag", hs, openTag);
    raw_entry("http://a.test/sound", hs, is);
    // Met by a look-up before any restart: dropped and deleted.
    EXPECT_EQ(find("http://a.test/open-tag"), nullptr);
    EXPECT_EQ(NqCacheGlobal()->find("http://a.test/open-tag"), nullptr);
    raw_entry("http://a.test/open-tag", hs, openTag);
    restart();
    NqCache* c = NqCacheGlobal();
    EXPECT_EQ(c->find("http://a.test/no-info"), nullptr);
    EXPECT_EQ(c->find("http://a.test/no-header"), nullptr);
    EXPECT_EQ(c->find("http://a.test/open-tag"), nullptr);
    EXPECT_NE(find("http://a.test/sound"), nullptr);
    EXPECT_EQ(body_of(find("http://a.test/good")), "kept");
    EXPECT_EQ(c->count(), 2);
    // The readers never pass the record's end.
    CacheInfo back;
    EXPECT_FALSE(CacheInfoRead(reinterpret_cast<const uint8_t*>(openTag.data()), 72, &back));
    EXPECT_FALSE(CacheInfoRead(info, 71, &back));
    EXPECT_FALSE(CacheHeaderRead(header, 15, &h));
    EXPECT_TRUE(CacheInfoRead(info, 72, &back));
}

TEST_F(CachePolicy, EvictionTakesTheHighestPriorityValueThenTheOldest) {
    ASSERT_NE(store("http://home.test/", "home", kCachePriorityHome), nullptr);
    gNow++;
    ASSERT_NE(store("http://home.test/a", "under", kCachePriorityUnderHome), nullptr);
    gNow++;
    ASSERT_NE(store("http://other.test/old", "old"), nullptr);
    gNow++;
    ASSERT_NE(store("http://other.test/new", "new"), nullptr);
    const char* order[] = {"http://other.test/old", "http://other.test/new", "http://home.test/a"};
    for (const char* url : order) {
        SCOPED_TRACE(url);
        EXPECT_GT(CacheEvictOne(3), 0);
        EXPECT_EQ(NqCacheGlobal()->find(url), nullptr);
    }
    // The home page itself goes only at level 4 or more.
    EXPECT_EQ(CacheEvictOne(3), 0);
    EXPECT_NE(find("http://home.test/"), nullptr);
    EXPECT_GT(CacheEvictOne(4), 0);
    EXPECT_EQ(NqCacheGlobal()->count(), 0);
}

TEST_F(CachePolicy, PinnedSnappedAndHeldEntriesStay) {
    CacheHandle pinned = store("http://a.test/pinned", "p");
    CacheHandle snapped = store("http://a.test/snapped", "s");
    CacheHandle held = store("http://a.test/held", "h");
    ASSERT_TRUE(pinned && snapped && held);
    CachePin(pinned);
    SetCacheSnapVar(snapped, 5);
    NqMID* body = GetCacheData(held);
    NqMidRef(body); // a page still shows it
    EXPECT_EQ(FreeCacheHandle(pinned), 0);
    EXPECT_EQ(FreeCacheHandle(held), 0);
    EXPECT_EQ(CacheEvictOne(4), 0);
    EXPECT_EQ(CachePurgeRemovable(), 0);
    EXPECT_EQ(NqCacheGlobal()->count(), 3);
    CacheUnpin(pinned);
    NqMidUnref(body);
    EXPECT_EQ(FreeCacheHandle(pinned), 1);
    EXPECT_EQ(FreeCacheHandle(held), 1);
    // The cache's own make-room call frees what the policy picks: the snapped page stays.
    EXPECT_EQ(FreeCacheHandle(), 0);
    EXPECT_NE(find("http://a.test/snapped"), nullptr);
}

TEST_F(CachePolicy, StaleEntriesGoUnlessTheyCanBeRevalidated) {
    ASSERT_NE(store("http://a.test/plain", "x", 0xF4, 10), nullptr);
    ASSERT_NE(store("http://a.test/etag", "x", 0xF4, 10, "\"v1\""), nullptr);
    ASSERT_NE(store("http://a.test/dated", "x", 0xF4, 10, nullptr, 1000), nullptr);
    ASSERT_NE(store("http://a.test/fresh", "x", 0xF4, 100), nullptr);
    gNow += 11;
    EXPECT_GT(CachePurgeStale(), 0);
    NqCache* c = NqCacheGlobal();
    EXPECT_EQ(c->find("http://a.test/plain"), nullptr);
    EXPECT_NE(c->find("http://a.test/etag"), nullptr);
    EXPECT_NE(c->find("http://a.test/dated"), nullptr);
    EXPECT_NE(c->find("http://a.test/fresh"), nullptr);
    // Fresh look-ups: an expired entry only when allowed.
    NqMID* u = mid("http://a.test/etag");
    EXPECT_EQ(FindFreshCacheHandle(u, 0, false), nullptr);
    EXPECT_NE(FindFreshCacheHandle(u, 0, true), nullptr);
    NqMidUnref(u);
    // Entries to ask the network about: any of them, a stale one only when it demands
    // revalidation, a saved page's only when asked for, each with its Last-Modified.
    SetCacheRevalidate(find("http://a.test/etag"), true);
    SetCacheSnapVar(find("http://a.test/fresh"), 5);
    const struct {
        const char* url;
        bool freshUnlessRevalidating, snapped, any, found;
        uint32_t lastModified;
    } rows[] = {
        {"http://a.test/dated", false, false, true, true, 1000},
        {"http://a.test/dated", true, false, false, false, 0},
        {"http://a.test/etag", true, false, false, true, 0},
        {"http://a.test/fresh", false, false, true, false, 0},
        {"http://a.test/fresh", false, true, true, true, 0},
        {"http://a.test/none", false, true, true, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.url);
        NqMID* url = mid(r.url);
        uint32_t lastModified = 99;
        CacheHandle e = CacheFindForRevalidation(url, 0, r.freshUnlessRevalidating, r.snapped,
                                                 r.any, &lastModified);
        EXPECT_EQ(e != nullptr, r.found);
        EXPECT_EQ(lastModified, r.lastModified);
        NqMidUnref(url);
    }
    SetCacheSnapVar(find("http://a.test/fresh"), 0);
}

TEST_F(CachePolicy, AClockMovedBackEmptiesTheCacheOfRemovableEntries) {
    ASSERT_NE(store("http://a.test/1", "x", 0xF4, 100000), nullptr);
    ASSERT_NE(store("http://a.test/2", "y", 0xF4, 100000), nullptr);
    CacheHandle snapped = store("http://a.test/s", "z", 0xF4, 100000);
    SetCacheSnapVar(snapped, 1);
    CacheClockChanged(CacheClockNow() - 50); // within a minute: nothing goes
    EXPECT_EQ(NqCacheGlobal()->count(), 3);
    CacheClockChanged(CacheClockNow() - 120);
    EXPECT_EQ(NqCacheGlobal()->count(), 1);
    EXPECT_NE(find("http://a.test/s"), nullptr);
    // A clock moved forward past the lifetimes purges what went stale.
    ASSERT_NE(store("http://a.test/3", "x", 0xF4, 100), nullptr);
    CacheClockChanged(CacheClockNow() + 200);
    EXPECT_EQ(NqCacheGlobal()->find("http://a.test/3"), nullptr);
}

// A store of new entries and the renewal of a committed one, cut at each device write in turn:
// after the reopen no entry serves a body without its records, every entry present reads back
// whole, and the entries committed before the cut are all there.
TEST_F(CachePolicy, ACutAtEveryWriteOfAStoreOrARenewalLosesNothingCommitted) {
    auto body = [](int32_t i) { return "body " + std::to_string(i) + std::string(size_t(i * 37), '.'); };
    auto committed = [&] {
        for (int32_t i = 0; i < 4; i++)
            ASSERT_NE(store("http://c.test/" + std::to_string(i), body(i), 0xF4, 1000, "\"e\""),
                      nullptr);
    };
    int32_t writes = -1;
    for (int32_t cut = 0; cut < 2000; cut++) {
        SCOPED_TRACE(cut);
        stop();
        NqFsDelete("/sys/cache");
        start();
        committed();
        gNow += 10;
        NqFsHostFailAfterWrites(cut);
        for (int32_t i = 4; i < 8; i++) store("http://c.test/" + std::to_string(i), body(i));
        if (CacheHandle e = find("http://c.test/1")) CacheRestamp(e, 5000); // the renewal
        bool wasCut = NqFsHostCut();
        NqFsHostFailAfterWrites(-1);
        restart();
        NqCache* c = NqCacheGlobal();
        int32_t found = 0;
        for (CacheHandle e = c->first(); e; e = c->next(e)) {
            char key[64];
            int32_t n = c->getKey(e, key, sizeof key);
            ASSERT_GT(n, 0);
            std::string url(key, size_t(n - 1));
            int32_t i = std::stoi(url.substr(url.rfind('/') + 1));
            EXPECT_TRUE(CacheEntryIsSound(e)) << url;
            EXPECT_EQ(body_of(e), body(i)) << url;
            found++;
        }
        for (int32_t i = 0; i < 4; i++)
            EXPECT_NE(find("http://c.test/" + std::to_string(i)), nullptr) << i;
        CacheHandle renewed = find("http://c.test/1");
        ASSERT_NE(renewed, nullptr);
        int32_t left = GetCacheRemaining(renewed);
        EXPECT_TRUE(left == 5000 || left == 990) << left; // renewed or not, never torn
        if (!wasCut) {
            EXPECT_EQ(found, 8);
            EXPECT_EQ(left, 5000);
            writes = cut;
            break;
        }
    }
    EXPECT_GT(writes, 8);
}

// The memory manager's reclaim of the cache: stale entries alone when they free anything at
// level 2, then the oldest of the highest priority value, in rounds of ten candidates, the
// home page only above level 3; pinned and snapped entries stay.
TEST_F(CachePolicy, AReclaimGoesStaleFirstThenByPriorityAndAge) {
    const std::string body(100, 'b');
    ASSERT_NE(store("http://home.test/", body, kCachePriorityHome), nullptr);
    gNow++;
    ASSERT_NE(store("http://home.test/under", body, kCachePriorityUnderHome), nullptr);
    gNow++;
    CacheHandle pinned = store("http://a.test/pinned", body);
    CacheHandle snapped = store("http://a.test/snapped", body);
    ASSERT_TRUE(pinned && snapped);
    CachePin(pinned);
    SetCacheSnapVar(snapped, 3);
    // Keys of one length: entries of one size.
    auto other = [](int32_t i) { return std::string("http://o.test/") + char('a' + i); };
    for (int32_t i = 0; i < 14; i++) {
        gNow++;
        ASSERT_NE(store(other(i), body), nullptr) << i;
    }
    ASSERT_NE(store("http://o.test/z", body, 0xF4, 10), nullptr);
    const int32_t one = GetCacheSize(find(other(0)));
    const int32_t under = GetCacheSize(find("http://home.test/under"));
    ASSERT_GT(one, 100);
    ASSERT_EQ(GetCacheSize(find("http://o.test/z")), one);
    gNow += 20;
    NqCache* c = NqCacheGlobal();
    auto there = [&](const std::string& url) { return c->find(url.c_str()) != nullptr; };

    // Stale entries free something: at level 2 that is all, however much is wanted.
    EXPECT_EQ(CacheReclaim(1 << 20, 2), one);
    EXPECT_FALSE(there("http://o.test/z"));
    EXPECT_EQ(c->count(), 18);

    // Three entries' worth: the three oldest of the highest priority value.
    EXPECT_EQ(CacheReclaim(3 * one, 2), 3 * one);
    for (int32_t i = 0; i < 14; i++)
        EXPECT_EQ(there(other(i)), i >= 3) << i;

    // Everything at level 3: eleven others and the page under home (two rounds of candidates);
    // the home page, the pinned and the snapped entry stay.
    EXPECT_EQ(CacheReclaim(1 << 20, 3), 11 * one + under);
    EXPECT_EQ(c->count(), 3);
    EXPECT_TRUE(there("http://home.test/"));
    EXPECT_TRUE(there("http://a.test/pinned"));
    EXPECT_TRUE(there("http://a.test/snapped"));
    EXPECT_EQ(CacheReclaim(1 << 20, 3), 0);
    EXPECT_GT(CacheReclaim(1 << 20, 4), 0);
    EXPECT_FALSE(there("http://home.test/"));
    EXPECT_EQ(c->count(), 2);
}

// The network layer's reclaim hook reaches the cache's purge: kind 2 at level 0 (the stale
// entries alone when there are any), kinds 3 and 4 at the level given, other kinds nothing,
// and nothing at all while the cache's entries are held.
TEST_F(CachePolicy, TheNetworkReclaimHookPurgesByKindAndLevel) {
    const std::string body(100, 'b');
    ASSERT_NE(store("http://home.test/", body, kCachePriorityHome), nullptr);
    for (const char* url : {"http://o.test/a", "http://o.test/b", "http://o.test/c"}) {
        gNow++;
        ASSERT_NE(store(url, body), nullptr) << url;
    }
    ASSERT_NE(store("http://o.test/z", body, 0xF4, 10), nullptr);
    gNow += 20;
    NqCache* c = NqCacheGlobal();
    const int32_t one = GetCacheSize(find("http://o.test/a"));
    const int32_t home = GetCacheSize(find("http://home.test/"));
    ASSERT_GT(one, 100);
    auto left = [&] {
        std::string urls;
        for (const char* url : {"http://home.test/", "http://o.test/a", "http://o.test/b",
                                "http://o.test/c", "http://o.test/z"})
            if (c->find(url)) urls += std::string(url + 7) + " ";
        return urls;
    };
    struct {
        int32_t level, kind;
        bool held;
        int32_t freed;
        const char* left;
    } cases[] = {
        {3, 1, false, 0, "home.test/ o.test/a o.test/b o.test/c o.test/z "},
        {3, 5, false, 0, "home.test/ o.test/a o.test/b o.test/c o.test/z "},
        {3, 0, false, 0, "home.test/ o.test/a o.test/b o.test/c o.test/z "},
        {4, 4, true, 0, "home.test/ o.test/a o.test/b o.test/c o.test/z "},
        {4, 2, false, one, "home.test/ o.test/a o.test/b o.test/c "},
        {1, 4, false, 3 * one, "home.test/ "},
        {3, 3, false, 0, "home.test/ "},
        {4, 3, false, home, ""},
    };
    for (const auto& k : cases) {
        int32_t freed;
        {
            NqCache::Hold hold(k.held ? c : nullptr);
            freed = NetCacheReclaim(k.level, k.kind);
        }
        EXPECT_EQ(freed, k.freed) << k.level << " " << k.kind;
        EXPECT_EQ(left(), k.left) << k.level << " " << k.kind;
    }
    // Without a cache the purge frees nothing.
    stop();
    EXPECT_EQ(NetCacheReclaim(4, 4), 0);
    start();
}

struct WalkSeen {
    std::string bodies;
    int32_t walks = 0;
    int32_t othersMissing = 0;
};
WalkSeen gSeen;

// A revalidation listener runs in the middle of the invalidation's walk: its allocation is too
// large for any heap, so the memory manager runs every reclaimer at levels 1 and 2 first.
void allocating_listener(NqMID* body) {
    gSeen.walks++;
    gSeen.bodies += std::string(static_cast<const char*>(NqMidGetPtr(body)),
                                size_t(NqMidGetSize(body))) + ";";
    void* p = NqMallocEx(0x7FFFFFF0, 2);
    if (p) NqFree(p);
    for (const char* url : {"http://b.test/1", "http://b.test/2"})
        if (!NqCacheGlobal()->find(url)) gSeen.othersMissing++;
}

TEST_F(CachePolicy, AReclaimInsideAnAllocationOfAWalkDeletesNothing) {
    for (const char* url : {"http://a.test/1", "http://a.test/2", "http://a.test/3",
                            "http://b.test/1", "http://b.test/2"})
        ASSERT_NE(store(url, std::string("body of ") + url), nullptr);
    restart(); // bodies load on demand again
    gSeen = {};
    CacheRegisterRevalListener(allocating_listener);
    EXPECT_GT(CacheInvalidatePrefix("http://a.test/"), 0);
    CacheUnregisterRevalListener(allocating_listener);
    EXPECT_EQ(gSeen.walks, 3);
    for (const char* url : {"http://a.test/1", "http://a.test/2", "http://a.test/3"})
        EXPECT_NE(gSeen.bodies.find(std::string("body of ") + url + ";"), std::string::npos) << url;
    EXPECT_EQ(gSeen.othersMissing, 0);
    NqCache* c = NqCacheGlobal();
    EXPECT_EQ(c->count(), 2);
    EXPECT_EQ(body_of(find("http://b.test/1")), "body of http://b.test/1");
    EXPECT_EQ(body_of(find("http://b.test/2")), "body of http://b.test/2");
    EXPECT_TRUE(NqHeapCheck());
    // Outside a walk the same shortage takes the removable entries.
    EXPECT_EQ(NqMallocEx(0x7FFFFFF0, 2), nullptr);
    EXPECT_EQ(c->count(), 0);
    // Stopped, the layer's reclaimer is gone with the cache.
    stop();
    EXPECT_EQ(NqMallocEx(0x7FFFFFF0, 2), nullptr);
    start();
}

TEST_F(CachePolicy, TheCountersKeepTheClockAndTheSavedValues) {
    NqCacheGlobals* g = NqCacheGetGlobals();
    ASSERT_NE(g, nullptr);
    gNow = 1700001234;
    EXPECT_EQ(CacheClockNow(), 1700001234u);
    EXPECT_EQ(g->clock, 1700001234u);
    CacheSetSavedWord(0xDEADBEEF);
    CacheSetSavedShort(0xBEEF);
    EXPECT_EQ(CacheGetSavedWord(), 0xDEADBEEFu);
    EXPECT_EQ(CacheGetSavedShort(), 0xBEEF);
    EXPECT_EQ(g->savedWord, 0xDEADBEEFu);
    EXPECT_EQ(g->savedShort, 0xBEEF);
    stop();
    EXPECT_EQ(NqCacheGetGlobals(), nullptr);
    EXPECT_EQ(CacheGetSavedWord(), 0u);
    CacheSetSavedWord(1); // nothing to keep it in
    start();
    EXPECT_EQ(NqCacheGetGlobals()->savedWord, 0u);
}

} // namespace

namespace {

// An entry of a content kind, stored as store() does.
CacheHandle store_kind(const std::string& url, uint16_t kind) {
    NqMID* u = mid(url);
    std::string text = "body of " + url;
    NqMID* b = NqMidFromBytes(text.data(), int32_t(text.size()), 0);
    CacheHandle e = NewCacheHandle(u, 200, 0, b, nullptr, 0xF4, 600, kind, 106, nullptr, 0, false,
                                   0, nullptr, nullptr);
    NqMidUnref(u);
    NqMidUnref(b);
    return e;
}

} // namespace

TEST_F(CachePolicy, ThePurgesByKindAndTheClearTakeWhatTheySelect) {
    // Entries: two of kind 3, one of kind 4, one of kind 3 whose body a page holds, one snapped.
    struct Case {
        int32_t purge; // -2: ClearCache, else CachePurgeKind with it
        const char* left;
    } cases[] = {
        {3, "snapped k4"},
        {-1, "held snapped"},
        {-2, "snapped"},
        {7, "a b held snapped k4"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(store_kind("http://t/a", 3), nullptr);
        ASSERT_NE(store_kind("http://t/b", 3), nullptr);
        ASSERT_NE(store_kind("http://t/k4", 4), nullptr);
        CacheHandle held = store_kind("http://t/held", 3);
        CacheHandle snapped = store_kind("http://t/snapped", 3);
        ASSERT_TRUE(held && snapped);
        SetCacheSnapVar(snapped, 9);
        NqMID* page = GetCacheData(held);
        NqMidRef(page);
        if (c.purge == -2)
            ClearCache();
        else
            CachePurgeKind(c.purge);
        std::string left;
        for (const char* name : {"a", "b", "held", "snapped", "k4"}) {
            NqCache* cache = NqCacheGlobal();
            CacheHandle e = cache->find((std::string("http://t/") + name).c_str());
            if (!e) continue;
            EXPECT_EQ(body_of(e), std::string("body of http://t/") + name);
            left += (left.empty() ? "" : " ") + std::string(name);
        }
        EXPECT_EQ(left, c.left) << c.purge;
        // The page keeps its body whatever the purge did.
        EXPECT_EQ(
            std::string(static_cast<const char*>(NqMidGetPtr(page)), size_t(NqMidGetSize(page))),
            "body of http://t/held");
        NqMidUnref(page);
        SetCacheSnapVar(NqCacheGlobal()->find("http://t/snapped"), 0);
        ClearCache();
        EXPECT_EQ(NqCacheGlobal()->count(), 0);
    }
}

TEST_F(CachePolicy, APriorityGivenByUrlReadsBackAndKeepsTheEntryFromEviction) {
    ASSERT_NE(store("http://t/alert", "kept", 0xF4), nullptr);
    gNow += 10;
    ASSERT_NE(store("http://t/other", "other", 0xF4), nullptr);
    SetCachePriority("http://t/alert", kCachePriorityHome);
    SetCachePriority("http://t/none", kCachePriorityHome); // no entry: nothing happens
    uint32_t asserts = DevAssertCount();
    SetCachePriority("http://t/other", 0x42); // not a valid priority: refused
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_EQ(GetCachePriority(find("http://t/alert")), kCachePriorityHome);
    EXPECT_EQ(GetCachePriority(find("http://t/other")), kCachePriorityOther);
    restart();
    EXPECT_EQ(GetCachePriority(find("http://t/alert")), kCachePriorityHome);
    // The older entry would go first by age; its priority keeps it until level 4.
    EXPECT_GT(CacheEvictOne(2), 0);
    EXPECT_NE(find("http://t/alert"), nullptr);
    EXPECT_EQ(find("http://t/other"), nullptr);
    EXPECT_EQ(CacheEvictOne(3), 0);
    EXPECT_GT(CacheEvictOne(4), 0);
    EXPECT_EQ(find("http://t/alert"), nullptr);
}

TEST_F(CachePolicy, ATouchedUrlIsStampedNowAndKeepsItsExpiry) {
    NqMID* u = mid("http://t/p");
    NqMID* b = mid("posted");
    ASSERT_NE(NewCacheHandle(u, 200, 77, b, nullptr, 0xF4, 600, 1, 106, nullptr, 0, false, 0,
                             nullptr, nullptr),
              nullptr);
    NqMidUnref(b);
    uint32_t stored = gNow;
    gNow += 100;
    TouchCacheUrl(u, 5); // another key: untouched
    CacheHeader h;
    ASSERT_TRUE(CacheGetHeader(FindCacheHandleByName("http://t/p", 77), &h));
    EXPECT_EQ(h.storeTime, stored);
    TouchCacheUrl(u, 77);
    restart(); // read back from the file
    ASSERT_TRUE(CacheGetHeader(FindCacheHandleByName("http://t/p", 77), &h));
    EXPECT_EQ(h.storeTime, stored + 100);
    EXPECT_EQ(h.expiry, stored + 600);
    EXPECT_EQ(GetCacheRemaining(FindCacheHandleByName("http://t/p", 77)), 500);
    TouchCacheUrl(nullptr, 77);
    NqMidUnref(u);
}

namespace {

std::string gHeard;

void hear(char tag, NqMID* body) {
    gHeard += tag;
    gHeard += ":" +
              std::string(static_cast<const char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body))) +
              ";";
}
void hear_a(NqMID* body) {
    hear('a', body);
}
void hear_b(NqMID* body) {
    hear('b', body);
}
void hear_c(NqMID* body) {
    hear('c', body);
}
void hear_d(NqMID* body) {
    hear('d', body);
}
void hear_e(NqMID* body) {
    hear('e', body);
}
// Unregisters itself while it is told.
void hear_once(NqMID* body) {
    hear('o', body);
    CacheUnregisterRevalListener(hear_once);
}

} // namespace

TEST_F(CachePolicy, RevalidationListenersHearEveryInvalidatedBody) {
    gHeard.clear();
    CacheRegisterRevalListener(hear_a);
    CacheRegisterRevalListener(hear_once);
    CacheRegisterRevalListener(hear_c);
    CacheRegisterRevalListener(hear_d);
    uint32_t asserts = DevAssertCount();
    CacheRegisterRevalListener(hear_e);
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_STREQ(DevAssertLast().expression, "trying to register too many reval callbacks");
    ASSERT_NE(store("http://t/s/1", "one"), nullptr);
    ASSERT_NE(store("http://t/s/2", "two"), nullptr);
    ASSERT_NE(store("http://t/x", "ex"), nullptr);
    EXPECT_GT(CacheInvalidateObject("http://t/x"), 0);
    EXPECT_EQ(gHeard, "a:ex;o:ex;c:ex;d:ex;");
    gHeard.clear();
    CacheRegisterRevalListener(hear_b); // the freed place
    CacheInvalidatePrefix("http://t/s/");
    EXPECT_EQ(gHeard, "a:one;b:one;c:one;d:one;a:two;b:two;c:two;d:two;");
    // Neither a purge nor a clear is an invalidation.
    gHeard.clear();
    ASSERT_NE(store("http://t/y", "why"), nullptr);
    CachePurgeKind(-1);
    EXPECT_EQ(gHeard, "");
    CacheUnregisterRevalListener(hear_e);
    EXPECT_STREQ(DevAssertLast().expression,
                 "trying to unregister a reval callback that was never registered");
    // The policy's start forgets them.
    restart();
    ASSERT_NE(store("http://t/z", "zed"), nullptr);
    CacheInvalidateObject("http://t/z");
    EXPECT_EQ(gHeard, "");
}

namespace {

// A chain of one certificate with the subject, as a secure response brings it.
NqMID* chain_of(const char* subject) {
    NqMID* record = NqMidNew(int32_t(sizeof(CertInfo)));
    auto* info = static_cast<CertInfo*>(NqMidGetPtr(record));
    *info = {};
    info->version = 3;
    info->subject = NqMidFromCString(subject, 4);
    return CertStoreAdd(record);
}

CacheHandle store_secure(const std::string& url, const std::string& body, uint8_t priority) {
    NqMID* u = mid(url);
    NqMID* b = NqMidFromBytes(body.data(), int32_t(body.size()), 0);
    NqMID* chain = chain_of("/CN=secure.test");
    CacheHandle e = NewCacheHandle(u, 200, 0, b, nullptr, priority, 600, 1, 106, nullptr, 0,
                                   false, 0, chain, nullptr);
    CertStoreFree(chain);
    NqMidUnref(u);
    NqMidUnref(b);
    return e;
}

std::string present(const std::vector<std::string>& urls) {
    std::string s;
    for (const std::string& u : urls)
        s += find(u) ? "+" : "-";
    return s;
}

} // namespace

// Within an entry limit the most important entries stay (lowest priority value, newest first
// among equal ones); an entry with certificates goes whatever its priority; a saved page stays
// even when it was not kept. Within a byte limit an entry too big for what is left goes while a
// smaller, less important one still fits. The kept entries keep their priorities.
TEST_F(CachePolicy, ARebalanceKeepsTheMostImportantEntriesWithinTheLimits) {
    CertStoreStart();
    const std::vector<std::string> urls = {"http://a.test/home", "https://a.test/secure",
                                           "http://a.test/under", "http://a.test/old",
                                           "http://a.test/new", "http://a.test/saved"};
    auto fill = [&](size_t big) {
        for (CacheHandle e = FirstCacheHandle(); e; e = FirstCacheHandle())
            NqCacheGlobal()->deleteEntry(e);
        ASSERT_NE(store(urls[0], "h", 0xF2), nullptr);
        ASSERT_NE(store_secure(urls[1], "s", 0xF2), nullptr);
        ASSERT_NE(store(urls[2], std::string(big, 'u'), 0xF3), nullptr);
        CacheHandle saved = store(urls[5], "z", 0xF4); // the oldest of 0xF4
        ASSERT_NE(saved, nullptr);
        SetCacheSnapVar(saved, 1);
        gNow += 5;
        ASSERT_NE(store(urls[3], "o", 0xF4), nullptr);
        gNow += 5;
        ASSERT_NE(store(urls[4], "n", 0xF4), nullptr);
    };
    // Three entries: home, under, new.
    fill(1);
    ASSERT_TRUE(NqConfigSetInt("phone:cache.maxentries", 3));
    EXPECT_EQ(CacheRebalance(), 2);
    EXPECT_EQ(present(urls), "+-+-++");
    EXPECT_EQ(GetCachePriority(find(urls[0])), 0xF2);
    EXPECT_EQ(GetCachePriority(find(urls[2])), 0xF3);
    NqConfigDelete("phone:cache.maxentries");
    // Bytes for home and the small entries only: the big page under the home page goes.
    fill(20000);
    int32_t room = GetCacheSize(find(urls[0])) + GetCacheSize(find(urls[3])) +
                   GetCacheSize(find(urls[4])) + GetCacheSize(find(urls[5])) + 1;
    ASSERT_LT(room, GetCacheSize(find(urls[2])));
    ASSERT_TRUE(NqConfigSetInt("phone:cache.maxspace", room));
    CacheRebalance();
    EXPECT_EQ(present(urls), "+--+++");
    NqConfigDelete("phone:cache.maxspace");
    // Without limits every entry without certificates stays, and after a restart too.
    fill(1);
    EXPECT_EQ(CacheRebalance(), 1);
    restart();
    EXPECT_EQ(present(urls), "+-++++");
    SetCacheSnapVar(find(urls[5]), 0);
    EXPECT_EQ(CertStoreCount(), 0);
}

// A copy under another URI: the same body (in a block of its own), key, type, certificates and
// file name, no final URL; the original stays. A second copy to the same URI and key is refused
// and leaves the first; both read back after a restart.
TEST_F(CachePolicy, ACopiedEntryIsAnEntryOfItsOwn) {
    CertStoreStart();
    CacheHandle from = store_secure("https://a.test/from", "the body", 0xF3);
    ASSERT_NE(from, nullptr);
    SetCacheKey(from, 7);
    NqMID* to = mid("https://b.test/to");
    CacheHandle copy = CacheCopyEntry(from, to);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(body_of(copy), "the body");
    EXPECT_NE(GetCacheData(copy), GetCacheData(from));
    EXPECT_EQ(GetCacheKey(copy), 7u);
    EXPECT_EQ(GetCachePriority(copy), 0xF3);
    EXPECT_EQ(GetCacheFinalUrl(copy), nullptr);
    NqMID* chain = GetCacheCertificates(copy);
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(CertInfoText(static_cast<CertInfo*>(NqMidGetPtr(chain)), 5), "/CN=secure.test");
    CertStoreFree(chain);
    EXPECT_EQ(CacheCopyEntry(from, to), nullptr);
    EXPECT_EQ(CacheCopyEntry(from, nullptr), nullptr);
    NqMidUnref(to);
    restart();
    EXPECT_EQ(body_of(FindCacheHandleByName("https://a.test/from", 7)), "the body");
    EXPECT_EQ(body_of(FindCacheHandleByName("https://b.test/to", 7)), "the body");
    EXPECT_EQ(CertStoreCount(), 0);
}
