// The policy map: the shipped map's table for every activity priority, type and level, the
// show and hide requests it causes, and maps that break its structure.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/browser/alert/alert_fixture.h"

namespace {

// The shipped map as the table of the alert policy: user, alert type, then the HIGH, MEDIUM
// and LOW levels. "other:" applies at every level, "full: ... / part: ..." splits by whether
// the alert was handled ("-" an empty section), "(no element)" and "" give no action.
const char* const kTable[][5] = {
    {"HIGH", "WAPPROV", "other:", nullptr, nullptr},
    {"HIGH", "BROWSER", "device 3", "full: device 3, complete / part: device 2", "device 2, complete"},
    {"HIGH", "MSG-NEW", "device 3", "device 2", "device 2, complete"},
    {"HIGH", "MSG-SENT", "notify", "notify", "notify"},
    {"HIGH", "QA-TEST", "full: notify, device 3 / part: -", "full: device 2 / part: device 2", "(no element)"},
    {"HIGH", "QA-TEST2", "execute", "device 3, complete", "full: device 3, complete / part: -"},
    {"HIGH", "default", "full: notify, device 3 / part: device 3", "device 2", "device 2, complete"},
    {"MEDIUM", "PUSH-REJ", "other: notify", nullptr, nullptr},
    {"MEDIUM", "WAPPROV", "other:", nullptr, nullptr},
    {"MEDIUM", "BROWSER", "full: notify, device 3 / part: device 3", "full: device 3, complete / part: device 2", "device 2"},
    {"MEDIUM", "MSG-NEW", "full: notify, device 3 / part: device 3", "full: notify, device 3 / part: device 2", "device 2, complete"},
    {"MEDIUM", "MSG-SENT", "notify", "notify", "notify"},
    {"MEDIUM", "QA-TEST", "full: notify, device 3 / part: -", "full: notify, device 3 / part: device 2", ""},
    {"MEDIUM", "QA-TEST2", "execute", "full: notify / part: -", "delete"},
    {"MEDIUM", "default", "notify, device 3", "full: notify, device 3 / part: device 2", "device 2, complete"},
    {"LOW", "PUSH-REJ", "other: notify", nullptr, nullptr},
    {"LOW", "WAPPROV", "other: notify", nullptr, nullptr},
    {"LOW", "BROWSER", "full: notify, device 3 / part: device 3", "full: device 3, complete / part: device 2", "device 2, complete"},
    {"LOW", "MSG-NEW", "full: notify, device 3 / part: device 3", "full: notify, device 3 / part: device 2", "full: notify, device 3 / part: device 2"},
    {"LOW", "MSG-SENT", "notify", "notify", "notify"},
    {"LOW", "QA-TEST", "device 3", "full: notify, device 3 / part: device 2", "full: device 3, complete / part: device 2"},
    {"LOW", "QA-TEST2", "execute", "notify, device 3", "full: device 3, complete / part: -"},
    {"LOW", "default", "execute", "full: notify, device 3 / part: device 2", "full: notify, device 3 / part: device 2"},
    {"TEST", "QA-TEST", "device 2", "execute", "notify"},
    {"TEST", "default", "execute", "full: notify, device 3 / part: device 2", "full: notify, device 3 / part: device 2"},
};

// "notify, device 3" as result bits and the device number.
NqAlertPolicyResult parse_actions(std::string s) {
    NqAlertPolicyResult r{0, 0};
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        while (!item.empty() && item[0] == ' ') item.erase(0, 1);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (item.empty() || item == "-" || item == "(no element)") continue;
        if (item == "execute") {
            r.actions |= kNqAlertActExecute;
        } else if (item == "notify") {
            r.actions |= kNqAlertActNotify;
        } else if (item == "complete") {
            r.actions |= kNqAlertActComplete;
        } else if (item == "delete") {
            r.actions |= kNqAlertActDelete;
        } else if (item.rfind("device ", 0) == 0) {
            r.actions |= kNqAlertActDevice;
            r.device = std::stoi(item.substr(7));
        } else {
            ADD_FAILURE() << "table item " << item;
        }
    }
    return r;
}

NqAlertPolicyResult expected(std::string cell, bool notHandled) {
    if (cell.rfind("other:", 0) == 0) cell = cell.substr(6);
    size_t split = cell.find(" / part:");
    if (cell.rfind("full:", 0) == 0 && split != std::string::npos)
        return parse_actions(notHandled ? cell.substr(5, split - 5) : cell.substr(split + 8));
    return parse_actions(cell);
}

std::string text(const NqAlertPolicyResult& r) {
    return std::to_string(r.actions) + "/" + std::to_string(r.actions & kNqAlertActDevice ? r.device : 0);
}

class ShippedMap : public Suite {};

// The map the suite's resources carry (the first resource of the policy map's type), read back
// row by row against the table it was written from.
TEST_F(ShippedMap, EveryRowOfTheMapAmongTheResources) {
    NqMID* copy = NqAlertPolicy::LoadShippedMap();
    ASSERT_NE(copy, nullptr);
    int32_t length = NqMidGetSize(copy);
    const uint8_t* map = static_cast<const uint8_t*>(NqMidGetPtr(copy));
    const char* levels[] = {"HIGH", "MEDIUM", "LOW"};
    int checked = 0;
    for (auto& row : kTable) {
        // "default" rows are reached by a type that no alert element names.
        const char* type = strcmp(row[1], "default") == 0 ? "NO-SUCH-TYPE" : row[1];
        for (int level = 0; level < 3; level++) {
            const char* cell = row[2 + level] ? row[2 + level] : row[2]; // "other:" rows
            for (bool notHandled : {true, false}) {
                NqAlertPolicyResult got{0xFF, 0};
                NqAlertPolicy::EvaluateDocument(map, length, row[0], type, 3 - level, notHandled,
                                                &got);
                EXPECT_EQ(text(got), text(expected(cell, notHandled)))
                    << row[0] << " " << row[1] << " " << levels[level]
                    << (notHandled ? " full" : " part");
                checked++;
            }
        }
        NqAlertPolicyResult got{0xFF, 0};
        NqAlertPolicy::EvaluateDocument(map, length, row[0], type, kNqAlertPriorityCritical, true,
                                        &got);
        bool other = strncmp(row[2], "other:", 6) == 0;
        if (!other) {
            EXPECT_EQ(got.actions, 0u) << row[0] << " " << row[1] << " CRITICAL";
        }
    }
    EXPECT_EQ(checked, 25 * 6);
    NqAlertPolicyResult got{0xFF, 0};
    EXPECT_FALSE(NqAlertPolicy::EvaluateDocument(map, length, "NOBODY", "BROWSER", 1, true, &got));
    EXPECT_EQ(got.actions, 0u);
    NqMidUnref(copy);
}

// The compiler's output for a small map, worked out by hand from the token tables: version 1.3,
// public id 1, UTF-8, a string table with "HIGH", then policy (5) with content, user (6) with
// attributes and content: priority (7) = STR_T 0, END; default (8) with content; priority (9)
// with attributes and content: level=LOW (32), END; notify (13) empty; device (14) with content:
// STR_I "3", END; then END for priority, default, user and policy.
TEST(AlertPolicyMap, TheCompilerWritesTheTokenTables) {
    const uint8_t golden[] = {0x03, 0x01, 0x6A, 0x05, 'H',  'I',  'G',  'H',  0x00, 0x45,
                              0xC6, 0x07, 0x83, 0x00, 0x01, 0x48, 0xC9, 0x20, 0x01, 0x0D,
                              0x4E, 0x03, '3',  0x00, 0x01, 0x01, 0x01, 0x01, 0x01};
    std::string xml = "<policy><user priority=\"HIGH\"><default><priority level=\"LOW\">"
                      "<notify/><device>3</device></priority></default></user></policy>";
    std::string dir = ::testing::TempDir();
    std::string in = dir + "/alert_policy_small.xml", out = dir + "/alert_policy_small.wbxml";
    FILE* f = fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(xml.c_str(), f);
    fclose(f);
    std::string cmd = std::string("python3 ") + NQ_SOURCE_DIR + "/tools/wbxmlc " + in + " " + out;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    f = fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t got[64];
    size_t n = fread(got, 1, sizeof got, f);
    fclose(f);
    EXPECT_EQ(std::vector<uint8_t>(got, got + n), std::vector<uint8_t>(golden, golden + sizeof golden));
    NqAlertPolicyResult r{0, 0};
    EXPECT_TRUE(NqAlertPolicy::EvaluateDocument(golden, int32_t(sizeof golden), "HIGH", "X",
                                                kNqAlertPriorityLow, true, &r));
    EXPECT_EQ(r.actions, kNqAlertActNotify | kNqAlertActDevice);
    EXPECT_EQ(r.device, 3);
}

// Maps that break the structure give no action and a report, and nothing reads past them.
TEST(AlertPolicyMap, BrokenMapsGiveNoAction) {
// The header (version 1.3, public id 1, UTF-8, no string table) and a user element chosen by
// priority "HIGH" (STR_I), before each case's body.
#define U 0xC6, 0x07, 0x03, 'H', 'I', 'G', 'H', 0x00, 0x01
    struct {
        const char* what;
        std::vector<uint8_t> body;
    } cases[] = {
        {"a root child that is not a user", {0x45, 0x48, 0x01, 0x01}},
        {"an unknown tag token", {0x45, U, 0x3F, 0x01, 0x01}},
        {"an action holding an element",
         {0x45, U, 0x48, 0xC9, 0x20, 0x01, 0x4D, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01}},
        {"handoff", {0x45, U, 0x48, 0x51, 0x12, 0x01, 0x01, 0x01, 0x01}},
        {"an unknown attribute token", {0x45, 0xC6, 0x30, 0x01, 0x48, 0x51, 0x0D, 0x01, 0x01, 0x01, 0x01}},
        {"a cut document", {0x45, U, 0x48, 0x51, 0x0D}},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> doc = {0x03, 0x01, 0x6A, 0x00};
        doc.insert(doc.end(), c.body.begin(), c.body.end());
        uint32_t before = DevAssertCount();
        NqAlertPolicyResult r{0xFF, 9};
        EXPECT_FALSE(NqAlertPolicy::EvaluateDocument(doc.data(), int32_t(doc.size()), "HIGH",
                                                     "X", kNqAlertPriorityLow, true, &r))
            << c.what;
        EXPECT_EQ(r.actions, 0u) << c.what;
        EXPECT_GT(DevAssertCount(), before) << c.what << ": reported";
    }
    // The same map with a well-formed action is read: the cases fail for their fault only.
    std::vector<uint8_t> good = {0x03, 0x01, 0x6A, 0x00, 0x45, U, 0x48, 0x51, 0x0D, 0x01, 0x01, 0x01, 0x01};
#undef U
    NqAlertPolicyResult r{0, 0};
    EXPECT_TRUE(NqAlertPolicy::EvaluateDocument(good.data(), int32_t(good.size()), "HIGH", "X",
                                                kNqAlertPriorityLow, true, &r));
    EXPECT_EQ(r.actions, kNqAlertActNotify);
}

class Presentation : public AlertSuite {};

TEST_F(Presentation, NoUserElementForTheActivityShowsNothing) {
    NqAlertSetCurrentApp("NOBODY");
    uint32_t id = post("MSG-SENT", 2);
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id)}));
    NqAlertSetCurrentApp("MEDIUM");
    EXPECT_EQ(alert_log().back(), S("show", id)) << "a new activity re-applies the policy";
}

TEST_F(Presentation, ExecuteAnswersANewAlertAtOnce) {
    NqAlertSetCurrentApp("HIGH");
    NqAlertImpl* a = NqAlertCreate("t", "text", "QA-TEST2", kNqAlertPriorityHigh, "s");
    NqAlertAddResponse(a, "keep", kNqAlertResponseIntentKeep, false, nullptr);
    NqAlertAddResponse(a, "go", kNqAlertResponseIntentRemove, true, nullptr);
    uint32_t id = NqAlertPost(a);
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id), S("removed", id)}));
    EXPECT_EQ(stored(), 0);
    NqAlertRelease(a);

    // A default response that keeps the alert: answered once, marked handled.
    a = NqAlertCreate("t", "text", "QA-TEST2", kNqAlertPriorityHigh, "s");
    NqAlertAddResponse(a, "keep", kNqAlertResponseIntentKeep, true, nullptr);
    id = NqAlertPost(a);
    ASSERT_NE(NqAlertList::Cached(id), nullptr);
    EXPECT_EQ(a->getNotify(), kNqAlertNotifyHandled);
    EXPECT_TRUE(NqAlertList::PresentationOf(a)->flags & kNqAlertStateExecuted);
    NqAlertRelease(a);
}

TEST_F(Presentation, APartSectionWithoutNotifyHidesTheHandledAlert) {
    NqAlertSetCurrentApp("HIGH");
    NqAlertImpl* a = NqAlertCreate("t", "text", "QA-TEST", kNqAlertPriorityHigh, "s");
    NqAlertAddResponse(a, "seen", kNqAlertResponseIntentNone, true, "x-nobody:seen");
    uint32_t id = NqAlertPost(a);
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id), S("show", id)}));
    EXPECT_TRUE(NqAlertRespond(id, kNqAlertDefaultResponse));
    EXPECT_EQ(alert_log().back(), S("hide", id));
    EXPECT_NE(NqAlertList::Cached(id), nullptr) << "handled, not removed";
    NqAlertRelease(a);
}

TEST_F(Presentation, RemovingAShownAlertHidesIt) {
    uint32_t id = post("MSG-SENT", 1);
    uint32_t quiet = post("WAPPROV", 1);
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id), S("show", id), S("added", quiet)}));
    EXPECT_TRUE(NqAlertRemove(id));
    EXPECT_TRUE(NqAlertRemove(quiet));
    EXPECT_EQ(alert_log(), (std::vector<std::string>{S("added", id), S("show", id),
                                                     S("added", quiet), S("removed", id),
                                                     S("hide", id), S("removed", quiet)}));
}

std::vector<std::pair<int32_t, std::string>>& timers() {
    static std::vector<std::pair<int32_t, std::string>> log;
    return log;
}

TEST_F(Presentation, DeviceTimersStartOncePerNumber) {
    timers().clear();
    NqAlertPolicy::SetDeviceTimer(
        [](int32_t n, const char* type) {
            timers().push_back({n, type});
            return uint32_t(timers().size());
        },
        [](uint32_t id) { timers().push_back({-int32_t(id), ""}); });
    NqAlertSetCurrentApp("HIGH");
    uint32_t id = post("BROWSER", kNqAlertPriorityMedium); // full: device 3, complete
    NqAlertImpl* a = NqAlertList::Cached(id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getNotify(), kNqAlertNotifyHandled) << "complete";
    NqAlertList::ReapplyAll(); // handled now: part: device 2
    NqAlertList::ReapplyAll(); // the same number: the timer runs on
    EXPECT_EQ(timers(), (std::vector<std::pair<int32_t, std::string>>{
                            {3, "BROWSER"}, {-1, ""}, {2, "BROWSER"}}));
    NqAlertRemove(id);
    EXPECT_EQ(timers().back(), (std::pair<int32_t, std::string>{-3, ""})) << "the running one";
    NqAlertPolicy::SetDeviceTimer(nullptr, nullptr);
}

TEST_F(Presentation, ServiceRequestsCarryTheAlertAndTheKind) {
    uint32_t id = post("X", 1);
    NqAlertImpl* a = NqAlertList::Cached(id);
    NqEvent* e = NqAlertPolicy::MakeRequest(kNqAlertRequestHide, a);
    EXPECT_TRUE(NqAlertPolicy::IsRequest(e));
    EXPECT_EQ(e->getType(), kService_NqEvent);
    EXPECT_EQ(NqAlertPolicy::RequestAlert(e), a);
    EXPECT_EQ(NqAlertPolicy::RequestKind(e), kNqAlertRequestHide);
    delete e;
    NqEvent plain(kService_NqEvent, 0);
    EXPECT_FALSE(NqAlertPolicy::IsRequest(&plain));
    uint32_t before = DevAssertCount();
    EXPECT_EQ(NqAlertPolicy::RequestKind(&plain), -1);
    EXPECT_EQ(DevAssertCount(), before + 1);
}

} // namespace
