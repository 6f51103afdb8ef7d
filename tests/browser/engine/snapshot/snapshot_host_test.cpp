// Saved pages in the browser's cache on the host file layer: their URLs, saving a page with its
// resources, the usage totals, deleting, and a saved-page URL that must never be fetched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/browser/events/page_record.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/arm/cpu.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "tests/browser/apps/snapshot/snapshot_pages.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

NqMID* mid(const std::string& s) {
    return NqMidFromCString(s.c_str(), 0);
}

std::string str(NqMID* m) {
    if (!m) return "<null>";
    std::string s(static_cast<const char*>(NqMidLock(m)));
    NqMidUnlock(m);
    return s;
}

// Takes the reference.
std::string take(NqMID* m) {
    std::string s = str(m);
    if (m) NqMidUnref(m);
    return s;
}

class SnapshotUrl : public NetSuite {};

TEST_F(SnapshotUrl, MungesOnlyHttpHttpsAndProxysUrls) {
    struct {
        const char* url;
        uint32_t sequence;
        const char* munged;
    } cases[] = {
        {"ftp://h/f.txt", 12, "<null>"},
        {"HTTPS://Host/Page.wml", 12, "snap://12/?HTTPS://Host/Page.wml"},
        {"http://h/", 1, "snap://1/?http://h/"},
        {"proxys://g/x", 0x1FFFFFFF, "snap://536870911/?proxys://g/x"},
        {"file:///x", 3, "<null>"},
        {"http://h/", 0, "<null>"},          // a sequence is above 0
        {"http://h/", 0x20000000, "<null>"}, // and fits 29 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take(SnapshotMungeUrl(mid(c.url), c.sequence)), c.munged) << c.url;
    }
}

TEST_F(SnapshotUrl, UnmungesEachSeparatorForm) {
    struct {
        const char* url;
        const char* plain;
        uint32_t sequence;
        bool valid;
    } cases[] = {
        {"snap://12/?http://h/p", "http://h/p", 12, true},
        {"snap://12?http://h/p", "http://h/p", 12, true},
        {"snap://12/http://h/p", "http://h/p", 12, true},
        {"snap://12", "", 12, false},
        {"snap://", "", 0, false},
        {"snap://99999999999/?http://h/", "http://h/", 0, false}, // past 29 bits
        {"snap://5/?ftp://h/", "ftp://h/", 5, false},
    };
    for (const auto& c : cases) {
        NqMID* u = mid(c.url);
        EXPECT_TRUE(SnapshotIsMunged(u)) << c.url;
        EXPECT_EQ(take(SnapshotUnmungeUrlOnly(u)), c.plain) << c.url;
        EXPECT_EQ(SnapshotUrlGetSequence(u), c.sequence) << c.url;
        EXPECT_EQ(SnapshotUrlIsValid(c.url), c.valid) << c.url;
        NqMidUnref(u);
    }
    NqMID* live = mid("http://h/p");
    EXPECT_FALSE(SnapshotIsMunged(live));
    EXPECT_EQ(SnapshotUnmungeUrlOnly(live), nullptr);
    NqMID* same = SnapshotUnmungeUrl(live);
    EXPECT_EQ(same, live); // the URL itself, one reference more
    NqMidUnref(same);
    NqMID* upper = mid("SNAP://1/?http://h/");
    EXPECT_FALSE(SnapshotIsMunged(upper)); // the prefix is case-sensitive
    NqMID* re = SnapshotRemungeUrl(live, mid("snap://7/?http://x/"));
    EXPECT_EQ(str(re), "snap://7/?http://h/p");
    NqMidUnref(re);
    NqMidUnref(upper);
    NqMidUnref(live);
}

class SnapshotCache : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NqFsDelete("/sys/cache");
        wipe();
        NqInitObject::InitToLevel(NqInitObject::kCache);
        ASSERT_NE(NqCacheGlobal(), nullptr);
        NaSnapshot_Start();
        NaSnapshotUsage::init();
        bytes0_ = NaSnapshotUsage::remainingBytes();
        entries0_ = NaSnapshotUsage::remainingEntries();
    }
    void TearDown() override {
        for (NqMID* m : mids_)
            NqMidUnref(m);
        NaSnapshot_Stop();
        NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
        NqFsDelete("/sys/cache");
        wipe();
        NetSuite::TearDown();
    }
    static void wipe() {
        NqDB::CloseIdle(false);
        NqDB::Delete(kSnapshotDBName);
        NqFsDelete("/sys/NqSSDB-master.ind");
    }
    // A saved page's record, as the saved-pages application adds it: its id is the sequence.
    uint32_t newPage(const char* url = "http://h/", NqMID* post = nullptr) {
        NaSnapshotItem item;
        item.setName(("page " + std::to_string(++pages_)).c_str());
        item.setUrl(url);
        if (post) item.setPostData(post);
        EXPECT_EQ(item.add(), kOk);
        return item.getID();
    }
    int32_t pages_ = 0;
    NqMID* keep(NqMID* m) {
        mids_.push_back(m);
        return m;
    }
    SnapshotLoad load(const std::string& url, const std::string& body, int32_t status,
                      uint16_t kind = 1, uint32_t flags = 0, uint32_t recordFlags = 0) {
        return {keep(mid(url)), keep(NqMidFromBytes(body.data(), int32_t(body.size()), 0)),
                kind,           status,
                flags,          true,
                recordFlags,    0};
    }
    int32_t entriesOf(uint32_t sequence) {
        int32_t n = 0;
        for (CacheHandle e = FirstCacheHandle(); e; e = NextCacheHandle(e))
            if ((GetCacheSnapVar(e) & kSnapSequenceMask) == sequence) n++;
        return n;
    }
    int32_t usedBytes() { return bytes0_ - NaSnapshotUsage::remainingBytes(); }
    int32_t usedEntries() { return entries0_ - NaSnapshotUsage::remainingEntries(); }
    std::string bodyAt(const std::string& munged) {
        CacheHandle e = SnapshotFindEntryByName(munged.c_str());
        NqMID* b = e ? GetCacheData(e) : nullptr;
        return b ? std::string(static_cast<const char*>(NqMidGetPtr(b)), size_t(NqMidGetSize(b)))
                 : "<none>";
    }

    int32_t bytes0_ = 0, entries0_ = 0;
    std::vector<NqMID*> mids_;
};

TEST_F(SnapshotCache, SavesThePageWithItsResourcesAndDeleteGivesBackWhatSavingTook) {
    uint32_t seq = newPage();
    ASSERT_GT(seq, 0u);
    // A plain cache entry of another page stays untouched by everything below.
    NqMID* other = keep(mid("http://h/other"));
    ASSERT_NE(NewCacheHandle(other, 200, 0, keep(mid("x")), nullptr, kCachePriorityOther, 600, 1,
                             106, nullptr, 0, false, 0, nullptr, nullptr),
              nullptr);
    SnapshotLoad loads[] = {load("http://h/a.png", "PNGA", 200, 2),
                            load("http://h/b.gif", "GIFB", 200, 3),
                            load("http://h/s.css", "p{color:red}", 200, 25)};
    int32_t estBytes = 0, estEntries = 0;
    NqMID* page = keep(mid("http://h/deck.wml"));
    NqMID* body = keep(NqMidFromBytes("\x03\x04WBXML", 7, 0));
    SnapshotEstimate(false, page, loads, 3, body, &estBytes, &estEntries);
    EXPECT_EQ(estEntries, 4);
    EXPECT_GT(estBytes, 7 + 4 + 4 + 12);
    int32_t status = -1;
    NqMID* munged = SnapshotSave(seq, false, page, loads, 3, body, 10, 0, 0, &status);
    EXPECT_EQ(status, kSnapSaveOk);
    std::string m = "snap://" + std::to_string(seq) + "/?";
    EXPECT_EQ(take(munged), m + "http://h/deck.wml");
    EXPECT_EQ(entriesOf(seq), 4);
    EXPECT_EQ(bodyAt(m + "http://h/a.png"), "PNGA");
    EXPECT_EQ(bodyAt(m + "http://h/s.css"), "p{color:red}");
    CacheHandle root = SnapshotFindEntryByName((m + "http://h/deck.wml").c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetCacheSnapVar(root), seq | kSnapRootBit);
    EXPECT_EQ(GetCachePriority(root), kSnapPrioritySaved);
    EXPECT_EQ(usedEntries(), 4);
    EXPECT_GT(usedBytes(), 0);

    // The entries survive a restart of the cache (they were written to its file).
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqInitObject::InitToLevel(NqInitObject::kCache);
    EXPECT_EQ(entriesOf(seq), 4);
    EXPECT_EQ(bodyAt(m + "http://h/b.gif"), "GIFB");

    SnapshotDelete(seq);
    EXPECT_EQ(entriesOf(seq), 0);
    EXPECT_EQ(usedBytes(), 0);
    EXPECT_EQ(usedEntries(), 0);
    EXPECT_FALSE(SnapshotFrameworkIsKnown(seq));
    EXPECT_NE(FindCacheHandleByName("http://h/other", 0), nullptr);
}

TEST_F(SnapshotCache, StatusesLeaveNoPartialPage) {
    NqMID* page = keep(mid("http://h/p.wml"));
    NqMID* body = keep(mid("doc"));
    int32_t status = -1;
    {
        // Every part answered 404: the page is its document alone.
        uint32_t seq = newPage();
        SnapshotLoad loads[] = {load("http://h/a.png", "nf", 404),
                                load("http://h/b.png", "nf", 404)};
        NqMID* m = SnapshotSave(seq, false, page, loads, 2, body, 10, 0, 0, &status);
        EXPECT_EQ(status, kSnapSaveOk);
        EXPECT_NE(m, nullptr);
        if (m) NqMidUnref(m);
        EXPECT_EQ(entriesOf(seq), 1);
        SnapshotDelete(seq);
    }
    {
        // Resources only, and each one refused or skipped: nothing saved, status 1 when a part
        // was refused as not cacheable, else 4.
        uint32_t seq = newPage();
        SnapshotLoad refused[] = {load("http://h/a.png", "A", 200, 2, kSnapLoadNotCacheable),
                                  load("http://h/b.png", "B", 200, 2, 0, kSnapLoadSkipped)};
        EXPECT_EQ(SnapshotSave(seq, true, page, refused, 2, body, 10, 0, 0, &status), nullptr);
        EXPECT_EQ(status, kSnapSaveNotCacheable);
        SnapshotLoad failed[] = {load("http://h/c.png", "C", 500, 2)};
        EXPECT_EQ(SnapshotSave(seq, true, page, failed, 1, body, 10, 0, 0, &status), nullptr);
        EXPECT_EQ(status, kSnapSaveFailed);
        EXPECT_EQ(entriesOf(seq), 0);
        SnapshotDelete(seq);
    }
    {
        // A part that the cache cannot take (its URL cannot be saved) releases what was saved.
        uint32_t seq = newPage();
        SnapshotLoad loads[] = {load("http://h/a.png", "A", 200, 2),
                                load("ftp://h/b.png", "B", 200, 2)};
        EXPECT_EQ(SnapshotSave(seq, false, page, loads, 2, body, 10, 0, 0, &status), nullptr);
        EXPECT_EQ(status, kSnapSaveStoreFailed);
        EXPECT_EQ(entriesOf(seq), 0);
        SnapshotDelete(seq);
    }
    EXPECT_EQ(usedBytes(), 0);
    EXPECT_EQ(usedEntries(), 0);
}

TEST_F(SnapshotCache, OnlyKnownValidSavedPagesLoadAndStartupDropsForgottenOnes) {
    uint32_t seq = newPage();
    NqMID* page = keep(mid("http://h/p.wml"));
    int32_t status = -1;
    NqMID* munged = SnapshotSave(seq, false, page, nullptr, 0, keep(mid("doc")), 10, 0, 0, &status);
    ASSERT_NE(munged, nullptr);
    keep(munged);
    NqMID* body = nullptr;
    uint16_t kind = 0;
    uint32_t options = 0, extra = 0;
    EXPECT_TRUE(SnapshotLoadUrl(munged, &body, &kind, &options, &extra));
    EXPECT_EQ(take(body), "doc");
    EXPECT_EQ(kind, 10);
    for (const std::string& bad :
         {"snap://" + std::to_string(seq + 1) + "/?http://h/p.wml",
          std::string("snap://x/?http://h/p.wml"), std::string("snap://0/?http://h/p.wml")}) {
        EXPECT_FALSE(SnapshotLoadUrl(keep(mid(bad)), &body, &kind, &options, &extra)) << bad;
        EXPECT_EQ(body, nullptr);
    }
    EXPECT_TRUE(SnapshotMarkForRefresh(munged));
    EXPECT_EQ(SnapshotRefreshPending(true), 1);
    // The application forgets the page: its entries go at the next start.
    SnapshotFrameworkForget(seq);
    EXPECT_FALSE(SnapshotLoadUrl(munged, &body, &kind, &options, &extra));
    SnapshotStartupCheck();
    EXPECT_EQ(entriesOf(seq), 0);
}

// A compiled WML 1.3 deck: <wml><card><p><img src="a.png"/><img src="b.png"/></p></card></wml>.
const char kDeck[] = "\x03\x0a\x6a\x00\x7f\x67\x60"
                     "\xae\x32\x03"
                     "a.png"
                     "\x00\x01"
                     "\xae\x32\x03"
                     "b.png"
                     "\x00\x01"
                     "\x01\x01\x01";

TEST_F(SnapshotCache, ResourcesTheDocumentNamesAreCopiedOrKeptAsPlaceholders) {
    for (bool images : {true, false}) {
        SCOPED_TRACE(images ? "pictures on" : "browser:disable.images");
        ASSERT_TRUE(NqConfigSetString("browser:disable.images", images ? "0" : "1"));
        // a.png is in the cache as a plain response; b.png nowhere.
        ASSERT_NE(NewCacheHandle(keep(mid("http://h/d/a.png")), 200, 0, keep(mid("PNGA")), nullptr,
                                 kCachePriorityOther, 600, 2, 0, nullptr, 0, false, 0, nullptr,
                                 nullptr),
                  nullptr);
        uint32_t seq = newPage();
        int32_t status = -1;
        NqMID* body = keep(NqMidFromBytes(kDeck, int32_t(sizeof kDeck - 1), 0));
        NqMID* m = SnapshotSave(seq, false, keep(mid("http://h/d/deck.wml")), nullptr, 0, body, 10,
                                0, 0, &status);
        EXPECT_EQ(status, kSnapSaveOk);
        if (m) NqMidUnref(m);
        std::string at = "snap://" + std::to_string(seq) + "/?http://h/d/";

        EXPECT_EQ(entriesOf(seq), images ? 3 : 1);
        EXPECT_EQ(bodyAt(at + "a.png"), images ? std::string("PNGA", 5) : "<none>");
        CacheHandle b = SnapshotFindEntryByName((at + "b.png").c_str());
        EXPECT_EQ(b != nullptr, images);
        if (b) {
            EXPECT_EQ(GetCacheSnapVar(b), seq | kSnapRefreshBit); // waits for a refresh
        }
        EXPECT_EQ(SnapshotRefreshPending(true), images ? 1 : 0);
        EXPECT_EQ(usedEntries(), images ? 3 : 1);
        SnapshotDelete(seq);
        EXPECT_EQ(usedBytes(), 0);
        EXPECT_EQ(usedEntries(), 0);
        EXPECT_NE(FindCacheHandleByName("http://h/d/a.png", 0), nullptr); // the plain entry stays
    }
}

TEST_F(SnapshotCache, TheGlueSavesARecordedPageUnderItsSequence) {
    NqMID* record = NqMidAlloc(int32_t(sizeof(NavPageRecord)), 0);
    ASSERT_NE(record, nullptr);
    NavPageRecord* r = static_cast<NavPageRecord*>(NqMidLock(record));
    memset(r, 0, sizeof *r);
    r->url = ptr_word(mid("http://h/rec.wml"));
    r->body = ptr_word(mid("compiled"));
    r->kind = 10;
    NqMidUnlock(record);
    TVSnapshotPage* page = new TVSnapshotPage(record);
    EXPECT_TRUE(TVSnapshotSavable(page));
    NqString url;
    TVSnapshotGetUrl(page, &url);
    EXPECT_STREQ(url.text(), "http://h/rec.wml");
    int32_t bytes = 0, entries = 0;
    TVSnapshotEstimate(page, &bytes, &entries);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(bytes, int32_t(strlen("http://h/rec.wml") + 1 + strlen("compiled") + 1));
    uint32_t seq = newPage();
    EXPECT_EQ(TVSnapshotSave(page, seq), kSnapSaveOk);
    EXPECT_EQ(bodyAt("snap://" + std::to_string(seq) + "/?http://h/rec.wml"),
              std::string("compiled", 9));
    page->Release(); // frees the record's contents with it
    SnapshotDelete(seq);
    EXPECT_EQ(usedEntries(), 0);
}

// A refresh fetches the page again past the cache: the new document replaces the saved one,
// its placeholders are fetched after it and take their pictures, and deleting the page then
// gives back exactly what it holds. A page saved from a post sends its post data again. Nothing
// starts for a URL that is no saved page of the application, and a failed refresh keeps the
// saved copy.
TEST_F(SnapshotCache, ARefreshFetchesThePageAndItsPlaceholdersAgain) {
    saved_pages::hold_fetches(true);
    const std::string deck(kDeck, sizeof kDeck - 1);
    uint32_t seq = newPage("http://h/d/deck.wml");
    int32_t status = -1;
    NqMID* body = keep(NqMidFromBytes(kDeck, int32_t(sizeof kDeck - 1), 0));
    NqMID* m = SnapshotSave(seq, false, keep(mid("http://h/d/deck.wml")), nullptr, 0, body, 10, 0,
                            0, &status);
    ASSERT_EQ(status, kSnapSaveOk);
    std::string munged = take(m);
    std::string at = "snap://" + std::to_string(seq) + "/?http://h/d/";
    EXPECT_EQ(SnapshotRefreshPending(true), 2) << "both pictures wait as placeholders";

    for (const std::string& bad :
         {"snap://" + std::to_string(seq + 1) + "/?http://h/d/deck.wml",
          std::string("http://h/d/deck.wml"), std::string("snap://x/?y")}) {
        int32_t requests = -1;
        EXPECT_FALSE(SnapshotReload(bad.c_str(), &requests)) << bad;
        EXPECT_EQ(requests, 0);
    }
    EXPECT_TRUE(saved_pages::fetches().empty());

    int32_t requests = 0;
    ASSERT_TRUE(SnapshotReload(munged.c_str(), &requests));
    EXPECT_EQ(requests, 1);
    ASSERT_EQ(saved_pages::fetches().size(), 1u);
    EXPECT_EQ(saved_pages::fetches()[0].url, "http://h/d/deck.wml");
    // The new deck names the same pictures; each is fetched once the deck is in.
    saved_pages::answer_fetch(200, deck, "", 10);
    EXPECT_EQ(bodyAt(at + "deck.wml"), deck);
    CacheHandle root = SnapshotFindEntryByName((at + "deck.wml").c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetCacheSnapVar(root), seq | kSnapRootBit);
    EXPECT_GT(GetCacheRemaining(root), 2592000 - 60) << "a refreshed document lives 30 days";
    ASSERT_EQ(saved_pages::fetches().size(), 2u);
    EXPECT_EQ(saved_pages::fetches()[0].url, "http://h/d/a.png");
    EXPECT_EQ(saved_pages::fetches()[1].url, "http://h/d/b.png");
    saved_pages::answer_fetch(200, "PNGA", "", 2);
    saved_pages::answer_fetch(-1); // b.png fails: it keeps waiting
    EXPECT_EQ(bodyAt(at + "a.png"), "PNGA");
    EXPECT_EQ(GetCacheSnapVar(SnapshotFindEntryByName((at + "a.png").c_str())), seq);
    EXPECT_EQ(GetCacheSnapVar(SnapshotFindEntryByName((at + "b.png").c_str())),
              seq | kSnapRefreshBit);
    EXPECT_EQ(SnapshotRefreshPending(true), 1);
    EXPECT_EQ(usedEntries(), 3);

    // The waiting picture alone, through the pending walk.
    EXPECT_EQ(SnapshotRefreshPending(false), 1);
    ASSERT_EQ(saved_pages::fetches().size(), 1u);
    EXPECT_EQ(saved_pages::fetches()[0].url, "http://h/d/b.png");
    saved_pages::answer_fetch(200, "GIFB", "", 3);
    EXPECT_EQ(bodyAt(at + "b.png"), "GIFB");
    EXPECT_EQ(SnapshotRefreshPending(true), 0);

    // A failed refresh and a redirected one leave the saved deck as it is.
    for (int32_t code : {-1, 500}) {
        ASSERT_TRUE(SnapshotReload(munged.c_str(), &requests));
        saved_pages::answer_fetch(code, "gone", code < 0 ? "" : "http://other/");
        EXPECT_EQ(bodyAt(at + "deck.wml"), deck);
    }
    ASSERT_TRUE(SnapshotReload(munged.c_str(), &requests));
    saved_pages::answer_fetch(200, deck, "http://h/elsewhere.wml", 10);
    EXPECT_EQ(bodyAt(at + "deck.wml"), deck);
    EXPECT_TRUE(saved_pages::fetches().empty());

    SnapshotDelete(seq);
    EXPECT_EQ(usedBytes(), 0);
    EXPECT_EQ(usedEntries(), 0);

    // A page saved from a post is asked with its post data again.
    uint32_t posted = newPage("http://h/form", NqMidFromCString("a=1", 0));
    NqMID* pm = SnapshotSave(posted, false, keep(mid("http://h/form")), nullptr, 0,
                             keep(mid("doc")), 1, 0, 0, &status);
    ASSERT_NE(pm, nullptr);
    std::string postedUrl = take(pm);
    ASSERT_TRUE(SnapshotReload(postedUrl.c_str(), &requests));
    ASSERT_EQ(saved_pages::fetches().size(), 1u);
    EXPECT_TRUE(saved_pages::fetches()[0].post);
    saved_pages::answer_fetch(200, "new doc");
    EXPECT_EQ(bodyAt("snap://" + std::to_string(posted) + "/?http://h/form"),
              std::string("new doc", 7));
    SnapshotDelete(posted);
    saved_pages::hold_fetches(false);
    EXPECT_EQ(usedBytes(), 0);
    EXPECT_EQ(usedEntries(), 0);
}

// A refresh on the real request road: the fetch of a page saved from a post is given its own
// references on the URL and the post data and a header list of its own, all let go at the
// request's end (it fails here, no proxy being provisioned). The application's post data stays
// and a second refresh sends it again; the handle checks see no second release.
TEST_F(SnapshotCache, ARefreshOnTheRequestRoadLetsGoOnlyWhatItGave) {
    NetTimerInit();
    ProxyModuleStart();
    ReqManSinkStart();
    ReqManStart();
    ASSERT_TRUE(ReqManGetAvailable());
    new_asserts();
    uint32_t posted = newPage("http://h/form", NqMidFromCString("a=1", 0));
    int32_t status = -1;
    NqMID* pm = SnapshotSave(posted, false, keep(mid("http://h/form")), nullptr, 0,
                             keep(mid("doc")), 1, 0, 0, &status);
    ASSERT_NE(pm, nullptr);
    const std::string url = take(pm);
    const std::string saved = bodyAt(url);
    for (int32_t round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        int32_t requests = 0;
        ASSERT_TRUE(SnapshotReload(url.c_str(), &requests));
        EXPECT_EQ(requests, 1);
        drain();
        wait(10);
        EXPECT_EQ(new_asserts(), 0u) << "a handle released after the request freed it";
        EXPECT_TRUE(NqMidIntegrityCheck());
        EXPECT_EQ(bodyAt(url), saved) << "a failed refresh keeps the saved copy";
        EXPECT_EQ(take(SnapshotFrameworkGetPostData(posted)), "a=1");
    }
    SnapshotDelete(posted);
    ReqManStop();
    ReqManSinkStop();
    drain();
    ProxyModuleStop();
    NetTimerStop();
}

} // namespace
