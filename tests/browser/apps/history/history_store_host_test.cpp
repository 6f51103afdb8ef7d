// The history store on a real "browserHistory" in the host file layer: the limits, most
// recently used order, bucket keys, removals, clearing, commits and their notify types, the
// settings, opening, broken links, and a cut at every write of a commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser/apps/common/NaAppsHandset.h"
#include "browser/apps/history/NaHistory.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "ruda/arm/cpu.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "tests/browser/event_fixture.h"

namespace {

// What a committed history reads back as: one line per bucket, most recent first,
// "KEY: URL=TITLE URL=TITLE ...".
using Tree = std::vector<std::string>;

struct NotifySink : public NqEventSink {
    bool HandleEvent(NqEvent* e) override {
        int32_t type = -1;
        if (!NqDB::FindNotifyType(e, &type)) type = -1;
        seen.push_back(type);
        return true;
    }
    std::vector<int32_t> seen;
};

class History : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NaHistory_Start();
        NaHistorySettings::Reset();
        NaHistoryDatabase::Delete(nullptr);
        history_ = NaHistory::Get();
    }
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        if (history_) history_->Release();
        history_ = nullptr;
        drain();
        NaHistory_Stop();
        NqDB::CloseIdle(false);
        NaHistoryDatabase::Delete(nullptr);
        NaHistorySettings::Reset();
        EventSuite::TearDown();
    }
    void visit(const std::string& url, const std::string& title = "") {
        NaHistoryRecord* r = new NaHistoryRecord();
        r->setPath(url.c_str());
        r->setName(title.c_str());
        history_->queueRecord(r);
        r->Release();
    }
    // Reopens the history from the files.
    void reopen() {
        history_->Release();
        NqDB::CloseIdle(false);
        history_ = NaHistory::Get();
    }
    static std::string text(NaHistoryRecord* r, bool path) {
        NqString s;
        if (path)
            r->getPath(&s);
        else
            r->getName(&s);
        return s.text();
    }
    static std::vector<uint32_t> children(NaHistoryRecord* r) {
        std::vector<uint32_t> ids(size_t(r->countChildren()));
        if (!ids.empty()) {
            EXPECT_TRUE(r->getChildren(ids.data(), int32_t(ids.size())));
        }
        return ids;
    }
    // The tree through the database; checks the links on the way and that no record is
    // outside it.
    Tree tree() {
        NaHistoryDatabase* db = history_->getDatabase();
        EXPECT_NE(db, nullptr);
        if (!db) return {};
        NaHistoryRecord* root = db->getRoot();
        Tree out;
        int32_t records = 1;
        for (uint32_t b : children(root)) {
            NaHistoryRecord* bucket = db->getRecord(b);
            EXPECT_NE(bucket, nullptr);
            if (!bucket) continue;
            EXPECT_EQ(bucket->getParentID(), root->getID());
            std::string line = text(bucket, true) + ":";
            records++;
            for (uint32_t e : children(bucket)) {
                NaHistoryRecord* entry = db->getRecord(e);
                EXPECT_NE(entry, nullptr);
                if (!entry) continue;
                EXPECT_EQ(entry->getParentID(), b);
                line += " " + text(entry, true) + "=" + text(entry, false);
                records++;
                entry->Release();
            }
            EXPECT_GT(bucket->countChildren(), 0) << "an empty bucket stays";
            out.push_back(line);
            bucket->Release();
        }
        EXPECT_EQ(db->getRecordCount(), records) << "records outside the tree";
        root->Release();
        return out;
    }
    NaHistory* history_ = nullptr;
};

std::string site(int i) {
    return "http://s" + std::to_string(i) + ".example.org/";
}

TEST_F(History, ListsStopAtTheirLimits) {
    // 11 sites: the first visited is gone with its entries.
    for (int i = 0; i < 11; i++) {
        visit(site(i), "a");
        visit(site(i) + "b", "b");
    }
    history_->commit(nullptr);
    reopen();
    Tree t = tree();
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t.front(), "s10.example: http://s10.example.org/b=b http://s10.example.org/=a");
    EXPECT_EQ(t.back(), "s1.example: http://s1.example.org/b=b http://s1.example.org/=a");
    // 31 pages of one site: the first is gone.
    for (int i = 0; i < 31; i++)
        visit("http://one.example.org/" + std::to_string(i));
    history_->commit(nullptr);
    reopen();
    t = tree();
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t.front().rfind("one.example: http://one.example.org/30=", 0), 0u) << t.front();
    EXPECT_EQ(t.front().find("/0="), std::string::npos);
    EXPECT_NE(t.front().find("/1="), std::string::npos);
    EXPECT_EQ(std::count(t.front().begin(), t.front().end(), '='), 30);
}

TEST_F(History, RevisitsMoveEntryAndBucketToTheFront) {
    visit("http://a.example.com/x", "X");
    visit("http://a.example.com/y", "Y");
    visit("http://b.example.com/", "B");
    history_->commit(nullptr);
    struct Case {
        const char* url;
        const char* title;
        Tree want;
    } cases[] = {
        {"http://a.example.com/x",
         "X2",
         {"a.example: http://a.example.com/x=X2 http://a.example.com/y=Y",
          "b.example: http://b.example.com/=B"}},
        {"http://a.example.com/y",
         "Y",
         {"a.example: http://a.example.com/y=Y http://a.example.com/x=X2",
          "b.example: http://b.example.com/=B"}},
        {"http://b.example.com/",
         "B",
         {"b.example: http://b.example.com/=B",
          "a.example: http://a.example.com/y=Y http://a.example.com/x=X2"}},
    };
    for (const Case& c : cases) {
        visit(c.url, c.title);
        history_->commit(nullptr);
        reopen();
        EXPECT_EQ(tree(), c.want) << c.url << " " << c.title;
    }
}

TEST_F(History, BucketKeys) {
    struct Case {
        const char* url;
        const char* simplified;
        const char* whole;
    } cases[] = {
        {"http://www.example.com/a", "example", "www.example.com"},
        {"http://example.com/", "example", "example.com"},
        {"http://WWW.Example.COM/", "Example", "WWW.Example.COM"},
        {"http://www.example.co.uk/", "example", "www.example.co.uk"},
        {"http://shop.example.co.uk/", "shop.example", "shop.example.co.uk"},
        {"http://example.de/", "example", "example.de"},
        {"http://127.0.0.1:8080/", "127.0.0.1", "127.0.0.1"},
        {"http://localhost/", "localhost", "localhost"},
        {"http://..www.example.com../", "example", "www.example.com"},
        {"http://.../", "-", "-"},
        {"http:///path", "-", "-"},
        {"file:foo", "-", "-"},
        {"http://www.com/", "www", "www.com"},
    };
    for (const Case& c : cases) {
        NqString s, w;
        NaHistoryUpdate::DomainOf(c.url, true, &s);
        NaHistoryUpdate::DomainOf(c.url, false, &w);
        EXPECT_STREQ(s.text(), c.simplified) << c.url;
        EXPECT_STREQ(w.text(), c.whole) << c.url;
    }
    // Through the store: one bucket with simplify on, two with it off.
    for (bool simplify : {true, false}) {
        NaHistorySettings::setSimplifyDomain(simplify);
        history_->clearAll();
        history_->commit(nullptr);
        visit("http://www.example.com/");
        visit("http://example.com/");
        history_->commit(nullptr);
        EXPECT_EQ(tree().size(), simplify ? 1u : 2u);
    }
}

TEST_F(History, RemovingLastEntriesTakesBucketAndRoot) {
    visit("http://a.example.com/1", "1");
    visit("http://b.example.com/1", "1");
    visit("http://b.example.com/2", "2");
    history_->commit(nullptr);
    NaHistoryDatabase* db = history_->getDatabase();
    NaHistoryRecord* root = db->getRoot();
    uint32_t oldRoot = root->getID();
    std::vector<uint32_t> buckets = children(root);
    root->Release();
    ASSERT_EQ(buckets.size(), 2u);
    NaHistoryRecord* a = db->getRecord(buckets[1]);
    std::vector<uint32_t> aEntries = children(a);
    a->Release();
    {
        NaHistoryUpdate u(db, 255, 255);
        EXPECT_TRUE(u.removeRecord(aEntries[0]));
    }
    history_->commit(nullptr);
    EXPECT_EQ(tree(), Tree{"b.example: http://b.example.com/2=2 http://b.example.com/1=1"});
    {
        NaHistoryUpdate u(db, 255, 255);
        EXPECT_TRUE(u.removeRecord(buckets[0]));
    }
    history_->commit(nullptr);
    EXPECT_EQ(db->getRecordCount(), 0);
    reopen();
    db = history_->getDatabase();
    root = db->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getID(), oldRoot);
    EXPECT_EQ(root->countChildren(), 0);
    root->Release();
    EXPECT_EQ(tree(), Tree{});
}

TEST_F(History, ClearAllOpenAndClosed) {
    char path[256];
    ASSERT_TRUE(NqDB::FilePath("browserHistory", ".db", path));
    visit("http://a.example.com/");
    history_->commit(nullptr);
    // Closed: the files go at once.
    ASSERT_EQ(NqFsStat(path, nullptr), kNqFsErrOk);
    NqDB::CloseIdle(false);
    history_->clearAll();
    EXPECT_NE(NqFsStat(path, nullptr), kNqFsErrOk);
    // Open: in the transaction, written by the next commit.
    visit("http://a.example.com/");
    visit("http://b.example.com/");
    ASSERT_EQ(tree().size(), 2u);
    history_->commit(nullptr);
    history_->clearAll();
    EXPECT_EQ(tree(), Tree{});
    NqDB::CloseIdle(false);
    {
        // Before the commit the files still hold both.
        NqDB* raw = NqDB::Open("browserHistory", 0, nullptr, 4, kNqDBStandardCompares, 0);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(raw->getRecordCount(), 5);
        raw->Release();
    }
    history_->commit(nullptr);
    reopen();
    EXPECT_EQ(tree(), Tree{});
    EXPECT_EQ(history_->getDatabase()->getRecordCount(), 1); // the new empty root
}

TEST_F(History, CommitNotifyTypes) {
    NotifySink* sink = new NotifySink();
    // Nothing queued, clean: posted as it is, type 0, nothing written.
    history_->commit(new NqEvent(kCustom_NqEvent, sink->getSinkID()));
    char path[256];
    NqDB::FilePath("browserHistory", ".db", path);
    EXPECT_NE(NqFsStat(path, nullptr), kNqFsErrOk) << "an empty commit made the database";
    // Queued: written, 0.
    visit("http://a.example.com/");
    history_->commit(new NqEvent(kCustom_NqEvent, sink->getSinkID()));
    // A failed write: 1, and the visit stays queued for the next commit.
    visit("http://b.example.com/");
    NqFsHostFailAfterWrites(0);
    history_->commit(new NqEvent(kCustom_NqEvent, sink->getSinkID()));
    NqFsHostFailAfterWrites(-1);
    EXPECT_EQ(history_->queuedCount(), 1);
    drain();
    EXPECT_EQ(sink->seen, (std::vector<int32_t>{0, 0, 1}));
    visit("http://c.example.com/");
    history_->commit(new NqEvent(kCustom_NqEvent, sink->getSinkID()));
    EXPECT_EQ(history_->queuedCount(), 0);
    drain();
    EXPECT_EQ(sink->seen.back(), 0);
    reopen();
    Tree t = tree();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].substr(0, 10), "c.example:");
    EXPECT_EQ(t[1].substr(0, 10), "b.example:");
    sink->Release();
}

TEST_F(History, SettingsClampTheirLimits) {
    struct Case {
        const char* xml;
        int domains, entries;
        bool simplify;
        uint32_t asserts;
    } cases[] = {
        {"<history/>", 10, 30, true, 0},
        {"<history max-domains=\"0\" max-entries-per-domain=\"31\"/>", 1, 30, true, 2},
        {"<history max-domains=\"11\" max-entries-per-domain=\"0\" simplify-domain=\"false\"/>", 10,
         1, false, 2},
        {"<history max-domains=\"3\" max-entries-per-domain=\"5\" simplify-domain=\"no\"/>", 3, 5,
         false, 0},
    };
    new_asserts();
    NaHistorySettings::Read(nullptr, nullptr);
    EXPECT_EQ(NaHistorySettings::getMaxDomains(), 10);
    for (const Case& c : cases) {
        NqRODom* dom = new NqRODom(c.xml, int32_t(strlen(c.xml)), nullptr, true);
        ASSERT_NE(dom->getRootNode(), nullptr) << c.xml;
        NaHistorySettings::Read(dom, dom->getRootNode());
        EXPECT_EQ(NaHistorySettings::getMaxDomains(), c.domains) << c.xml;
        EXPECT_EQ(NaHistorySettings::getMaxEntriesPerDomain(), c.entries) << c.xml;
        EXPECT_EQ(NaHistorySettings::getSimplifyDomain(), c.simplify) << c.xml;
        EXPECT_EQ(new_asserts(), c.asserts) << c.xml;
        delete dom;
    }
}

// The handset description's "apps" element hands its "history" child to the history's reader,
// beside its "bookmarks" child; an "apps" element without one leaves the limits alone.
TEST_F(History, HandsetAppsElementSetsTheLimits) {
    struct Case {
        const char* xml;
        int domains, entries;
        bool simplify;
    } cases[] = {
        {"<apps><bookmarks/><history max-domains=\"4\" max-entries-per-domain=\"7\" "
         "simplify-domain=\"false\"/></apps>",
         4, 7, false},
        {"<apps inactive-softkeys=\"invisible\"><bookmarks/></apps>", 4, 7, false},
        {"<apps><history/></apps>", 10, 30, true},
    };
    new_asserts();
    for (const Case& c : cases) {
        NqRODom dom(c.xml, int32_t(strlen(c.xml)), nullptr, true);
        ASSERT_NE(dom.getRootNode(), nullptr) << c.xml;
        NqApps_ParseHandsetSettings(&dom, dom.getRootNode());
        EXPECT_EQ(NaHistorySettings::getMaxDomains(), c.domains) << c.xml;
        EXPECT_EQ(NaHistorySettings::getMaxEntriesPerDomain(), c.entries) << c.xml;
        EXPECT_EQ(NaHistorySettings::getSimplifyDomain(), c.simplify) << c.xml;
    }
    EXPECT_EQ(new_asserts(), 0u);
    NaHistorySettings::Reset();
}

// Lowering a limit cuts every record past it in the same transaction: nothing stays orphaned.
TEST_F(History, LoweredLimitsLeaveNoOrphans) {
    for (int i = 0; i < 8; i++)
        visit("http://one.example.org/" + std::to_string(i));
    for (int i = 0; i < 6; i++)
        visit(site(i));
    history_->commit(nullptr);
    NaHistorySettings::setMaxDomains(3);
    NaHistorySettings::setMaxEntriesPerDomain(2);
    visit("http://one.example.org/new");
    visit(site(9));
    history_->commit(nullptr);
    reopen();
    Tree t = tree(); // also checks that every record is in the tree
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1], "one.example: http://one.example.org/new= http://one.example.org/7=");
}

// The root is the record without a parent, wherever it lies.
TEST_F(History, RootIsTheRecordWithoutParent) {
    visit("http://a.example.com/");
    history_->commit(nullptr);
    NaHistoryDatabase* db = history_->getDatabase();
    NaHistoryRecord* root = db->getRoot();
    uint32_t rootID = root->getID();
    root->Release();
    history_->Release();
    // Position 0 becomes an orphan entry: the root record is deleted and written again last.
    NqDB::CloseIdle(false);
    NqDB* raw = NqDB::Open("browserHistory", 0, nullptr, 4, kNqDBStandardCompares, 0);
    ASSERT_NE(raw, nullptr);
    NqDBRecord* first = raw->getRecordAt(0);
    ASSERT_EQ(first->getLUID(), rootID);
    NqDBTransaction* t = raw->beginTransaction();
    NqDBRecord* orphan = raw->newRecord();
    uint32_t missing = 999;
    orphan->setString(1, "http://orphan.example.com/");
    orphan->setField(3, kFieldBinary, &missing, 4);
    // The orphan takes the first place by being written over the root's LUID; the root comes
    // back under a new one.
    NqDBRecord* moved = first->clone();
    orphan->setLUID(rootID);
    ASSERT_TRUE(t->updateRecord(orphan));
    ASSERT_TRUE(t->addRecord(moved));
    ASSERT_TRUE(t->commit(nullptr, true));
    uint32_t newRootID = moved->getLUID();
    orphan->Release();
    moved->Release();
    first->Release();
    raw->Release();
    NqDB::CloseIdle(false);
    history_ = NaHistory::Get();
    db = history_->getDatabase();
    root = db->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getID(), newRootID);
    EXPECT_EQ(root->getParentID(), kIDNone);
    root->Release();
}

TEST_F(History, OpenResetsOnlyAnotherSchema) {
    // Another schema: replaced by an empty history.
    const NqDBField old[] = {{"name", kFieldString}, {"url", kFieldString}};
    NqDB* raw = NqDB::Open("browserHistory", 2, old, 4, kNqDBStandardCompares, kNqDBOpenCreate);
    ASSERT_NE(raw, nullptr);
    raw->Release();
    NqDB::CloseIdle(false);
    new_asserts();
    NaHistoryDatabase* db = NaHistoryDatabase::Open(nullptr);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->db()->getNumFields(), 4);
    db->Release();
    NqDB::CloseIdle(false);
    // Unreadable files: reported and kept as they are.
    char path[256];
    NqDB::FilePath("browserHistory", ".db", path);
    NaHistoryDatabase::Delete(nullptr);
    const char junk[] = "not a database at all, just bytes";
    int32_t fd = NqFsOpen(path, kNqFsWriteOnly | kNqFsCreate);
    ASSERT_GE(fd, 0);
    NqFsWrite(fd, junk, int32_t(sizeof junk));
    NqFsClose(fd);
    new_asserts();
    EXPECT_EQ(NaHistoryDatabase::Open(nullptr), nullptr);
    EXPECT_GE(new_asserts(), 1u);
    NqFsStatus st;
    ASSERT_EQ(NqFsStat(path, &st), kNqFsErrOk);
    EXPECT_EQ(st.size, int32_t(sizeof junk));
    EXPECT_EQ(history_->getDatabase(), nullptr);
    history_->commit(nullptr); // nothing to write, nothing opened
    NaHistoryDatabase::Delete(nullptr);
}

// Broken links: a ragged "children", an id that is not there and a child naming its parent
// are dropped and reported; visits go on.
TEST_F(History, BrokenLinksAreDropped) {
    visit("http://a.example.com/1");
    history_->commit(nullptr);
    NaHistoryDatabase* db = history_->getDatabase();
    NaHistoryRecord* root = db->getRoot();
    std::vector<uint32_t> buckets = children(root);
    ASSERT_EQ(buckets.size(), 1u);
    NaHistoryRecord* bucket = db->getRecord(buckets[0]);
    std::vector<uint32_t> entries = children(bucket);
    // Root: the bucket, a missing id, the root itself, and two stray bytes.
    uint8_t ragged[14];
    uint32_t ids[3] = {buckets[0], 4242, root->getID()};
    memcpy(ragged, ids, 12);
    ragged[12] = ragged[13] = 0xEE;
    root->record()->setField(NaHistoryRecord::kChildren, kFieldBinary, ragged, 14);
    ASSERT_TRUE(db->updateRecord(root));
    // The entry lists the bucket as its child: a cycle.
    NaHistoryRecord* entry = db->getRecord(entries[0]);
    entry->setChildren(&buckets[0], 1);
    ASSERT_TRUE(db->updateRecord(entry));
    history_->commit(nullptr);
    entry->Release();
    bucket->Release();
    root->Release();
    new_asserts();
    uint32_t broken = db->brokenLinks();
    visit("http://a.example.com/2");
    visit("http://b.example.com/");
    history_->commit(nullptr);
    EXPECT_GE(db->brokenLinks() - broken, 2u);
    EXPECT_GE(new_asserts(), 2u);
    root = db->getRoot();
    EXPECT_EQ(root->record()->getFieldSize(NaHistoryRecord::kChildren), 8);
    root->Release();
    // Removing the bucket with its cyclic entry ends.
    {
        NaHistoryUpdate u(db, 255, 255);
        EXPECT_TRUE(u.removeRecord(buckets[0]));
    }
    history_->commit(nullptr);
    EXPECT_EQ(tree(), Tree{"b.example: http://b.example.com/="});
}

// A commit cut at every write leaves the history as before or as after it.
TEST_F(History, SurvivesACutAtEveryWriteOfACommit) {
    const Tree before = {"b.example: http://b.example.com/=B",
                         "a.example: http://a.example.com/2=2 http://a.example.com/1=1"};
    const Tree after = {"a.example: http://a.example.com/1=1+ http://a.example.com/3=3 "
                        "http://a.example.com/2=2",
                        "c.example: http://c.example.com/=C", "b.example: http://b.example.com/=B"};
    bool sawBefore = false, sawAfter = false;
    for (int32_t cut = 0; cut < 400; cut++) {
        history_->Release();
        NqDB::CloseIdle(false);
        NaHistoryDatabase::Delete(nullptr);
        NaHistorySettings::setMaxDomains(3);
        history_ = NaHistory::Get();
        visit("http://a.example.com/1", "1");
        visit("http://a.example.com/2", "2");
        visit("http://b.example.com/", "B");
        history_->commit(nullptr);
        ASSERT_EQ(tree(), before);
        visit("http://c.example.com/", "C");
        visit("http://a.example.com/3", "3");
        visit("http://a.example.com/1", "1+");
        NqFsHostFailAfterWrites(cut);
        history_->commit(nullptr);
        bool wasCut = NqFsHostCut();
        NqFsHostFailAfterWrites(-1);
        history_->Release();
        history_ = nullptr;
        NqDB::CloseIdle(false);
        history_ = NaHistory::Get();
        Tree t = tree();
        EXPECT_TRUE(t == before || t == after) << "cut " << cut;
        sawBefore |= t == before;
        sawAfter |= t == after;
        if (!wasCut) break;
    }
    EXPECT_TRUE(sawBefore);
    EXPECT_TRUE(sawAfter);
}

// The glue queues the pages it shows of the four web schemes only; its commit writes them.
TEST_F(History, GlueRecordsWebPages) {
    struct Case {
        const char* url;
        bool recorded;
    } cases[] = {
        {"http://a.example.com/", true},
        {"HTTPS://b.example.com/", true},
        {"proxy://c.example.com/", true},
        {"proxys://d.example.com/", true},
        {"file:///x.wml", false},
        {"wtai://wp/mc;123", false},
        {"snap://1?http://e.example.com/", false},
        {"history:", false},
    };
    int expected = 0;
    for (const Case& c : cases) {
        NqMID* url = NqMidFromCString(c.url, 3);
        NqMID* title = NqMidFromCString("T", 3);
        RequestParams params{};
        params.urlMID = ptr_word(url);
        TVHistoryAdd(&params, nullptr, title, nullptr, nullptr);
        expected += c.recorded;
        EXPECT_EQ(history_->queuedCount(), expected) << c.url;
        NqMidUnref(url);
        NqMidUnref(title);
    }
    TVHistoryAdd(nullptr, nullptr, nullptr, nullptr, nullptr);
    TVHistoryCommit();
    EXPECT_EQ(history_->queuedCount(), 0);
    reopen();
    EXPECT_EQ(tree().size(), 4u);
}

// The engine's "clear history" through the glue: queued and stored visits go, and the files
// read back after a reopen hold none of them.
TEST_F(History, GlueClearsQueuedAndStoredVisits) {
    visit("http://a.example.com/");
    history_->commit(nullptr);
    visit("http://b.example.com/");
    ASSERT_EQ(history_->queuedCount(), 1);
    ASSERT_EQ(tree().size(), 2u);
    TVHistoryClear();
    EXPECT_EQ(history_->queuedCount(), 0);
    reopen();
    EXPECT_EQ(tree(), Tree{});
}

TEST_F(History, ForEachUrlWalksInTreeOrder) {
    visit("http://a.example.com/1");
    visit("http://b.example.com/1");
    visit("http://a.example.com/2");
    std::vector<std::string> urls;
    history_->forEachUrl(
        [](const NqString& url, void* c, int32_t) {
            static_cast<std::vector<std::string>*>(c)->push_back(url.text());
        },
        &urls);
    EXPECT_EQ(urls, (std::vector<std::string>{"http://a.example.com/2", "http://a.example.com/1",
                                              "http://b.example.com/1"}));
    history_->commit(nullptr);
}

} // namespace
