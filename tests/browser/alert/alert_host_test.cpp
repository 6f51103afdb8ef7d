// Alert records and responses, the alert list (posting, expiry, combined alerts, iterators,
// listeners, start and stop) and the policy's show and hide requests.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/resource/nq_resources.h"
#include "tests/browser/alert/alert_fixture.h"

namespace {

class Alerts : public AlertSuite {
  protected:
    void SetUp() override {
        AlertSuite::SetUp();
        NqAlertPolicy::SetDocument(kEmptyPolicy, int32_t(sizeof kEmptyPolicy));
    }
};

// Each intent answered on a stored alert: whether the alert goes and which notify bits stay.
TEST_F(Alerts, ResponsesApplyTheirIntents) {
    struct {
        int32_t intent;
        bool removed;
        uint8_t notify; // when kept
    } cases[] = {
        {kNqAlertResponseIntentNone, false, kNqAlertNotifyHandled | kNqAlertNotifyResponded},
        {kNqAlertResponseIntentDismiss, true, 0},
        {kNqAlertResponseIntentRemove, true, 0},
        {kNqAlertResponseIntentCancel, true, 0},
        {kNqAlertResponseIntentHandled, false, kNqAlertNotifyHandled | kNqAlertNotifyResponded},
        {kNqAlertResponseIntentKeep, false, kNqAlertNotifyResponded},
        {kNqAlertResponseIntentUnhandle, false, kNqAlertNotifyResponded},
    };
    for (auto& c : cases) {
        NqAlertImpl* a = NqAlertCreate("t", "text", "X", kNqAlertPriorityLow, "s");
        NqAlertAddResponse(a, "ok", c.intent, false, "x-nobody:answer");
        uint32_t id = NqAlertPost(a);
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(NqAlertRespond(id, 0)) << c.intent;
        EXPECT_EQ(NqAlertList::Cached(id) == nullptr, c.removed) << c.intent;
        NqDBRecord* r = NqAlertList::Database()->getRecord(id);
        EXPECT_EQ(r == nullptr, c.removed) << c.intent << ": the record follows the alert";
        if (r) {
            NqAlertImpl* back = NqAlertImpl::FromRecord(r);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->getNotify(), c.notify) << c.intent << ": stored";
            back->Release();
            r->Release();
            NqAlertRemove(id);
        }
        NqAlertRelease(a);
    }
    EXPECT_FALSE(NqAlertRespond(12345, 0)) << "no such alert";
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Alerts, TheDefaultSelectorFindsTheDefaultResponseOrCancels) {
    NqAlertImpl* a = NqAlertCreate("t", "text", "X", kNqAlertPriorityLow, "s");
    NqAlertAddResponse(a, "first", kNqAlertResponseIntentKeep, false, nullptr);
    NqAlertAddResponse(a, "second", kNqAlertResponseIntentRemove, true, nullptr);
    NqString copy;
    NqAlertResponse r{};
    ASSERT_TRUE(a->getResponse(kNqAlertDefaultResponse, &copy, &r));
    EXPECT_STREQ(r.label, "second");
    EXPECT_EQ(r.intent, kNqAlertResponseIntentRemove);
    EXPECT_TRUE(r.isDefault);
    ASSERT_TRUE(a->getResponse(0, &copy, &r));
    EXPECT_STREQ(r.label, "first");
    EXPECT_FALSE(a->getResponse(2, &copy, &r));
    uint32_t id = NqAlertPost(a);
    EXPECT_TRUE(NqAlertRespond(id, kNqAlertDefaultResponse));
    EXPECT_EQ(NqAlertList::Cached(id), nullptr) << "the second (default) response removes it";
    EXPECT_FALSE(NqAlertRespond(id, 1));
    NqAlertRelease(a);

    // Without a default response, the default selector cancels; another selector fails.
    a = NqAlertCreate("t", "text", "X", kNqAlertPriorityLow, "s");
    NqAlertAddResponse(a, "only", kNqAlertResponseIntentKeep, false, nullptr);
    id = NqAlertPost(a);
    EXPECT_FALSE(NqAlertRespond(id, 3));
    EXPECT_NE(NqAlertList::Cached(id), nullptr);
    EXPECT_TRUE(NqAlertRespond(id, kNqAlertDefaultResponse));
    EXPECT_EQ(NqAlertList::Cached(id), nullptr);
    EXPECT_EQ(stored(), 0);
    NqAlertRelease(a);
}

TEST_F(Alerts, SettersWriteOnlyChangesOfAPostedAlert) {
    NqAlertImpl* a = NqAlertCreate("t", "text", "X", kNqAlertPriorityLow, "s");
    uint32_t before = NqAlertImpl::WriteCount();
    NqAlertSetSummary(a, "first");
    EXPECT_EQ(NqAlertImpl::WriteCount(), before) << "not posted: nothing is written";
    uint32_t id = NqAlertPost(a);
    before = NqAlertImpl::WriteCount();
    NqAlertSetSummary(a, "sum");
    NqAlertSetSummary(a, "sum");
    EXPECT_EQ(NqAlertImpl::WriteCount(), before + 1);
    NqAlertSetKey(a, "k", 1);
    NqAlertSetKey(a, "k", 1);
    NqAlertSetTimeout(a, 7);
    NqAlertSetTimeout(a, 7);
    EXPECT_EQ(NqAlertImpl::WriteCount(), before + 3);
    restart();
    NqAlertImpl* back = NqAlertList::Lookup(id);
    ASSERT_NE(back, nullptr);
    NqString s;
    back->getText(kNqAlertFieldSummary, &s);
    EXPECT_STREQ(s.text(), "sum");
    uint32_t t = 0;
    EXPECT_TRUE(back->getTimeout(&t));
    EXPECT_EQ(t, 7u);
    EXPECT_EQ(back->getPresentation(), 1) << "absent hint";
    back->Release();
    NqAlertRelease(a);
}

// The image field names a resource by its chain's URI; only a URI of an open chain (or of the
// system's) and an id of an image there give a picture.
TEST_F(Alerts, TheImageComesFromTheResourceItsURINames) {
    NqResources* sys = NqResourceFactory::OpenSystem();
    ASSERT_NE(sys, nullptr);
    NqString skin, text, whole;
    ASSERT_TRUE(sys->getURI(1502, &skin)); // the built-in skin's picture, 48 x 32
    ASSERT_TRUE(sys->getURI(1500, &text)); // a compiled document, not a picture
    NqRefCntLockedRelease(sys);
    struct Case {
        const char* uri;
        int32_t width; // in pixels (an image answers 16.16); 0: no image
    } cases[] = {
        {skin.text(), 48},
        {text.text(), 0},
        {"res:desc:1234?1502", 0}, // no open chain has that descriptor
        {"res:1502", 0},
        {nullptr, 0}, // no image field
    };
    for (const Case& c : cases) {
        NqAlertImpl* a = NqAlertCreate("t", "text", "X", kNqAlertPriorityLow, "s");
        if (c.uri) NqAlertSetImageURI(a, c.uri);
        NqImage* image = a->getImage();
        int32_t width = 0;
        if (image) {
            EXPECT_TRUE(image->getWidth(&width));
        }
        EXPECT_EQ(width >> 16, c.width) << (c.uri ? c.uri : "(none)");
        if (image) image->Release();
        NqAlertRelease(a);
    }
}

TEST_F(Alerts, PreconditionsAreReportedAndRefused) {
    uint32_t asserts = new_asserts();
    (void)asserts;
    EXPECT_EQ(NqAlertCreate("", "text", "X", 1, "s"), nullptr);
    EXPECT_EQ(NqAlertCreate("t", "text", "X", 5, "s"), nullptr);
    EXPECT_EQ(NqAlertCreate("t", "text", nullptr, 1, "s"), nullptr);
    EXPECT_GE(new_asserts(), 3u);
    NqAlertImpl* a = NqAlertCreate("t", "text", "X", 1, "s");
    NqAlertAddResponse(a, "", kNqAlertResponseIntentKeep, false, nullptr);
    NqAlertAddResponse(a, "go", kNqAlertResponseIntentNone, false, nullptr); // needs an action
    NqAlertSetPresentation(a, 0x10);                                        // source 16
    NqAlertSetKey(a, nullptr, 3);
    EXPECT_EQ(new_asserts(), 4u);
    EXPECT_EQ(a->responseCount(), 0);
    EXPECT_EQ(a->getPresentation(), 1);
    NqAlertSetPresentation(a, kNqAlertPresentationWarning | kNqAlertPresentationNetwork);
    EXPECT_EQ(a->getPresentation(), kNqAlertPresentationWarning | kNqAlertPresentationNetwork);
    NqAlertRelease(a);
}

bool match_none(const void*, int32_t, void*) {
    return false;
}
bool match_text(const void* key, int32_t length, void* context) {
    const char* want = static_cast<const char*>(context);
    return length == int32_t(strlen(want)) && memcmp(key, want, size_t(length)) == 0;
}

TEST_F(Alerts, FindByKeyMatchesTypeSourceAndKey) {
    const char* keys[] = {"k1", "k2", "k3"};
    uint32_t ids[3];
    for (int i = 0; i < 3; i++) {
        NqAlertImpl* a = NqAlertCreate("t", "text", i == 2 ? "OTHER" : "X", 1, "s");
        NqAlertSetKey(a, keys[i], 2);
        ids[i] = NqAlertPost(a);
        NqAlertRelease(a);
    }
    uint32_t id = 0;
    EXPECT_FALSE(NqAlertFindByKey("X", "s", match_none, nullptr, &id));
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(NqAlertFindByKey("X", "s", match_text, const_cast<char*>("k2"), &id));
    EXPECT_EQ(id, ids[1]);
    EXPECT_FALSE(NqAlertFindByKey("X", "s", match_text, const_cast<char*>("k3"), &id))
        << "k3 has another type";
    EXPECT_FALSE(NqAlertFindByKey("X", "t", match_text, const_cast<char*>("k1"), &id));
    char key[8] = {};
    int32_t size = sizeof key;
    EXPECT_TRUE(NqAlertGetKey(ids[2], key, &size));
    EXPECT_EQ(std::string(key, size_t(size)), "k3");
}

TEST_F(Alerts, APastExpiryIsAddedAndRemovedAtOnce) {
    fake_ms() = 50000;
    uint32_t id = post("X", 1, "t", 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id), S("removed", id)}));
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(NqTimer_Count(), 0);
}

TEST_F(Alerts, ACombinedAlertReplacesTheOneOfItsTypeAndSource) {
    uint32_t plain = post("X", 1, "plain");
    uint32_t first = post("X", 2, "first", -1, true);
    uint32_t elsewhere = post("X", 2, "elsewhere", -1, true, "other");
    EXPECT_TRUE(NqAlertExists("X", "src"));
    EXPECT_FALSE(NqAlertExists("Y", "src"));
    uint32_t second = post("X", 3, "second", -1, true);
    EXPECT_EQ(listed(), (std::vector<std::string>{std::to_string(second) + " X 3 second",
                                                  std::to_string(elsewhere) + " X 2 elsewhere",
                                                  std::to_string(plain) + " X 1 plain"}));
    EXPECT_EQ(NqAlertList::Cached(first), nullptr);
    NqAlertRemoveAll("X", "src");
    EXPECT_EQ(NqAlertList::Cached(plain), nullptr) << "plain alerts go";
    EXPECT_TRUE(NqAlertExists("X", "src")) << "combined ones stay";
    EXPECT_EQ(stored(), 2);
}

TEST_F(Alerts, IteratorsByFieldAndFilter) {
    uint32_t a = post("B", 1, "zulu");
    uint32_t b = post("A", 3, "alpha", 100);
    uint32_t c = post("C", 2, "mike", 10, true);
    auto ids = [](int32_t field, uint32_t filter, bool backwards = false) {
        std::vector<uint32_t> out;
        NqAlertIterator it(field, filter);
        while (NqAlertImpl* x = backwards ? it.prev() : it.next()) {
            out.push_back(x->getLUID());
            x->Release();
        }
        return out;
    };
    EXPECT_EQ(ids(kNqAlertFieldTitle, kNqAlertIterAll), (std::vector<uint32_t>{b, c, a}));
    EXPECT_EQ(ids(kNqAlertFieldType, kNqAlertIterAll), (std::vector<uint32_t>{b, a, c}));
    EXPECT_EQ(ids(kNqAlertFieldPrio, kNqAlertIterAll), (std::vector<uint32_t>{b, c, a}));
    EXPECT_EQ(ids(kNqAlertFieldPrio, kNqAlertIterAll, true), (std::vector<uint32_t>{a, c, b}));
    EXPECT_EQ(ids(kNqAlertFieldExpires, kNqAlertIterAll), (std::vector<uint32_t>{c, b, a}))
        << "no expiry sorts last";
    EXPECT_EQ(ids(kNqAlertFieldPrio, kNqAlertIterCombo), (std::vector<uint32_t>{c}));
    EXPECT_EQ(ids(kNqAlertFieldPrio, kNqAlertIterPlain), (std::vector<uint32_t>{b, a}));
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_TRUE(ids(kNqAlertFieldText, kNqAlertIterAll).empty());
    EXPECT_EQ(new_asserts(), 1u) << "field 1 is refused";
}

TEST_F(Alerts, ListenersMayLeaveDuringTheirCall) {
    static int calls;
    calls = 0;
    auto once = [](int32_t, NqAlertImpl*, void* ctx) {
        calls++;
        NqAlertList::RemoveListener(reinterpret_cast<NqAlertListener>(ctx), ctx);
    };
    NqAlertListener fn = once;
    NqAlertList::AddListener(fn, reinterpret_cast<void*>(fn));
    uint32_t id = post("X", 1);
    NqAlertRemove(id);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id), S("removed", id)}));
}

// --- start and stop ---------------------------------------------------------------------------

TEST_F(Alerts, StartRemovesPastAlertsAndTimesTheOthers) {
    uint32_t soon = post("X", 1, "soon", 10);
    uint32_t later = post("X", 1, "later", 100);
    uint32_t never = post("X", 1, "never");
    stop();
    alert_log().clear();
    fake_ms() += 10000; // "soon" has expired meanwhile, "later" expires in 90 seconds
    start();
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("removed", soon)}));
    EXPECT_EQ(NqAlertList::Database()->getRecord(soon), nullptr);
    uint32_t due = 0;
    ASSERT_TRUE(NqTimer_NextDue(&due));
    EXPECT_EQ(due, 90000u);
    EXPECT_EQ(NqTimer_Count(), 1);
    advance(89999);
    EXPECT_NE(NqAlertList::Cached(later), nullptr);
    advance(1);
    EXPECT_EQ(alert_log().back(), S("removed", later));
    EXPECT_EQ(NqAlertList::Cached(later), nullptr);
    EXPECT_EQ(stored(), 1);
    ASSERT_NE(NqAlertList::Cached(never), nullptr);
    EXPECT_EQ(NqAlertList::Cached(never)->RefCount(), 1) << "only the cache holds it";
}

TEST_F(Alerts, TheSinkTakesOnlyExpiryEventsWithAnAlert) {
    uint32_t id = post("X", 1);
    NqAlertImpl* a = NqAlertList::Cached(id);
    uint32_t sink = NqAlertList::SinkID();
    ASSERT_NE(sink, 0u);
    NqEvent bare(kCustom_NqEvent, sink);
    EXPECT_EQ(NqEvent::Send(&bare), kNqEventNotHandled);
    NqEvent other(kNotify_NqEvent, sink);
    other.addRefCnt("imp", a);
    EXPECT_EQ(NqEvent::Send(&other), kNqEventNotHandled);
    NqEvent expiry(kCustom_NqEvent, sink);
    expiry.addRefCnt("imp", a);
    EXPECT_EQ(NqEvent::Send(&expiry), kNqEventHandled);
    EXPECT_EQ(NqAlertList::Cached(id), nullptr);
    EXPECT_EQ(stored(), 0);
}

TEST_F(Alerts, StopCancelsTimersSilentlyAndStartSaysMedium) {
    NqAlertPolicy::SetDocument(nullptr, 0); // shown by the shipped map
    uint32_t id = post("MSG-SENT", 2, "t", 50);
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id), S("show", id)}));
    NqAlertSetCurrentApp("HIGH");
    EXPECT_EQ(NqTimer_Count(), 1);
    stop();
    EXPECT_EQ(NqTimer_Count(), 0);
    EXPECT_EQ(alert_log().size(), 2u) << "no listener call, no hide request";
    EXPECT_STREQ(NqAlertGetCurrentApp(), "HIGH");
    start(false);
    EXPECT_STREQ(NqAlertGetCurrentApp(), "MEDIUM");
    EXPECT_EQ(alert_log().back(), S("show", id)) << "shown again by the start's walk";
    EXPECT_EQ(NqTimer_Count(), 1);
}

TEST_F(Alerts, AnExpiryBeyondTheLongestDelayReArms) {
    uint32_t farAhead = 3000000; // seconds: times 1000 passes 32 bits
    uint32_t id = post("X", 1, "t", int32_t(farAhead));
    uint32_t due = 0;
    ASSERT_TRUE(NqTimer_NextDue(&due));
    EXPECT_EQ(due, uint32_t(NqAlertList::kMaxExpiryDelayMs));
    advance(uint32_t(NqAlertList::kMaxExpiryDelayMs));
    EXPECT_NE(NqAlertList::Cached(id), nullptr) << "not yet expired";
    ASSERT_TRUE(NqTimer_NextDue(&due));
    uint32_t left = (farAhead - uint32_t(NqAlertList::kMaxExpiryDelayMs) / 1000) * 1000;
    EXPECT_EQ(due, left);
    advance(left);
    EXPECT_EQ(NqAlertList::Cached(id), nullptr);
}

// --- stored records and damaged databases ------------------------------------------------------

TEST_F(Alerts, StoredRecordsOfTheWrongShapeAreDroppedAndDeleted) {
    struct {
        const char* what;
        int32_t field;
        int32_t type;
        const char* data;
        int32_t length;
    } cases[] = {
        {"two-byte priority", kNqAlertFieldPrio, kFieldBinary, "\x01\x01", 2},
        {"priority 9", kNqAlertFieldPrio, kFieldBinary, "\x09", 1},
        {"empty title", kNqAlertFieldTitle, kFieldString, "", 1},
        {"title without its zero", kNqAlertFieldTitle, kFieldString, "ab", 2},
        {"text with an inner zero", kNqAlertFieldText, kFieldString, "a\0b", 4},
        {"3-byte expiry", kNqAlertFieldExpires, kFieldBinary, "\x01\x02\x03", 3},
        {"response without flags", kNqAlertFieldResponses, kFieldBinary, "ok", 3},
        {"response without action end", kNqAlertFieldResponses, kFieldBinary, "ok\0\x01z", 5},
        {"response intent 9", kNqAlertFieldResponses, kFieldBinary, "ok\0\x09", 5},
        {"hint source 16", kNqAlertFieldPresent, kFieldBinary, "\x10", 1},
        {"combo 2", kNqAlertFieldCombo, kFieldBinary, "\x02", 1},
    };
    for (auto& c : cases) {
        uint32_t good = post("X", 1, "good");
        NqAlertImpl* a = NqAlertCreate("bad", "text", "X", 1, "s");
        uint32_t bad = NqAlertPost(a);
        ASSERT_TRUE(a->record()->setField(c.field, c.type, c.data, c.length)) << c.what;
        ASSERT_TRUE(NqAlertList::Database()->updateRecord(a->record(), true)) << c.what;
        NqAlertRelease(a);
        stop();
        NqDB::CloseIdle(false);
        new_asserts();
        start(false);
        EXPECT_GE(new_asserts(), 1u) << c.what << ": reported";
        EXPECT_EQ(NqAlertList::Cached(bad), nullptr) << c.what;
        EXPECT_EQ(NqAlertList::Database()->getRecord(bad), nullptr) << c.what << ": deleted";
        EXPECT_NE(NqAlertList::Cached(good), nullptr) << c.what;
        NqAlertRemove(good);
    }
}

void overwrite(const char* path, const char* bytes, int32_t n) {
    int32_t fd = NqFsOpen(path, 770);
    ASSERT_GE(fd, 0) << path;
    NqFsWrite(fd, bytes, n);
    NqFsClose(fd);
}

TEST_F(Alerts, ADamagedDatabaseIsRebuiltFromItsDataFile) {
    uint32_t a = post("X", 1, "a");
    uint32_t b = post("X", 3, "b");
    stop();
    NqDB::CloseIdle(false);
    overwrite("/sys/alerts-master.ind", "garbage!", 8);
    char path[256];
    ASSERT_TRUE(NqDBIndex::FilePath("alerts", kNqAlertFieldPrio, 2, path));
    overwrite(path, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12);
    start(false);
    EXPECT_EQ(listed(), (std::vector<std::string>{std::to_string(b) + " X 3 b",
                                                  std::to_string(a) + " X 1 a"}));
    // A data file that is not a store at all: the database starts again empty.
    stop();
    NqDB::CloseIdle(false);
    overwrite("/sys/alerts.db", "not a store", 11);
    start(false);
    ASSERT_NE(NqAlertList::Database(), nullptr);
    EXPECT_TRUE(listed().empty());
    EXPECT_NE(post("X", 1), 0u);
}

} // namespace
