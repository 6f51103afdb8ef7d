// The bootstrap on a test clock with a "provagent" service of the test's: the questions and
// results a pushed or fetched document gives, a second push while one runs, a cancel after the
// first characteristic, PIN failures, the fetched document's source rules, the automatic
// provisioning setting, the protocol's start without a provisioning URL, and the init object's
// owned flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/push/push.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_prov_agent_texts.h"
#include "browser/framework/prov/wapbs/nq_wap_bs.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_sec.h"
#include "tests/browser/config/config_fixture.h"
#include "tests/browser/prov/prov_doc_builder.h"

namespace {

uint32_t gNow;
uint32_t test_clock() {
    return gNow;
}

const char* const kKinds[] = {"session-start", "login",  "boot-pin", "confirmation",
                              "text",          "select", "progress", "progress-done",
                              "notify",        "session-end", "activity-start", "activity-end"};

// What the test's agent does with the questions.
struct Agent {
    std::vector<std::string> log; // "kind text" of each request but progress
    bool answerStart = true, accept = true;
    std::vector<std::string> pins;
    NqProvHandler* progress = nullptr; // the first progress request's handler (kept)
    NqProvHandler* start = nullptr;    // a session-start handler kept unanswered
    int32_t notifyDelay = -1;
} gAgent;

bool agent(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqProvUIEvent* u = NqProvGetUIEvent(request);
    *result = u != nullptr;
    if (!u) return false;
    uint16_t r = u->GetRequest();
    int32_t standard = -1;
    const char* text = u->GetPrompt(&standard);
    if (!text && standard >= 0) text = NqProvAgentPromptText(r, standard);
    if (r != kNqProvRequestProgress)
        gAgent.log.push_back(std::string(kKinds[r]) + (text ? std::string(" ") + text : ""));
    if (r == kNqProvRequestNotify) {
        bool dismissable = false;
        u->GetNotifyOptions(&dismissable, &gAgent.notifyDelay);
    }
    NqProvHandler* h = u->GetHandler();
    if (!h) return false;
    if (r == kNqProvRequestSessionStart && gAgent.answerStart) {
        h->SessionStartAnswer(gAgent.accept ? 0 : 1);
    } else if (r == kNqProvRequestSessionStart) {
        gAgent.start = h;
    } else if (r == kNqProvRequestBootPIN) {
        if (gAgent.pins.empty()) {
            h->Done();
        } else {
            std::string pin = gAgent.pins.front();
            gAgent.pins.erase(gAgent.pins.begin());
            h->BootPINAnswer(pin.c_str());
        }
    } else if (r == kNqProvRequestProgress && !gAgent.progress) {
        gAgent.progress = h;
    } else {
        h->Release();
    }
    return false;
}

const uint8_t kNetPin[] = {'1', '2', '3', '4'};

class BootstrapSuite : public ConfigSuite {
  protected:
    void SetUp() override {
        ConfigSuite::SetUp();
        NqTimer_SetClock(test_clock);
        gNow = 1000;
        NqSysEvents_Start();
        NqMMC_Start();
        NqWapBS_Start();
        gAgent = Agent();
        ASSERT_TRUE(NqService::RegisterProc("provagent", &agent));
        ASSERT_TRUE(NqConfigSetBinary(NqWapProvSec::kNetworkPinKey, kNetPin, 4));
    }
    void TearDown() override {
        settle();
        if (gAgent.progress) gAgent.progress->Release();
        if (gAgent.start) gAgent.start->Release();
        NqWapBS_Stop();
        drain();
        NqEventHandler::Unregister("provagent", NqEventHandler::kGlobal_Search);
        NqTimer_SetClock(nullptr);
        NqSysEvents_Stop();
        ConfigSuite::TearDown();
    }
    // Delivers what is due and moves the clock on until nothing is left.
    void settle() {
        for (int i = 0; i < 10000; i++) {
            drain();
            uint32_t ms = 0;
            if (!NqTimer_NextDue(&ms)) return;
            gNow += ms ? ms : 1;
            NqTimer_FireDue();
        }
        ADD_FAILURE() << "the bootstrap did not settle";
    }
    void wait(uint32_t ms) {
        gNow += ms;
        NqTimer_FireDue();
        drain();
    }
    static std::vector<uint8_t> settings() {
        ProvDoc d;
        d.open("PXLOGICAL").parm("PROXY-ID", "proxy-a").parm("NAME", "Operator");
        d.open("PXPHYSICAL").parm("PHYSICAL-PROXY-ID", "P1").parm("PXADDR", "10.0.0.1").close();
        d.close();
        d.open("NAPDEF").parm("NAPID", "INTERNET").parm("NAME", "Web").close();
        return d.done();
    }
    static std::string mac(const std::vector<uint8_t>& doc, const std::string& key) {
        uint8_t out[20];
        NqWapProvSec::Hmac(doc.data(), int32_t(doc.size()),
                           reinterpret_cast<const uint8_t*>(key.data()), int32_t(key.size()),
                           out, 20);
        std::string s;
        char t[3];
        for (uint8_t b : out) snprintf(t, sizeof t, "%02x", b), s += t;
        return s;
    }
    static MimeHeaderList* headers(const std::string& params) {
        MimeHeaderList* h = MimeHeaderNew();
        std::string ct = "application/vnd.wap.connectivity-wbxml" + params;
        MimeHeaderSetString(h, kHeaderContentType, ct.c_str());
        return h;
    }
    static NqMID* mid(const std::vector<uint8_t>& bytes) {
        NqMID* m = NqMidNew(int32_t(bytes.size()));
        memcpy(NqMidLock(m), bytes.data(), bytes.size());
        NqMidUnlock(m);
        return m;
    }
    void push(const std::vector<uint8_t>& doc, const std::string& params) {
        MimeHeaderList* h = headers(params);
        NqMID* d = mid(doc);
        NqWapProvProtocol::PushReceived(h, d);
        MimeHeaderFree(h);
        NqMidUnref(d);
    }
    void fetched(const std::vector<uint8_t>& doc, const std::string& params, const char* url,
                 bool secure) {
        MimeHeaderList* h = headers(params);
        NqMID* d = mid(doc);
        NqWapProvProtocol::DocumentFetched(h, d, url, secure);
        MimeHeaderFree(h);
        NqMidUnref(d);
    }
    static std::string get(const char* key) {
        char* s = nullptr;
        if (!NqConfigGetStringAlloc(key, &s)) return "<none>";
        std::string v = s;
        NqFree(s);
        return v;
    }
    std::string last() const { return gAgent.log.empty() ? "" : gAgent.log.back(); }
    bool logged(const std::string& line) const {
        for (const std::string& l : gAgent.log)
            if (l == line) return true;
        return false;
    }
};

const char kDone[] = "notify Update complete.";
const char kPinFailure[] = "notify PIN entry failure. Phone configuration not changed.";
const char kError[] = "notify An error occurred. Phone configuration not changed.";

} // namespace

TEST_F(BootstrapSuite, NetworkPinDocumentAppliesAfterTheQuestion) {
    std::vector<uint8_t> doc = settings();
    push(doc, "; sec=0; mac=" + mac(doc, "1234"));
    settle();
    EXPECT_EQ(gAgent.log.front(), "session-start OK to update network configuration?");
    EXPECT_TRUE(logged(kDone));
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "proxy-a");
    EXPECT_EQ(get("phone:napdef..0.napid"), "INTERNET");
    EXPECT_EQ(gAgent.notifyDelay, NqWapBS::kNotifyCloses);
    EXPECT_EQ(NqWapBS::Current(), nullptr);
}

// A provisioning document pushed to the browser's push application (its content type says what
// it is) goes to the provisioning protocol: the same question, then the settings applied.
TEST_F(BootstrapSuite, AProvisioningPushToTheBrowserApplicationReachesTheProtocol) {
    std::vector<uint8_t> doc = settings();
    MimeHeaderList* h = headers("; sec=0; mac=" + mac(doc, "1234"));
    EXPECT_EQ(PushAppDispatchWml(h, mid(doc), nullptr), 0) << "consumed";
    settle();
    ASSERT_FALSE(gAgent.log.empty());
    EXPECT_EQ(gAgent.log.front(), "session-start OK to update network configuration?");
    EXPECT_TRUE(logged(kDone));
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "proxy-a");
}

TEST_F(BootstrapSuite, PushesDroppedOrRefused) {
    std::vector<uint8_t> doc = settings();
    const std::string good = mac(doc, "1234");
    struct C {
        const char* what;
        std::string params;
        std::vector<std::string> pins;
        std::string result; // empty: dropped without a request
    } cases[] = {
        {"no sec", "; mac=" + good, {}, ""},
        {"sec 4", "; sec=4; mac=" + good, {}, ""},
        {"NETWPIN without mac", "; sec=0", {}, ""},
        {"NETWPIN bad mac: no PIN asked", "; sec=0; mac=" + mac(doc, "1235"), {}, kPinFailure},
        {"USERPIN three wrong PINs", "; sec=1; mac=" + mac(doc, "9999"), {"1", "2", "3"},
         kPinFailure},
        {"USERPINMAC of 11 characters", "; sec=3", {"12345123456"}, ""},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        gAgent.log.clear();
        gAgent.pins = c.pins;
        push(doc, c.params);
        settle();
        bool asked = !gAgent.log.empty();
        EXPECT_EQ(asked, !c.result.empty() || !c.pins.empty());
        if (!c.result.empty()) {
            EXPECT_TRUE(logged(c.result));
        }
        // A PIN entry given up (no more PINs) ends silently.
        if (c.result.empty() && asked) {
            EXPECT_FALSE(logged(kPinFailure));
        }
        if (!c.pins.empty() && c.result == kPinFailure) {
            int asked = 0;
            for (const std::string& l : gAgent.log) asked += l.rfind("boot-pin", 0) == 0;
            EXPECT_EQ(asked, 3);
        }
        EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "<none>");
        EXPECT_EQ(NqWapBS::Current(), nullptr);
    }
}

TEST_F(BootstrapSuite, UserPinMacDigits) {
    std::vector<uint8_t> doc = settings();
    const std::string pin = "24680";
    uint8_t out[20];
    NqWapProvSec::Hmac(doc.data(), int32_t(doc.size()),
                       reinterpret_cast<const uint8_t*>(pin.data()), 5, out, 5);
    std::string text = pin;
    for (int i = 0; i < 5; i++) text += char('0' + out[i] % 10);
    gAgent.pins = {text.substr(0, 9), text + "0", text};
    push(doc, "; sec=3");
    settle();
    EXPECT_TRUE(logged(kDone));
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "proxy-a");
}

TEST_F(BootstrapSuite, ASecondPushWhileOneRunsIsIgnored) {
    std::vector<uint8_t> doc = settings();
    gAgent.answerStart = false;
    push(doc, "; sec=0; mac=" + mac(doc, "1234"));
    drain();
    ASSERT_NE(gAgent.start, nullptr);
    NqWapBS* first = NqWapBS::Current();
    ProvDoc other;
    other.open("NAPDEF").parm("NAPID", "OTHER").close();
    std::vector<uint8_t> two = other.done();
    push(two, "; sec=0; mac=" + mac(two, "1234"));
    settle();
    EXPECT_EQ(gAgent.log.size(), 1u);
    EXPECT_EQ(NqWapBS::Current(), first);
    NqProvHandler* h = gAgent.start;
    gAgent.start = nullptr;
    h->SessionStartAnswer(0);
    settle();
    EXPECT_TRUE(logged(kDone));
    EXPECT_EQ(get("phone:napdef..0.napid"), "INTERNET");
}

TEST_F(BootstrapSuite, CancelAfterTheFirstCharacteristicCommitsNothing) {
    std::vector<uint8_t> doc = settings();
    push(doc, "; sec=0; mac=" + mac(doc, "1234"));
    drain();
    wait(NqWapBS::kFirstStepDelay); // step 0: the document opened, the first progress
    ASSERT_NE(gAgent.progress, nullptr);
    while (NqWapBS::Current() && NqWapBS::Current()->Step() != 2) wait(NqWapBS::kStepDelay);
    ASSERT_NE(NqWapBS::Current(), nullptr); // PXLOGICAL written, NAPDEF next
    NqProvHandler* h = gAgent.progress;
    gAgent.progress = nullptr;
    h->Done();
    settle();
    EXPECT_TRUE(logged("notify Phone update cancelled"));
    EXPECT_FALSE(logged(kDone));
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "<none>");
    EXPECT_EQ(get("phone:napdef..0.napid"), "<none>");
}

TEST_F(BootstrapSuite, AutomaticProvisioningSkipsTheQuestionNotThePin) {
    ASSERT_TRUE(NqConfigSetBool("app:provagent.autoprovision", true));
    std::vector<uint8_t> doc = settings();
    gAgent.pins = {"4321"};
    push(doc, "; sec=1; mac=" + mac(doc, "4321"));
    settle();
    EXPECT_FALSE(logged("session-start OK to update network configuration?"));
    EXPECT_EQ(gAgent.log.front(), "boot-pin");
    EXPECT_TRUE(logged(kDone));
}

TEST_F(BootstrapSuite, FetchedDocumentsNeedTheirCodeOrAVerifiedSource) {
    ASSERT_TRUE(NqConfigSetString("browser:bootstrap..0.provurl", "https://prov.example/cp"));
    std::vector<uint8_t> doc = settings();
    const std::string coded = "; sec=0; mac=" + mac(doc, "1234");
    struct C {
        const char* url;
        bool secure;
        std::string params;
        const char* result;
    } cases[] = {
        {"https://prov.example/cp", true, "", kDone},         // verified, the URL itself
        {"http://prov.example/cp", false, "", kError},        // plain HTTP, no code
        {"https://prov.example/cp", false, "", kError},       // TLS not verified
        {"https://prov.example/cp?x=1", true, "", kError},    // not exactly the URL, no code
        {"https://prov.example/cp?x=1", true, coded, kDone},  // below the URL with its code
        {"https://prov.example/cp/a", false, coded, kDone},
        {"https://prov.example/cpx", true, coded, kError},    // another URL
        {"https://prov.example/cp", false, "; sec=0; mac=" + mac(doc, "1235"), kPinFailure},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(std::string(c.url) + c.params);
        NqConfigDelete("browser:pxlogical");
        gAgent.log.clear();
        fetched(doc, c.params, c.url, c.secure);
        settle();
        EXPECT_FALSE(logged("session-start OK to update network configuration?"));
        EXPECT_TRUE(logged(c.result));
        EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), c.result == kDone ? "proxy-a" : "<none>");
    }
}

TEST_F(BootstrapSuite, ProvisioningUrlMatches) {
    ASSERT_TRUE(NqConfigSetString("browser:bootstrap..0.provurl", "http://a.example/p"));
    ASSERT_TRUE(NqConfigSetString("browser:bootstrap..3.provurl", "http://b.example/q?"));
    struct C {
        const char* url;
        bool prefix, exact;
    } cases[] = {
        {"http://a.example/p", true, true},     {"http://a.example/p?k=v", true, false},
        {"http://a.example/p/x", true, false},  {"http://a.example/px", false, false},
        {"http://a.example/", false, false},    {"http://b.example/q?anything", true, false},
        {"http://b.example/q", false, false},   {"", false, false},
    };
    for (const C& c : cases) {
        EXPECT_EQ(NqWapBS::ProvUrlMatch(c.url, false), c.prefix) << c.url;
        EXPECT_EQ(NqWapBS::ProvUrlMatch(c.url, true), c.exact) << c.url;
    }
    EXPECT_FALSE(NqWapBS::ProvUrlMatch(nullptr, false));
}

TEST_F(BootstrapSuite, StartWithoutABootstrapEntry) {
    NqWapProvProtocol* p = new NqWapProvProtocol;
    EXPECT_FALSE(NqProvRequest::Begin(p, NqWapProvProtocol::kKind, nullptr, nullptr, nullptr,
                                      nullptr, 0, 0));
    drain();
    EXPECT_EQ(last(), "notify Necessary connection settings cannot be obtained.");
    EXPECT_EQ(gAgent.notifyDelay, NqWapProvProtocol::kNoSettingsCloses);
    EXPECT_EQ(NqProvRequest::Active(), nullptr);
    p->Release();
    // With an entry the user is asked first; declining ends the request with nothing fetched.
    ASSERT_TRUE(NqConfigSetString("browser:bootstrap..1.provurl", "http://prov.example/cp"));
    gAgent.accept = false;
    static uint8_t result;
    result = 9;
    p = new NqWapProvProtocol;
    ASSERT_TRUE(NqProvRequest::Begin(p, NqWapProvProtocol::kKind, nullptr, nullptr, nullptr,
                                     [](uint32_t, uint8_t r) { result = r; }, 0, 0));
    drain();
    EXPECT_EQ(last(),
              "session-start Downloading connection settings from network. Self-adjust network?");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(NqProvRequest::Active(), nullptr);
    p->Release();
}

TEST_F(BootstrapSuite, TheInitObjectDeletesOnlyAnOwnedBootstrap) {
    std::vector<uint8_t> doc = settings();
    MimeHeaderList* h = headers("; sec=0");
    NqMID* d = mid(doc);
    NqWapBS* bs = new NqWapBS(h, d);
    ASSERT_EQ(NqWapBS::Current(), bs);
    EXPECT_TRUE(NqWapBSOwned());
    NqWapBSSetOwned(false);
    NqWapBS_Stop(); // leaves it alone
    EXPECT_EQ(NqWapBS::Current(), nullptr);
    EXPECT_TRUE(bs->Usable()); // still there (the address checker would see a freed one)
    bs->Dispose();
    NqWapBS_Start();
    bs = new NqWapBS(h, d);
    ASSERT_EQ(NqWapBS::Current(), bs);
    NqWapBS_Stop(); // owned: deleted (the leak checker would see it kept)
    EXPECT_EQ(NqWapBS::Current(), nullptr);
    MimeHeaderFree(h);
    NqMidUnref(d);
}

namespace {
std::string gShown; // what the browser invocation service was asked to show
bool browser_service(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqMID* doc = request->findMid("NqTovaroXHTMLDoc");
    if (doc) gShown.assign(static_cast<const char*>(NqMidLock(doc)), size_t(NqMidGetSize(doc)));
    if (doc) NqMidUnlock(doc);
    *result = 1;
    return false;
}
uint8_t gResult;
} // namespace

// The fetch's answers as the request manager gives them: a 404 with an HTML body shows the body
// in the browser and ends with result 0; a 401 asks for a name and password; a connectivity
// document ends the fetch with result 1 and goes to the bootstrap.
TEST_F(BootstrapSuite, FetchAnswers) {
    ASSERT_TRUE(NqService::RegisterProc("NqBrowserInvocationService", &browser_service));
    ASSERT_TRUE(NqConfigSetString("browser:bootstrap..0.provurl", "http://prov.example/cp"));
    gAgent.answerStart = false; // the fetch itself is the test's
    struct C {
        int32_t status;
        const char* type;
        std::string body;
        const char* ui;     // the last request the agent saw
        uint8_t result;     // 9: still running
        const char* shown;
    } cases[] = {
        {404, "text/html", "<html>gone</html>", nullptr, 0, "<html>gone</html>"},
        {500, "application/octet-stream", "x", "notify Network self-adjustment has failed. Reconnect?",
         0, ""},
        {401, "text/html", "", "login", 9, ""},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.status);
        gShown.clear();
        gResult = 9;
        NqWapProvProtocol* p = new NqWapProvProtocol;
        ASSERT_TRUE(NqProvRequest::Begin(p, NqWapProvProtocol::kKind, nullptr, nullptr, nullptr,
                                         [](uint32_t, uint8_t r) { gResult = r; }, 0, 0));
        drain();
        MimeHeaderList* h = headers("");
        MimeHeaderRemove(h, kHeaderContentType);
        MimeHeaderSetString(h, kHeaderContentType, c.type);
        p->AddRef(); // the reference the request manager's end gives back
        p->OnStart(c.status, h);
        MimeHeaderFree(h);
        NqMID* body = c.body.empty() ? nullptr : mid(std::vector<uint8_t>(c.body.begin(), c.body.end()));
        if (body) p->OnData(body);
        if (body) NqMidUnref(body);
        p->OnEnd(0);
        drain();
        EXPECT_EQ(gResult, c.result);
        EXPECT_EQ(gShown, c.shown);
        if (c.ui) {
            EXPECT_EQ(last(), c.ui);
        }
        if (c.status == 401) {
            // Without a running request to retry, the answer ends the fetch with 0.
            p->AuthenticationAnswer(2, true, nullptr, nullptr);
            EXPECT_EQ(gResult, 0);
        }
        EXPECT_EQ(NqProvRequest::Active(), nullptr);
        if (gAgent.start) gAgent.start->Release();
        gAgent.start = nullptr;
        p->Release();
    }
    NqEventHandler::Unregister("NqBrowserInvocationService", NqEventHandler::kGlobal_Search);
}
