// The file data cache over the host file layer: facts asked once until a flush, the two kinds
// of status kept apart, the ring of MIME texts, the reclaimer's severities and its busy guard,
// and storage notifications that flush before the listeners hear of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "tests/browser/event_fixture.h"

namespace {

class FileCache : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqSysEvents_Start();
        NqFileDataCache_Start();
        ASSERT_NE(NqFileDataCache::Get(), nullptr);
    }
    void TearDown() override {
        drain();
        NqFileDataCache_Stop();
        NqSysEvents_Stop();
        for (const std::string& p : made_) NqFsDelete(p.c_str());
        EventSuite::TearDown();
    }
    void make(const std::string& path, int32_t bytes) {
        NqFsDelete(path.c_str());
        int32_t fd = NqFsOpen(path.c_str(), 770);
        ASSERT_GE(fd, 0) << path;
        std::string data(size_t(bytes), 'x');
        if (bytes) {
            ASSERT_EQ(NqFsWrite(fd, data.data(), bytes), bytes);
        }
        NqFsClose(fd);
        made_.push_back(path);
    }
    // The size the cache answers, or the negative status result.
    static int32_t cached_size(const char* path) {
        NqFsStatus st{};
        int32_t r = NqFileDataCache::FileStat(path, &st);
        return r < 0 ? r : st.size;
    }
    std::vector<std::string> made_;
};

TEST_F(FileCache, AnswersStayCachedUntilTheFlush) {
    make("/Photos/a.png", 10);
    const char* absent = "/Photos/later.png";
    NqFsDelete(absent);
    EXPECT_EQ(cached_size("/Photos/a.png"), 10);
    EXPECT_LT(cached_size(absent), 0);
    // The file layer changes behind the cache's back: the second ask does not reach it.
    make("/Photos/a.png", 25);
    make(absent, 7);
    EXPECT_EQ(cached_size("/Photos/a.png"), 10);
    EXPECT_LT(cached_size(absent), 0) << "a failed status stays failed until the flush";
    // A failed status copies nothing out.
    NqFsStatus st{};
    st.size = 12345;
    NqFsDelete("/Photos/gone.png");
    EXPECT_LT(NqFileDataCache::FileStat("/Photos/gone.png", &st), 0);
    EXPECT_EQ(st.size, 12345);

    NqFileDataCache::Flush();
    EXPECT_EQ(NqFileDataCache::ItemCount(), 0);
    EXPECT_EQ(cached_size("/Photos/a.png"), 25);
    EXPECT_EQ(cached_size(absent), 7);
    EXPECT_EQ(NqFileDataCache::ItemCount(), 2);
}

TEST_F(FileCache, CategoryAndFileStatusExcludeEachOther) {
    make("/Photos/b.jpg", 3);
    NqFsStatus st{};
    ASSERT_TRUE(NqFileDataCache::CategoryStat("/Photos", &st));
    EXPECT_TRUE(st.attributes & kNqCategoryAttrRead);
    EXPECT_EQ(st.state, 1);
    EXPECT_EQ(NqFileDataCache::FileStat("/Photos", &st), -1);

    EXPECT_EQ(NqFileDataCache::FileStat("/Photos/b.jpg", &st), 0);
    EXPECT_FALSE(NqFileDataCache::CategoryStat("/Photos/b.jpg", &st));
    // Hidden categories and plain paths have no category status.
    EXPECT_FALSE(NqFileDataCache::CategoryStat("/sys", &st));
    EXPECT_FALSE(NqFileDataCache::CategoryStat("/Photos/none", &st));
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FileCache, TenMimeTextsAreShared) {
    // Eleven types: the eleventh takes the first ring entry's place.
    const char* names[] = {"a.png", "b.gif", "c.jpg", "d.bmp", "e.wav", "f.mp3",
                           "g.midi", "h.html", "i.txt", "j.css", "k.xml"};
    std::vector<NqString> got(11);
    for (int i = 0; i < 11; i++) {
        std::string path = std::string("/Photos/") + names[i];
        ASSERT_TRUE(NqFileDataCache::MimeType(path.c_str(), &got[size_t(i)])) << path;
    }
    EXPECT_TRUE(got[0].equalsCString("image/png"));
    EXPECT_TRUE(got[10].equalsCString("text/xml"));
    // A second file of a type still in the ring shares its record.
    NqString gif;
    ASSERT_TRUE(NqFileDataCache::MimeType("/Audio/other.gif", &gif));
    EXPECT_TRUE(gif.sharesRecordWith(got[1]));
    // The first type left the ring: a new file of it gets a record of its own, while the item
    // asked first keeps the text it was given.
    NqString png, again;
    ASSERT_TRUE(NqFileDataCache::MimeType("/Audio/other.png", &png));
    EXPECT_TRUE(png.equalsCString("image/png"));
    EXPECT_FALSE(png.sharesRecordWith(got[0]));
    ASSERT_TRUE(NqFileDataCache::MimeType("/Photos/a.png", &again));
    EXPECT_TRUE(again.sharesRecordWith(got[0]));
    // No extension, or one without a type: false and empty.
    NqString none("stale");
    EXPECT_FALSE(NqFileDataCache::MimeType("/Photos/README", &none));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(NqFileDataCache::MimeType("/Photos/x.qqq", &none));
}

TEST_F(FileCache, ReclaimBySeverity) {
    struct Case {
        int32_t items, bytes, severity, left;
    } cases[] = {
        {300, 1 << 20, 1, 300}, // severity 1 frees nothing
        {300, 1 << 20, 2, 250}, // the 250 most recent stay
        {300, 1 << 20, 3, 50},  // the 50 most recent stay
        {300, 44, 2, 299},      // stops once the amount is reached
        {300, 1, 4, 0},         // critical: everything
        {40, 1 << 20, 2, 40},   // not above what is kept
    };
    for (const Case& c : cases) {
        NqFileDataCache::Flush();
        for (int32_t i = 0; i < c.items; i++) {
            char path[64];
            snprintf(path, sizeof path, "/Photos/n%04d.png", i);
            NqFileDataCache::FileStat(path, nullptr);
        }
        ASSERT_EQ(NqFileDataCache::ItemCount(), c.items);
        int32_t freed = NqFileDataCache::ReclaimMemory(c.bytes, c.severity, nullptr);
        EXPECT_EQ(NqFileDataCache::ItemCount(), c.left) << "severity " << c.severity;
        EXPECT_GE(freed, (c.items - c.left) * 44) << "severity " << c.severity;
        if (c.left == c.items) {
            EXPECT_EQ(freed, 0);
        }
    }
    // Age decides, not the path: asked from the last name to the first, the first asked (the
    // highest names) are the old ones, and the newest half is never touched.
    NqFileDataCache::Flush();
    for (int32_t i = 299; i >= 0; i--) {
        char path[64];
        snprintf(path, sizeof path, "/Photos/n%04d.png", i);
        NqFileDataCache::FileStat(path, nullptr);
    }
    make("/Photos/n0000.png", 5);
    make("/Photos/n0299.png", 6);
    NqFileDataCache::ReclaimMemory(1 << 20, 2, nullptr);
    EXPECT_EQ(NqFileDataCache::ItemCount(), 250);
    int32_t kept = 0;
    for (int32_t i = 0; i < 150; i++) {
        char path[64];
        snprintf(path, sizeof path, "/Photos/n%04d.png", i);
        NqFsStatus st{};
        kept += NqFileDataCache::FileStat(path, &st) < 0; // still the cached failure
    }
    EXPECT_EQ(kept, 150) << "every recent item stays";
    EXPECT_EQ(NqFileDataCache::ItemCount(), 250);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FileCache, ReclaimDuringAScanFreesNothing) {
    make("/Photos/s.png", 4);
    {
        NqFileDataCache::ScanHold hold;
        EXPECT_EQ(cached_size("/Photos/s.png"), 4);
        for (int32_t i = 0; i < 20; i++) {
            char path[64];
            snprintf(path, sizeof path, "/Photos/q%02d.png", i);
            NqFileDataCache::FileStat(path, nullptr);
        }
        // The heap asks its reclaimers (as an allocation of the scan would): nothing goes.
        EXPECT_EQ(NqFileDataCache::ReclaimMemory(1 << 20, 4, nullptr), 0);
        NqMemReclaim(1 << 20, 4);
        EXPECT_EQ(NqFileDataCache::ItemCount(), 21);
        make("/Photos/s.png", 8);
        EXPECT_EQ(cached_size("/Photos/s.png"), 4);
    }
    EXPECT_GT(NqFileDataCache::ReclaimMemory(1 << 20, 4, nullptr), 0);
    EXPECT_EQ(NqFileDataCache::ItemCount(), 0);
    EXPECT_EQ(cached_size("/Photos/s.png"), 8);
    EXPECT_EQ(new_asserts(), 0u);
}

// Records what a listener of the cache sees: the bits of the notification and the size the
// cache answers for a watched path at that moment.
class Watcher : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kSysNotify_NqEvent) return false;
        NqFsStatus st{};
        int32_t r = NqFileDataCache::FileStat(watched, &st);
        seen.push_back({NqSysNotifyEvent::GetBits(e), r < 0 ? r : st.size});
        return true;
    }
    const char* watched = "/Photos/w.png";
    std::vector<std::pair<uint32_t, int32_t>> seen;
};

TEST_F(FileCache, StorageNotificationsFlushBeforeTheListeners) {
    Watcher* w = new Watcher;
    NqFileDataCache::AddListener(w->getSinkID());
    make("/Photos/w.png", 3);
    EXPECT_EQ(cached_size("/Photos/w.png"), 3);
    make("/Photos/w.png", 30);

    NqSysNotifyEvent storage(kNqStorageChangeBit, 0);
    NqSysEvents_Broadcast(&storage);
    drain();
    ASSERT_EQ(w->seen.size(), 1u);
    EXPECT_EQ(w->seen[0].second, 30);

    make("/Photos/w.png", 31);
    NqSysNotifyEvent category(NqSysNotifyEvent::kFlashCategory_ChangeBit, 0);
    category.SetCategory("/Audio"); // the category named is not used: everything goes
    NqSysEvents_Broadcast(&category);
    drain();
    ASSERT_EQ(w->seen.size(), 2u);
    EXPECT_EQ(w->seen[1].second, 31);

    // Other notifications are not subscribed: they neither flush nor reach the listeners.
    make("/Photos/w.png", 32);
    NqSysNotifyEvent reset(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
    NqSysEvents_Broadcast(&reset);
    drain();
    EXPECT_EQ(w->seen.size(), 2u);
    EXPECT_EQ(cached_size("/Photos/w.png"), 31);

    NqFileDataCache::RemoveListener(w->getSinkID());
    w->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(FileCache, AccessorsWithoutTheCacheFailCleanly) {
    NqFileDataCache_Stop();
    NqString mime("x");
    NqFsStatus st{};
    EXPECT_EQ(NqFileDataCache::FileStat("/Photos/a.png", &st), -1);
    EXPECT_FALSE(NqFileDataCache::CategoryStat("/Photos", &st));
    EXPECT_FALSE(NqFileDataCache::MimeType("/Photos/a.png", &mime));
    EXPECT_TRUE(mime.isEmpty());
    EXPECT_EQ(NqFileDataCache::ReclaimMemory(100, 4, nullptr), 0);
    NqFileDataCache::Flush();
    EXPECT_GT(new_asserts(), 0u) << "a missing cache is reported";
    // Nil paths answer failure as well.
    NqFileDataCache_Start();
    EXPECT_EQ(NqFileDataCache::FileStat(static_cast<const char*>(nullptr), &st), -1);
    EXPECT_FALSE(NqFileDataCache::MimeType(static_cast<const char*>(nullptr), &mime));
}

} // namespace
