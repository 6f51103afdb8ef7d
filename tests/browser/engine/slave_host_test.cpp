// The content slave's timer numbers, the one dialog at a time, the security prompt, the browser
// services and the retry and credential dialogs, on the running engine with its stand-ins.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/retry/request_retry.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/memory/mid_internal.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

TEST(SlaveTimers, TenthsAndSecondsWithinThirtyTwoBits) {
    const struct {
        const char* text;
        int32_t tenths, seconds;
    } rows[] = {
        {"30", 3000, 30000},       {"0", 0, 1},          {"00", 0, 0},
        {" 5", 500, 5000},         {"5x", 500, 5000},    {"-1", -1, -1},
        {"", -1, -1},              {"soon", -1, -1},     {"21474836", 2147483600, -1},
        {"21474837", -1, -1},      {"2147483", 214748300, 2147483000},
        {"2147484", 214748400, -1}, {"4294968", 429496800, -1},
        {"99999999999999999999", -1, -1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(NavTimerTenths(r.text), r.tenths) << r.text;
        EXPECT_EQ(NavRefreshSeconds(r.text), r.seconds) << r.text;
    }
}

// What the dialogs' openers hear, in order.
std::vector<std::string> gHeard;
NqMID* gKeptValues;

void heard(int32_t handle, uint32_t user, int32_t result, NqMID* values) {
    std::string v;
    if (values)
        for (const char* e = VarsFirst(values); e; e = VarsNext(values, e))
            v += std::string(" ") + e + "=" + VarsValueOf(e);
    gHeard.push_back("result " + std::to_string(handle) + " " + std::to_string(user) + " " +
                     std::to_string(result) + v);
    if (values && !gKeptValues) {
        GlueMemRetain(values);
        gKeptValues = values;
    }
}

void closed(uint32_t user) {
    gHeard.push_back("close " + std::to_string(user));
}

void glue_dialog(uint32_t kind, const char* text) {
    gHeard.push_back(kind ? "show " + std::to_string(kind) + " " + text : "glue close");
}

class Dialogs : public RunningEngine {
  protected:
    void SetUp() override {
        RunningEngine::SetUp();
        gHeard.clear();
        gKeptValues = nullptr;
        glue_standin_set_dialog_hook(glue_dialog);
    }
    void TearDown() override {
        if (gKeptValues) GlueMemRelease(gKeptValues);
        gKeptValues = nullptr;
        RunningEngine::TearDown();
    }
};

TEST_F(Dialogs, ANewDialogSupersedesTheOldOneWhoseOpenerHearsZero) {
    NqMID* a = text_mid("first");
    NqMID* b = text_mid("second");
    int32_t first = DialogOpen(0x10050, 1, a, 7, closed, heard);
    int32_t second = DialogOpen(0x20051, 1, b, 8, closed, heard);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(DialogActiveHandle(), second);
    const std::vector<std::string> expected = {
        "show " + std::to_string(0x10050) + " first", "result " + std::to_string(first) + " 7 0",
        "close 7", "glue close", "show " + std::to_string(0x20051) + " second"};
    EXPECT_EQ(gHeard, expected);
    // A completion for the first handle, no longer active, does nothing.
    EXPECT_EQ(DialogCompleteHandle(first, 1, nullptr, 0), 0);
    EXPECT_EQ(gHeard.size(), expected.size());
    EXPECT_EQ(DialogCompleteHandle(second, 1, nullptr, 0), 1);
    // Answered here: the device dialog goes, then the opener hears the answer.
    ASSERT_GE(gHeard.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(gHeard.end() - 3, gHeard.end()),
              (std::vector<std::string>{"glue close", "result " + std::to_string(second) + " 8 1", "close 8"}));
    EXPECT_EQ(DialogActiveHandle(), 0);
    EXPECT_EQ(DialogComplete(1, nullptr, 0), 0); // nothing open: nothing answered
    GlueMemRelease(a);
    GlueMemRelease(b);
    // After -1 comes 1: 0 is never a handle.
    gDialogState.counter = -1;
    NqMID* c = text_mid("third");
    EXPECT_EQ(DialogOpen(0x10050, 1, c, 9, closed, heard), 1);
    DialogCloseActive();
    GlueMemRelease(c);
}

TEST_F(Dialogs, UserAndPassOnlyForClassFourAndZeroedOnceAnswered) {
    const char* values[] = {"alice", "s3cret"};
    const struct {
        uint32_t kind;
        int32_t count;
        std::string heard;
    } rows[] = {
        {0x40010, 2, " 1 user=alice pass=s3cret"},
        {0x40010, 1, " 1 user=alice"},
        {0x40010, 0, " 1"},
        {0x30012, 2, " 1"},
    };
    for (const auto& r : rows) {
        gHeard.clear();
        NqMID* prompt = text_mid("Enter");
        int32_t handle = DialogOpen(r.kind, 0, prompt, 3, closed, heard);
        GlueMemRelease(prompt);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(DialogComplete(1, values, r.count), 1);
        ASSERT_GE(gHeard.size(), 3u);
        EXPECT_EQ(gHeard[1], "glue close");
        EXPECT_EQ(gHeard[2], "result " + std::to_string(handle) + " 3" + r.heard) << r.kind;
        if (gKeptValues) { // the list the opener kept holds no password any more
            std::string bytes(static_cast<const char*>(NqMidLock(gKeptValues)), NqMidGetSize(gKeptValues));
            NqMidUnlock(gKeptValues);
            EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
            EXPECT_EQ(bytes, std::string(bytes.size(), '\0'));
            GlueMemRelease(gKeptValues);
            gKeptValues = nullptr;
        }
    }
}

// A dialog the engine answers itself ends its device dialog, so the next dialog shows (the
// device shows one at a time); one the user answered on the device closes nothing more.
TEST_F(Dialogs, ADialogAnsweredByTheEngineLetsTheNextOneShow) {
    NqMID* text = text_mid("Continue?");
    ASSERT_GT(DialogOpen(0x20017, 1, text, 5, closed, heard), 0);
    EXPECT_EQ(TVDeviceDialogShown(), 1);
    EXPECT_EQ(DialogComplete(1, nullptr, 0), 1);
    EXPECT_EQ(TVDeviceDialogShown(), 0);
    gHeard.clear();
    uint32_t asserts = DevAssertCount();
    int32_t next = DialogOpen(0x10050, 1, text, 6, closed, heard);
    EXPECT_GT(next, 0);
    EXPECT_EQ(DevAssertCount(), asserts); // no "gDevDialogID == 0"
    EXPECT_EQ(gHeard, std::vector<std::string>{"show " + std::to_string(0x10050) + " Continue?"});
    // The device's own answer: the glue's dialog is gone before the engine hears it.
    TVSetDeviceDialogHost(nullptr, nullptr);
    EXPECT_EQ(TVDeviceDialogShown(), 0);
    gHeard.clear();
    EXPECT_EQ(DialogComplete(0, nullptr, 0), 1);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"result " + std::to_string(next) + " 6 0", "close 6"}));
    EXPECT_EQ(DevAssertCount(), asserts); // no close of a dialog that is not there
    GlueMemRelease(text);
}

TEST_F(Dialogs, ARefusedDialogReleasesItsOpenersDataAtOnce) {
    glue_standin_set_dialog_shown(0);
    NqMID* text = text_mid("no room");
    EXPECT_EQ(DialogOpen(0x10050, 1, text, 4, closed, heard), 0);
    EXPECT_EQ(gHeard, std::vector<std::string>{"close 4"});
    EXPECT_EQ(DialogActiveHandle(), 0);
    GlueMemRelease(text);
}

// The current context's requested URL, as the content slave would hold it.
void set_requested(NqMID* ctx, const char* url) {
    NavContext* c = NavContextLock(ctx);
    NavSlaveRelease(&c->slave);
    c->slave.contentBits = kContentHasDocument;
    c->slave.request.urlMID = ptr_word(text_mid(url));
    NavContextUnlock(ctx);
}

NqMID* action_to(const char* url) {
    NqMID* action = RequestActionNew();
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.urlMID = ptr_word(text_mid(url));
    a->controlFlags = kReqNavRequest;
    NqMidUnlock(action);
    return action;
}

TEST_F(Dialogs, SecurityTransitions) {
    const struct {
        const char* from;
        const char* to;
        const char* home;
        int32_t expected;
    } rows[] = {
        {"https://a.test/", "http://b.test/", nullptr, -1},
        {"http://a.test/", "https://b.test/", nullptr, 1},
        {"proxys://a.test/", "HTTPS://b.test/", nullptr, 0},
        {"http://a.test/", "http://b.test/", nullptr, 0},
        {"https://a.test/", "device:home", "https://home.test/", 0},
        {"https://a.test/", "device:home", "http://home.test/", -1},
        {"https://a.test/", "internal:main-menu", nullptr, 0}, // an engine URL never asks
        {"http://a.test/", "internal:main-menu", nullptr, 0},
    };
    NqConfigAdminStart(); // the home page is the one stored
    for (const auto& r : rows) {
        NqConfigDelete("browser:homepage");
        if (r.home) {
            ASSERT_TRUE(NqConfigSetString("browser:homepage", r.home));
        }
        set_requested(current(), r.from);
        NqMID* action = action_to(r.to);
        NavTaskRecord task{};
        EXPECT_EQ(BrowserSecurityTransition(current(), &task, action), r.expected) << r.from << " " << r.to;
        RequestRelease(action);
    }
    NqConfigDelete("browser:homepage");
    NqConfigAdminStop();
}

TEST_F(Dialogs, ThePromptAsksOnlyWhilePromptsAreOn) {
    NqConfigAdminStart();
    set_requested(current(), "https://a.test/");
    NqMID* action = action_to("http://b.test/");
    NavTaskRecord task{};
    EXPECT_EQ(BrowserSecurityCheck(current(), &task, action, 5150), 1);
    EXPECT_EQ(gHeard, std::vector<std::string>{"show " + std::to_string(0x20051) + " You are leaving a secure page"});
    EXPECT_EQ(DialogRequestActive(), 1);
    clear_log();
    EXPECT_EQ(DialogComplete(1, nullptr, 0), 1); // accepted: the navigation goes on
    EXPECT_NE(log().find("NavGoContinue;"), std::string::npos) << log();
    EXPECT_EQ(DialogRequestActive(), 0);
    gHeard.clear();
    ASSERT_TRUE(NqConfigSetString("browser:ui.SecurityPrompt", "OFF"));
    EXPECT_EQ(BrowserSecurityCheck(current(), &task, action, 5150), 0);
    EXPECT_TRUE(gHeard.empty());
    RequestRelease(action);
    NqConfigDelete("browser:ui.SecurityPrompt");
    NqConfigAdminStop();
}

std::vector<NqMID*> gSubmitted;
int32_t record_submit(NqMID* action) {
    gSubmitted.push_back(action);
    return 1;
}

TEST_F(Dialogs, CacheBypassLeavesNoCacheAlone) {
    gSubmitted.clear();
    glue_standin_set_net(nullptr, record_submit); // the manager's submit, taken by the test
    NqMID* action = action_to("http://a.test/");
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, 10, "max-age=60");
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.headerMID = ptr_word(headers);
    a->request.cacheFlags = 1;
    NqMidUnlock(action);
    BrowserPrepareAndStart(current(), action);
    NqMID* value = MimeHeaderGet(headers, 10);
    EXPECT_EQ(mid_text(value), "no-cache");
    NqMidUnref(value);
    EXPECT_EQ(MimeHeaderRemove(headers, 10), 1);
    EXPECT_EQ(MimeHeaderRemove(headers, 10), 0); // it was the only one
    EXPECT_EQ(gSubmitted, std::vector<NqMID*>{action}) << "not submitted through the glue";
    glue_standin_set_net(nullptr, nullptr);
    BrowserEndLoad(1);
    RequestRelease(action);
}

TEST_F(Dialogs, CommandKeys) {
    // The current context holds no history: 168 has no next entry; a key the table does not
    // list may act; 225 on the same page's first card may not.
    EXPECT_EQ(BrowserHandleCommandKey(168), 0);
    EXPECT_EQ(BrowserHandleCommandKey(170), 1);
    EXPECT_EQ(BrowserHandleCommandKey(234), 0);
    NavContextLock(current())->slave.contentBits = kContentSamePage | kContentFirstCard;
    NavContextUnlock(current());
    EXPECT_EQ(BrowserHandleCommandKey(225), 0);
    NavContextLock(current())->slave.contentBits = kContentSamePage;
    NavContextUnlock(current());
    EXPECT_EQ(BrowserHandleCommandKey(225), 1);
    NavContextLock(current())->slave.contentBits = 0;
    NavContextUnlock(current());
}

std::vector<int32_t> gNested;

// The navigation layer's reclaim step asks for a reclaim again (as an allocation inside it
// would): the nested call must answer 0 at once.
int32_t reclaim_again(NqMID*) {
    gNested.push_back(BrowserReclaimMemory());
    return 1;
}

TEST_F(Dialogs, AReclaimInsideAReclaimAnswersZero) {
    gNested.clear();
    NavSetReclaimHostStep(reclaim_again);
    EXPECT_EQ(BrowserReclaimMemory(), 1);
    EXPECT_EQ(gNested, std::vector<int32_t>{0});
    EXPECT_EQ(BrowserReclaimMemory(), 1); // the guard is down again afterwards
    EXPECT_EQ(gNested, (std::vector<int32_t>{0, 0}));
    NavSetReclaimHostStep(nullptr);
}

int32_t gOwnSteps;
int32_t own_step(NqMID*) {
    gOwnSteps++;
    return 1;
}

// A reclaim frees the page's embedded loads before the navigation layer's own steps run, and
// only a set that no one else holds; with nothing of the page to free, the own steps answer.
TEST_F(Dialogs, AReclaimFreesThePagesLoadsBeforeTheOwnSteps) {
    gOwnSteps = 0;
    NavSetReclaimHostStep(own_step);
    NqMID* kids = ActionSetNew();
    NqMID* action = RequestActionNew();
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.urlMID = ptr_word(text_mid("http://h/a.png"));
    NqMidUnlock(action);
    ActionSetPut(kids, false, 7, action);
    NavContextLock(current())->slave.currentRecord.kidsMID = ptr_word(kids);
    NavContextUnlock(current());
    // Held by someone else as well: kept, the own steps run.
    ActionSetAddRef(kids);
    EXPECT_EQ(BrowserReclaimMemory(), 1);
    EXPECT_EQ(gOwnSteps, 1);
    EXPECT_EQ(NqMidGetSize(kids), int32_t(sizeof(ActionSetItem)));
    ActionSetFree(kids);
    // The context's alone: its loads go first, the own steps wait.
    EXPECT_EQ(BrowserReclaimMemory(), 1);
    EXPECT_EQ(gOwnSteps, 1);
    EXPECT_EQ(NqMidGetSize(kids), 0);
    // Nothing left of the page: the own steps answer.
    EXPECT_EQ(BrowserReclaimMemory(), 1);
    EXPECT_EQ(gOwnSteps, 2);
    NavSetReclaimHostStep(nullptr);
    EXPECT_EQ(BrowserReclaimMemory(), 0) << "nothing freed anywhere";
    NavContextLock(current())->slave.currentRecord.kidsMID = 0;
    NavContextUnlock(current());
    ActionSetFree(kids);
}

TEST_F(Dialogs, AResultForAReleasedContextDoesNothing) {
    NqMID* ctx = NavContextCreate(0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(NavContextIsLive(ctx));
    NavContextRelease(ctx);
    EXPECT_FALSE(NavContextIsLive(ctx));
    clear_log();
    NavTaskRecord r{};
    r.historyDelta = 1;
    NavApplyResult(ctx, &r);
    NavRebuildSlave(ctx);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(new_asserts(), 0u);
}

TEST(RetryKinds, TheTableAndItsFallback) {
    const struct {
        int32_t status;
        uint32_t kind;
    } rows[] = {
        {1, 0x30013},  {2, 0x10014},  {3, 0x10015},  {8, 0x30011},  {9, 0x20017},
        {24, 0x30016}, {28, 0x10030}, {34, 0x10030}, {35, 0x20033}, {38, 0x20032},
        {40, 0x10015}, {43, 0x10050}, {304, 0x30012}, {306, 0x10015}, {401, 0x30012},
        {417, 0x30012}, {418, 0x10015}, {505, 0x30012}, {999, 0x10015},
        {0x8000 | 404, 0x30012}, // the low 15 bits
    };
    for (const auto& r : rows)
        EXPECT_EQ(RetryStatusDialogKind(r.status), r.kind) << r.status;
}

class Retry : public Dialogs {};

TEST_F(Retry, ARedirectAsksOnlyAcrossSecurityWhilePromptsAreOn) {
    NqConfigAdminStart();
    NqMID* secure = text_mid("https://a.test/");
    NqMID* plain = text_mid("http://a.test/");
    NqMID* action = action_to("http://b.test/");
    EXPECT_TRUE(RetryCrossesSecurity(action, secure));
    EXPECT_FALSE(RetryCrossesSecurity(action, plain));
    ASSERT_TRUE(NqConfigSetString("browser:ui.SecurityPrompt", "OFF"));
    EXPECT_FALSE(RetryCrossesSecurity(action, secure));
    NqConfigDelete("browser:ui.SecurityPrompt");
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->controlFlags = 0; // not a navigation request
    NqMidUnlock(action);
    EXPECT_FALSE(RetryCrossesSecurity(action, secure));
    RequestRelease(action);
    GlueMemRelease(secure);
    GlueMemRelease(plain);
    NqConfigAdminStop();
}

TEST_F(Retry, ACredentialAnswerGoesOnlyToTheHostAndRealmThatAsked) {
    NqConfigAdminStart(); // the credentials are kept in the configuration store
    NqMID* action = action_to("http://a.test:8080/private/");
    NqMID* headers = MimeHeaderNew();
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.headerMID = ptr_word(headers);
    NqMidUnlock(action);
    AuthChallenge challenge;
    ASSERT_TRUE(AuthParseChallenge("Basic realm=\"Room\"", &challenge));
    ASSERT_TRUE(RequestAuthAnswer(action, "B", "alice", "s3cret", &challenge));
    NqMID* sent = MimeHeaderGet(headers, 9);
    EXPECT_EQ(mid_text(sent), "Basic YWxpY2U6czNjcmV0"); // base64 of alice:s3cret
    NqMidUnref(sent);
    NqMID* same = AuthStoredAnswer("http://a.test:8080/other", "Room");
    EXPECT_EQ(mid_text(same), "Basic YWxpY2U6czNjcmV0");
    NqMidUnref(same);
    EXPECT_EQ(AuthStoredAnswer("http://a.test:8080/", "Other room"), nullptr);
    EXPECT_EQ(AuthStoredAnswer("http://b.test:8080/", nullptr), nullptr);
    EXPECT_EQ(AuthStoredAnswer("http://a.test/", nullptr), nullptr); // another port
    AuthChallengeFree(&challenge);
    AuthEntriesClear();
    RequestRelease(action);
    EXPECT_FALSE(AuthParseChallenge("Basic", &challenge)); // no realm: no challenge
    EXPECT_FALSE(AuthParseChallenge("Bearer realm=\"x\"", &challenge));
    NqConfigAdminStop();
}

// A 401 of a server and realm the credential store knows is answered from it and sent again
// without a dialog; when that answer fails too (the request carries it), the user is asked.
TEST_F(Retry, AStoredAnswerIsSentOnceBeforeTheUserIsAsked) {
    NqConfigAdminStart();
    AuthEntryStore("a.test:8080", nullptr, "Room", "alice", "s3cret", "B");
    NqMID* action = action_to("http://a.test:8080/private/");
    NqMID* headers = MimeHeaderNew();
    NqMID* response = MimeHeaderNew();
    MimeHeaderSetString(response, 59, "Basic realm=\"Room\"");
    NqMID* work = NqMidNew(int32_t(sizeof(RequestWork)));
    auto* w = static_cast<RequestWork*>(NqMidGetPtr(work));
    *w = RequestWork{};
    w->status = 401;
    w->header = ptr_word(response);
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.headerMID = ptr_word(headers);
    a->workMID = ptr_word(work);
    NqMidUnlock(action);
    clear_log();
    gHeard.clear();
    EXPECT_EQ(RetryAuthDialog(action, &kRetryServerPrompt), 1);
    NqMID* sent = MimeHeaderGet(headers, 9);
    EXPECT_EQ(mid_text(sent), "Basic YWxpY2U6czNjcmV0");
    NqMidUnref(sent);
    // Sent again: the retry reset the work record (the 401's status and headers are gone).
    w = static_cast<RequestWork*>(NqMidGetPtr(work));
    EXPECT_EQ(w->status, 0);
    EXPECT_EQ(w->header, 0u);
    EXPECT_TRUE(gHeard.empty());
    // The stored answer fails too: the same 401 again, and now the user is asked instead.
    response = MimeHeaderNew();
    MimeHeaderSetString(response, 59, "Basic realm=\"Room\"");
    w->status = 401;
    w->header = ptr_word(response);
    clear_log();
    EXPECT_EQ(RetryAuthDialog(action, &kRetryServerPrompt), 1);
    w = static_cast<RequestWork*>(NqMidGetPtr(work));
    EXPECT_EQ(w->status, 401); // not sent again
    EXPECT_FALSE(gHeard.empty()); // the credential dialog
    drain();
    a = static_cast<RequestAction*>(NqMidLock(action));
    a->workMID = 0;
    NqMidUnlock(action);
    NqMidUnref(work);
    MimeHeaderFree(response);
    RequestRelease(action);
    AuthEntriesClear();
    NqConfigAdminStop();
}

// The credential dialog's text while the handles move: before every engine allocation a block
// below the challenge is freed and the regions compacted (the space left overwritten), so that
// the realm moves while the prompt is made from it.
struct Mover {
    std::vector<NqMID*> spacers;
    size_t next = 0;
    int32_t moves = 0;
};

void move_blocks(void* user) {
    auto* m = static_cast<Mover*>(user);
    if (m->next >= m->spacers.size()) return;
    GlueMemFree(m->spacers[m->next++]);
    NqMidCompactAll();
    if (NqMidRegion* first = nqmid::gCurrent) {
        NqMidRegion* r = first;
        do {
            const uint32_t from = r->top + nqmid::MID_BLOCK_OVERHEAD; // past the end marker
            if (r->end > from)
                memset(reinterpret_cast<void*>(uintptr_t(from)), 0xA5, r->end - from);
            r = r->next;
        } while (r != first);
    }
    m->moves++;
}

TEST_F(Retry, TheCredentialPromptSaysTheRealmWhileHandlesMove) {
    NqMID* action = action_to("http://a.test:8080/private/");
    NqMID* headers = MimeHeaderNew();
    NqMID* response = MimeHeaderNew();
    MimeHeaderSetString(response, 59, "Basic realm=\"Room of the realm\"");
    NqMID* work = NqMidNew(int32_t(sizeof(RequestWork)));
    auto* w = static_cast<RequestWork*>(NqMidGetPtr(work));
    *w = RequestWork{};
    w->status = 401;
    w->header = ptr_word(response);
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.headerMID = ptr_word(headers);
    a->workMID = ptr_word(work);
    NqMidUnlock(action);
    Mover mover;
    for (int i = 0; i < 200; i++)
        mover.spacers.push_back(i % 2 ? GlueMemAlloc(16, 0) : NqMidNew(16));
    clear_log();
    gHeard.clear();
    glue_standin_set_alloc_hook(move_blocks, &mover);
    EXPECT_EQ(RetryAuthDialog(action, &kRetryServerPrompt), 1);
    glue_standin_set_alloc_hook(nullptr, nullptr);
    EXPECT_GT(mover.moves, 0);
    drain();
    std::string shown;
    for (const std::string& h : gHeard)
        if (h.rfind("show ", 0) == 0) shown += h;
    EXPECT_NE(shown.find("Room of the realm"), std::string::npos) << shown;
    for (size_t i = mover.next; i < mover.spacers.size(); i++)
        GlueMemFree(mover.spacers[i]);
    a = static_cast<RequestAction*>(NqMidLock(action));
    a->workMID = 0;
    NqMidUnlock(action);
    NqMidUnref(work);
    MimeHeaderFree(response);
    RequestRelease(action);
}

} // namespace

// The error dialog of a failed request says the network status message of its status.
TEST_F(Retry, TheErrorDialogSaysTheStatusMessage) {
    const struct {
        int32_t status;
        const char* text; // null: the dialog opens without a text
    } rows[] = {
        {404, "HTTP Error: 404 Not Found"},
        {417, "HTTP Error: 417 Expectation Failed"},
        {505, "HTTP Error: 505 HTTP Version"},
        {2, "Internet service is not enabled"},
        {5, "Error: Network down"},
        {12, "Error: Document too large for available memory"},
        {25, "Request canceled"},
        {42, "Item not found"},
        {200, "Network error"}, // not in the map
        {0x8000 | (1 << 16), "No GSM service.  Network settings may be incorrect."},
        {0x8000 | (19 << 16), "GSM error, need PIN unlock key #2"},
        {0x8000 | (20 << 16), nullptr}, // a device code without a message
        {1000, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        gHeard.clear();
        NqMID* action = action_to("http://a.test/");
        RetryErrorDialog(action, 0x10015, row.status);
        ASSERT_FALSE(gHeard.empty());
        EXPECT_EQ(gHeard[0], std::string("show ") + std::to_string(0x10015) + " " +
                                 (row.text ? row.text : ""));
        DialogCloseActive();
        RequestRelease(action);
        drain();
    }
}

// The shown page's certificates for the browser menu's view: the chain the main page's reply
// came with, each certificate an entry whose texts are the chain's and whose dates read as the
// phone's dates. The certificate is made by OpenSSL; a page without one lists none.
TEST_F(Dialogs, TheShownPagesChainBecomesTheCertificateViewsEntries) {
    EXPECT_EQ(BrowserRequestSecurityList(), nullptr);
    EVP_PKEY* key = EVP_RSA_gen(1024);
    X509* x = X509_new();
    ASSERT_TRUE(key && x);
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 0x1234);
    ASN1_TIME_set(X509_getm_notBefore(x), 1893553445); // 2030-01-02 03:04:05
    ASN1_TIME_set(X509_getm_notAfter(x), 946684799);   // 1999-12-31 23:59:59
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("page.test"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509_set_pubkey(x, key);
    ASSERT_GT(X509_sign(x, key, EVP_sha256()), 0);
    NqMID* chain = CertStoreAdd(CertInfoFromCertificate(x));
    X509_free(x);
    EVP_PKEY_free(key);
    ASSERT_NE(chain, nullptr);
    NqMidRef(chain); // the page's hold
    NavContext* c = NavContextLock(current());
    ASSERT_NE(c, nullptr);
    c->slave.currentRecord.document.certificatesMID = ptr_word(chain);
    NavContextUnlock(current());
    NqMID* list = BrowserRequestSecurityList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(NqMidGetSize(list), 4);
    EXPECT_EQ(*static_cast<const uint32_t*>(NqMidGetPtr(list)), ptr_word(chain));
    TVCertBlock* block = TVCertBlockForChains(list);
    GlueMemRelease(list);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(TVGetCertCount(block), 1);
    TVCertEntry* e = TVGetCertificateEntry(block, 0);
    ASSERT_NE(e, nullptr);
    auto text = [](NqMID* m) { return std::string(m ? static_cast<const char*>(NqMidGetPtr(m)) : "?"); };
    const auto* info = static_cast<const CertInfo*>(NqMidGetPtr(chain));
    EXPECT_EQ(text(e->subject), CertInfoText(info, 5));
    EXPECT_NE(text(e->subject).find("page.test"), std::string::npos) << text(e->subject);
    EXPECT_EQ(text(e->serial), "1234");
    for (auto [date, seconds] : {std::pair{e->notBefore, 1893553445u}, std::pair{e->notAfter, 946684799u}}) {
        NqMID* expected = TVFormatDate(seconds);
        EXPECT_EQ(text(date), text(expected));
        GlueMemRelease(expected);
    }
    TVFreeCertificateEntry(e);
    TVFreeCertList(block);
    c = NavContextLock(current());
    c->slave.currentRecord.document.certificatesMID = 0;
    NavContextUnlock(current());
    CertStoreFree(chain);
    CertStoreFree(chain);
    EXPECT_FALSE(CertStoreContains(chain));
}
