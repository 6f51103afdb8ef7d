// The saved-page store on a real "NqSSDB": the checks of adding, renaming, protecting and
// removing with their codes, the order and lookups, the budget and the date display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/browser/event_fixture.h"

namespace {

class Snapshots : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NaSnapshot_Start();
        wipe();
    }
    void TearDown() override {
        NaSnapshot_Stop();
        wipe();
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    static void wipe() {
        NqDB::CloseIdle(false);
        NqDB::Delete(kSnapshotDBName);
        NqFsDelete("/sys/NqSSDB-master.ind");
    }
    static NqMID* bytes(int32_t n) {
        NqMID* mid = NqMidAlloc(n, 3);
        if (n) {
            memset(NqMidLock(mid), 'p', size_t(n));
            NqMidUnlock(mid);
        }
        return mid;
    }
    // Adds a page; its id (0 when refused, *status the code).
    static uint32_t add(const char* name, const char* url = "http://x.example/", int32_t* status = nullptr,
                        int32_t postBytes = -1) {
        NaSnapshotItem item;
        item.setName(name);
        item.setUrl(url);
        item.touch();
        if (postBytes >= 0) item.setPostData(bytes(postBytes));
        int32_t s = item.add();
        if (status) *status = s;
        return s == kOk ? item.getID() : 0;
    }
    static std::vector<std::string> names() {
        NaSnapshotItem root, page;
        std::vector<std::string> out;
        for (int32_t i = 0; i < root.getChildCount(); i++) {
            EXPECT_EQ(root.getChildAt(i, &page), kOk);
            out.push_back(page.getName().text());
        }
        return out;
    }
};

TEST_F(Snapshots, AddChecksInOrder) {
    struct Case {
        const char* name;
        const char* url;
        int32_t post;
        int32_t want;
    } cases[] = {
        {"  one  ", "http://a.example/", 2048, kOk},   // trimmed; 2048 bytes of post data fit
        {"two", "http://a.example/", 2049, kErrPostDataTooLarge},
        {"", "http://a.example/", 2049, kErrPostDataTooLarge}, // the size comes first
        {"   ", "http://a.example/", -1, kErrInvalidName},
        {"one", "http://b.example/", -1, kErrNameUsed},
        {"One", "http://b.example/", -1, kOk}, // names compare exactly
    };
    for (const Case& c : cases) {
        int32_t status = -1;
        add(c.name, c.url, &status, c.post);
        EXPECT_EQ(status, c.want) << "'" << c.name << "' " << c.post;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "One"}));
    // The post data reads back as written.
    NaSnapshotItem page;
    ASSERT_EQ(page.loadByPath("/one"), kOk);
    ASSERT_NE(page.getPostData(), nullptr);
    EXPECT_EQ(NqMidGetSize(page.getPostData()), 2048);
    NqMID* viaEngine = SnapshotFrameworkGetPostData(page.getID());
    ASSERT_NE(viaEngine, nullptr);
    EXPECT_EQ(NqMidGetSize(viaEngine), 2048);
    NqMidUnref(viaEngine);
    EXPECT_EQ(page.loadByPath("/missing"), kErrNotFound);
    EXPECT_EQ(page.loadByPath("/"), kOk);
    EXPECT_TRUE(page.isRoot());
    EXPECT_STREQ(page.getName().text(), "/");
}

TEST_F(Snapshots, TenPagesAtMostAndTheCountSurvivesClosing) {
    for (int i = 0; i < 10; i++) ASSERT_NE(add(("p" + std::to_string(i)).c_str()), 0u) << i;
    int32_t status = -1;
    EXPECT_EQ(add("p10", "http://x.example/", &status), 0u);
    EXPECT_EQ(status, kErrTooMany);
    EXPECT_EQ(NaSnapshotItem::LiveCount(), 0);
    EXPECT_EQ(NqDB::FindOpen(kSnapshotDBName) == nullptr || NqDB::FindOpen(kSnapshotDBName)->isIdle(), true)
        << "the database stays in use without a live item";
    EXPECT_EQ(NaSnapshotItem::GetCount(), 10);
    std::vector<std::string> want;
    for (int i = 0; i < 10; i++) want.push_back("p" + std::to_string(i));
    EXPECT_EQ(names(), want);
}

TEST_F(Snapshots, RenameProtectAndTheRoot) {
    uint32_t a = add("alpha"), b = add("beta");
    ASSERT_TRUE(a && b);
    NaSnapshotItem item;
    ASSERT_EQ(item.load(b), kOk);
    struct Case {
        const char* name;
        int32_t want;
    } renames[] = {{"alpha", kErrNameUsed}, {"beta", kOk}, {" gamma ", kOk}, {"", kErrInvalidName}};
    for (const Case& c : renames) {
        ASSERT_EQ(item.load(b), kOk);
        item.setName(c.name);
        EXPECT_EQ(item.update(), c.want) << c.name;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "gamma"}));
    // Protected: stays.
    ASSERT_EQ(item.load(a), kOk);
    item.setProtected(true);
    ASSERT_EQ(item.update(), kOk);
    ASSERT_EQ(item.load(a), kOk);
    EXPECT_TRUE(item.isProtected());
    EXPECT_EQ(item.remove(), kErrProtected);
    EXPECT_EQ(names().size(), 2u);
    // The root: neither deleted nor renamed.
    NaSnapshotItem root;
    ASSERT_EQ(root.load(kSSIDRoot), kOk);
    EXPECT_EQ(root.getFlags() & kSSFlagRoot, kSSFlagRoot);
    EXPECT_EQ(root.remove(), kErrReadOnly);
    root.setName("new");
    EXPECT_EQ(root.update(), kErrReadOnly);
    // A page gone: 6 for both.
    ASSERT_EQ(item.load(b), kOk);
    NaSnapshotItem copy = item;
    EXPECT_EQ(item.remove(), kOk);
    EXPECT_EQ(copy.remove(), kErrNotFound);
    EXPECT_EQ(copy.update(), kErrNotFound);
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha"}));
}

TEST_F(Snapshots, Budget) {
    NaSnapshotUsage::init();
    EXPECT_EQ(NaSnapshotUsage::remainingBytes(), 51200);
    EXPECT_EQ(NaSnapshotUsage::remainingEntries(), 100);
    struct Case {
        int32_t bytes, entries;
        int32_t status;
    } sizes[] = {
        {51200, 100, kSnapStsSaved}, {51201, 1, kSnapStsTooLarge}, {10, 101, kSnapStsTooLarge}, {0, 0, kSnapStsSaved},
    };
    for (const Case& c : sizes) EXPECT_EQ(NaSnapshotCheckSize(c.bytes, c.entries), c.status) << c.bytes;
    SnapshotFrameworkReleaseUsage(51200, 40);
    EXPECT_EQ(NaSnapshotUsage::getUsedBytes(), 51200);
    EXPECT_TRUE(NaSnapshotUsage::fits(0, 0)) << "a page of size 0 fits a spent budget";
    EXPECT_FALSE(NaSnapshotUsage::fits(1, 0));
    EXPECT_FALSE(NaSnapshotUsage::fits(0, 61));
    EXPECT_EQ(NaSnapshotCheckSize(1, 1), kSnapStsNoRoom);
    SnapshotFrameworkReleaseUsage(100, 0); // overspent: used stays at the whole budget
    EXPECT_EQ(NaSnapshotUsage::getUsedBytes(), 51200);
    SnapshotFrameworkReleaseUsage(-51300, -40); // both pages purged
    EXPECT_EQ(NaSnapshotUsage::getUsedBytes(), 0);
    EXPECT_TRUE(NaSnapshotUsage::fits(51200, 100));
}

TEST_F(Snapshots, DisplayNamesWithDates) {
    NqConfigSetString("app:snapshot.date-format-string", "%Y-%m-%d");
    nq_tm tm{};
    uint32_t t = 1700000000; // a known instant; read back through the same local time
    nq_timeutil_localtime(t, &tm);
    char date[64];
    nq_timeutil_strftime(date, sizeof date, "%Y-%m-%d", &tm, true);
    struct Case {
        int32_t position;
        bool show;
        std::string want;
    } cases[] = {
        {0, false, "page"},
        {0, true, std::string(date) + " page"},
        {1, true, std::string("page ") + date},
        {7, true, std::string(date) + " page"}, // other positions: date first
    };
    for (const Case& c : cases) {
        NqConfigSetInt("app:snapshot.date-position", c.position);
        NaSnapshotDateSettings settings;
        NaSnapshotItem item;
        item.setName("page");
        item.setShowDate(c.show);
        item.setTime(t);
        NqString out;
        item.getDisplayName(&out, &settings);
        EXPECT_EQ(std::string(out.text()), c.want) << c.position;
    }
    NqConfigDelete("app:snapshot.date-format-string");
    NaSnapshotDateSettings fallback;
    EXPECT_STREQ(fallback.format().text(), "%m/%d");
    NqConfigSetInt("app:snapshot.date-show", 9);
    EXPECT_EQ(fallback.show(), 0);
}

// Every write of an add, a rename and a removal cut in turn: each page reads back as before or
// as after its operation (never half), an acknowledged operation is there, and the store takes
// more afterwards.
TEST_F(Snapshots, SurvivesACutAtEveryWrite) {
    bool sawCut = false;
    for (int32_t cut = 0; cut < 300; cut++) {
        wipe();
        uint32_t a = add("alpha"), b = add("beta");
        ASSERT_TRUE(a && b);
        NqFsHostFailAfterWrites(cut);
        int32_t added = -1;
        add("gamma", "http://g.example/", &added, 100);
        int32_t renamed = -1, removed = -1;
        {
            NaSnapshotItem item;
            if (item.load(a) == kOk) {
                item.setName("omega");
                renamed = item.update();
            }
            if (item.load(b) == kOk) removed = item.remove();
        }
        bool wasCut = NqFsHostCut();
        NqFsHostFailAfterWrites(-1);
        sawCut |= wasCut;
        NqDB::CloseIdle(false);
        std::vector<std::string> got = names();
        bool hasGamma = std::find(got.begin(), got.end(), "gamma") != got.end();
        bool hasOmega = std::find(got.begin(), got.end(), "omega") != got.end();
        bool hasAlpha = std::find(got.begin(), got.end(), "alpha") != got.end();
        bool hasBeta = std::find(got.begin(), got.end(), "beta") != got.end();
        EXPECT_NE(hasOmega, hasAlpha) << "cut " << cut << ": the renamed page once";
        EXPECT_TRUE(added != kOk || hasGamma) << "cut " << cut;
        EXPECT_TRUE(renamed != kOk || hasOmega) << "cut " << cut;
        EXPECT_TRUE(removed != kOk || !hasBeta) << "cut " << cut;
        EXPECT_LE(got.size(), 3u) << "cut " << cut;
        if (hasGamma) {
            NaSnapshotItem g;
            ASSERT_EQ(g.loadByPath("/gamma"), kOk) << "cut " << cut;
            EXPECT_EQ(g.getPostData() ? NqMidGetSize(g.getPostData()) : 0, 100) << "cut " << cut;
        }
        EXPECT_NE(add("delta"), 0u) << "cut " << cut << ": the store takes more";
        if (!wasCut) break;
    }
    EXPECT_TRUE(sawCut);
}

TEST_F(Snapshots, ValidateRemovesAStalePage) {
    uint32_t id = add("page");
    ASSERT_NE(id, 0u);
    NaSnapshotItem item;
    ASSERT_EQ(item.load(id), kOk);
    NqString url;
    item.getMungedUrl(&url);
    NqMID* good = NqMidFromCString(url.text(), 3);
    NqMID* stale = NqMidFromCString("snap://99999?http://x.example/", 3);
    EXPECT_TRUE(SnapshotFrameworkValidate(good, id));
    EXPECT_EQ(names().size(), 1u);
    EXPECT_FALSE(SnapshotFrameworkValidate(stale, id));
    EXPECT_EQ(names().size(), 0u);
    NqMidUnref(good);
    NqMidUnref(stale);
}

} // namespace
