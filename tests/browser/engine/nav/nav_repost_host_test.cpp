// The repost prompt on the engine's road over a request-manager double: a step back to a page
// that answered a post and must be requested again asks "Page expired. Resend data?" first;
// yes sends the post again past the cache and its reply takes the entry's place, no steps one
// entry further back and sends nothing, and with "ui:RepostPrompt" "OFF" the step asks nothing.
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/events/repost_prompt.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/glue/tv_net.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

struct Sent {
    NqMID* action;
    std::string line; // "METHOD URL body=B [fresh]"
};
std::vector<Sent> gSent;
std::vector<std::string> gDialogs;

NqMID* d_start(const RequestAction* record) {
    NqMID* action = RequestActionNew();
    memcpy(NqMidGetPtr(action), record, sizeof(RequestAction));
    RequestRetain(action);
    const RequestParams& p = static_cast<RequestAction*>(NqMidGetPtr(action))->request;
    std::string line = std::string(p.requestType == kRequestPost ? "POST " : "GET ") +
                       mid_text(word_ptr<NqMID>(p.urlMID));
    line += " body=" + (p.bodyMID ? mid_text(word_ptr<NqMID>(p.bodyMID)) : std::string("-"));
    if (p.cacheFlags & 1) line += " fresh";
    gSent.push_back({action, line});
    return action;
}
int32_t d_requeue(NqMID*) {
    return 1;
}
void d_cancel(NqMID*, int32_t) {}
void d_group_release(uint8_t group) {
    RequestGroupRelease(group);
}
const TVNetRequestCalls kDouble = {d_start, d_requeue, d_cancel, d_group_release};

void glue_dialog(uint32_t kind, const char* text) {
    if (kind) gDialogs.push_back(std::to_string(kind) + " " + text);
}

constexpr const char kA[] = "http://h.example/d/a.wml";
constexpr const char kB[] = "http://h.example/d/b.wml";
constexpr const char kC[] = "http://h.example/d/c.wml";

std::string deck(const char* card) {
    return std::string("<?xml version=\"1.0\"?>\n<wml><card id=\"") + card + "\"><p>" + card +
           "</p></card></wml>";
}

struct Row {
    const char* name;
    const char* setting; // "ui:RepostPrompt", null: unset
    int32_t answer;      // -1: no dialog expected
    const char* page;    // after the answer (and the resend's reply)
    const char* sent;    // the request the step sent, "" none
    bool dropped;        // b's document was given back (else it is kept stale)
};

class Repost : public RunningEngine, public ::testing::WithParamInterface<Row> {
  protected:
    void SetUp() override {
        RunningEngine::SetUp();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        tv_net_set_request_calls(&kDouble);
        glue_standin_set_dialog_hook(glue_dialog);
        gSent.clear();
        gDialogs.clear();
        NqConfigAdminStart();
    }
    void TearDown() override {
        NqConfigDelete("ui:RepostPrompt");
        NqConfigAdminStop();
        DialogCloseActive();
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        tv_net_set_request_calls(nullptr);
        for (const Sent& s : gSent)
            RequestRelease(s.action);
        RunningEngine::TearDown();
    }
    void loop() {
        while (NqEvent_DispatchOne()) {
        }
        drain();
    }
    void reply(NqMID* action, const std::string& wml, const char* url) {
        {
            ActionLock a(action);
            NqMID* entity = NqMidNew(int32_t(wml.size()));
            memcpy(NqMidGetPtr(entity), wml.data(), wml.size());
            a->document.entityMID = ptr_word(entity);
            a->document.type = 29; // text markup, compiled on arrival
            a->document.responseUriMID = ptr_word(text_mid(url));
        }
        const auto* block = word_ptr<const RequestBlockTable>(
            static_cast<RequestAction*>(NqMidGetPtr(action))->block);
        NqMID* headers = MimeHeaderNew();
        block->success(action, 200, headers);
        MimeHeaderFree(headers);
        loop();
    }
    // A go of the current context answered with the deck of its card name.
    void fetch(const char* url, const char* body, const char* card) {
        NqMID* u = text_mid(url);
        NqMID* b = body ? text_mid(body) : nullptr;
        NavGoRequest go{u, b, nullptr, nullptr, 0, 0, 0, 0, 0};
        ASSERT_EQ(NavGoFetch(current(), &go), 1);
        GlueMemRelease(u);
        if (b) GlueMemRelease(b);
        ASSERT_FALSE(gSent.empty());
        reply(gSent.back().action, deck(card), url);
    }
    std::string page() { return mid_text(NavContextGetUrl(current())); }
    // The history entry index k of the current context marked stale in both stacks, or its
    // document given back.
    void stale(int32_t k, bool dropped) {
        for (bool stable : {false, true}) {
            NqMID* stack = nav_stack(current(), stable);
            NavContextEntry e;
            ASSERT_TRUE(nav_entry(stack, nav_position(current(), stable).context, &e));
            NavActivation a;
            ASSERT_TRUE(nav_activation(word_ptr<NqMID>(e.activations), k, &a));
            if (dropped) {
                RequestResultRelease(&a.rootDoc.document);
                a.rootDoc.document = {};
            } else {
                a.rootDoc.document.docFlags |= 1;
            }
            nav_put_activation(word_ptr<NqMID>(e.activations), k, &a);
        }
    }
};

TEST_P(Repost, AStepBackToAPostAsksFirst) {
    const Row& r = GetParam();
    if (r.setting) {
        ASSERT_TRUE(NqConfigSetString("ui:RepostPrompt", r.setting));
    }
    fetch(kA, nullptr, "a");
    fetch(kB, "x=1&y=2", "b");
    EXPECT_EQ(gSent.back().line, std::string("POST ") + kB + " body=x=1&y=2");
    fetch(kC, nullptr, "c");
    ASSERT_EQ(page(), kC);
    ASSERT_EQ(NavHistoryCurrentEntryLength(), 3);
    stale(1, r.dropped); // b expired: it must be requested again with its data
    size_t before = gSent.size();
    BrowserDoAction(current(), kDoPrev, nullptr, nullptr, 0);
    loop();
    if (r.answer < 0) {
        EXPECT_EQ(gDialogs, std::vector<std::string>{});
    } else {
        ASSERT_EQ(gDialogs.size(), 1u);
        EXPECT_EQ(gDialogs[0], std::to_string(0x20052) + " Page expired. Resend data?");
        EXPECT_EQ(page(), kC) << "the step went on before the answer";
        EXPECT_EQ(gSent.size(), before) << "the data went out before the answer";
        EXPECT_EQ(DialogComplete(r.answer, nullptr, 0), 1);
        loop();
    }
    std::string sent = gSent.size() > before ? gSent.back().line : "";
    EXPECT_EQ(sent, r.sent) << r.name;
    if (gSent.size() > before) reply(gSent.back().action, deck("b2"), kB);
    EXPECT_EQ(page(), r.page) << r.name;
    EXPECT_EQ(NavHistoryCurrentEntryLength(), 3) << r.name << ": the resend added an entry";
    EXPECT_EQ(DialogActiveHandle(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Repost,
    ::testing::Values(
        Row{"yes", nullptr, 1, kB, "POST http://h.example/d/b.wml body=x=1&y=2 fresh"},
        Row{"no", nullptr, 0, kA, ""}, Row{"ON", "ON", 0, kA, ""}, Row{"OFF", "OFF", -1, kB, ""},
        Row{"yesDropped", nullptr, 1, kB, "POST http://h.example/d/b.wml body=x=1&y=2 fresh", true},
        Row{"noDropped", nullptr, 0, kA, "", true}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The same prompt outside the history: a reload of a page that answered a post, and a post whose
// reply the cache holds only in its must-revalidate state.
class RepostGo : public Repost {};

TEST_F(RepostGo, AReloadOfAPostPageAsksBeforeSendingTheDataAgain) {
    struct Case {
        const char* name;
        const char* setting;
        int32_t answer; // -1 no dialog
        const char* sent;
    } cases[] = {
        {"yes", nullptr, 1, "POST http://h.example/d/b.wml body=x=1&y=2 fresh"},
        {"no", nullptr, 0, ""},
        {"OFF", "OFF", -1, "POST http://h.example/d/b.wml body=x=1&y=2 fresh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting)
            ASSERT_TRUE(NqConfigSetString("ui:RepostPrompt", c.setting));
        else
            NqConfigDelete("ui:RepostPrompt");
        fetch(kA, nullptr, "a");
        fetch(kB, "x=1&y=2", "b");
        ASSERT_EQ(page(), kB);
        gDialogs.clear();
        size_t before = gSent.size();
        BrowserDoAction(current(), kDoReloadFresh, nullptr, nullptr, 0);
        loop();
        if (c.answer >= 0) {
            ASSERT_EQ(gDialogs.size(), 1u);
            EXPECT_EQ(gDialogs[0], std::to_string(0x20052) + " Page expired. Resend data?");
            EXPECT_EQ(gSent.size(), before) << "the data went out before the answer";
            EXPECT_EQ(DialogComplete(c.answer, nullptr, 0), 1);
            loop();
        } else {
            EXPECT_TRUE(gDialogs.empty());
        }
        std::string sent = gSent.size() > before ? gSent.back().line : "";
        EXPECT_EQ(sent, c.sent) << "a reload never turns the post into a GET";
        if (gSent.size() > before) reply(gSent.back().action, deck("b2"), kB);
        EXPECT_EQ(DialogActiveHandle(), 0);
    }
}

TEST_F(RepostGo, APostTheCacheHoldsForRevalidationAsksFirst) {
    NqFsDelete("/sys/cache");
    NqInitObject::InitToLevel(NqInitObject::kCache);
    ASSERT_NE(NqCacheGlobal(), nullptr);
    fetch(kA, nullptr, "a");
    NqMID* url = text_mid(kB);
    NqMID* body = text_mid("x=1&y=2");
    NqMID* other = text_mid("x=2");
    RequestParams p;
    memset(&p, 0, sizeof p);
    p.urlMID = ptr_word(url);
    p.bodyMID = ptr_word(body);
    p.requestType = kRequestPost;
    NqMID* cached = text_mid("<wml/>");
    ASSERT_NE(NewCacheHandle(url, 200, RequestPostKey(&p), cached, nullptr, kCachePriorityOther,
                             600, 29, 0, nullptr, 0, true, 0, nullptr, nullptr),
              nullptr);
    GlueMemRelease(cached);
    struct Case {
        const char* name;
        NqMID* body;
        int32_t answer; // -1 no dialog
        const char* sent;
    } cases[] = {
        {"yes", body, 1, "POST http://h.example/d/b.wml body=x=1&y=2 fresh"},
        {"no", body, 0, ""},
        {"another form", other, -1, "POST http://h.example/d/b.wml body=x=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDialogs.clear();
        size_t before = gSent.size();
        NavTaskStartPost(current(), kDoGo, url, c.body, "application/x-www-form-urlencoded");
        loop();
        if (c.answer >= 0) {
            ASSERT_EQ(gDialogs.size(), 1u);
            EXPECT_EQ(gDialogs[0], std::to_string(0x20052) + " Page expired. Resend data?");
            EXPECT_EQ(gSent.size(), before) << "the data went out before the answer";
            EXPECT_EQ(DialogComplete(c.answer, nullptr, 0), 1);
            loop();
        } else {
            EXPECT_TRUE(gDialogs.empty());
        }
        std::string sent = gSent.size() > before ? gSent.back().line : "";
        EXPECT_EQ(sent, c.sent);
        if (gSent.size() > before) reply(gSent.back().action, deck("b2"), kB);
        EXPECT_EQ(DialogActiveHandle(), 0);
    }
    GlueMemRelease(url);
    GlueMemRelease(body);
    GlueMemRelease(other);
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqFsDelete("/sys/cache");
}

// The security prompt shown as an engine page: the page's GoSecure answers only the prompt whose
// context shows it. The same page in a context of another kind (a child, whose user data is its
// slot number) is no prompt: nothing is taken as a request and nothing is sent.
class PromptPage : public Repost {
  protected:
    // ctx shows a document: its current document handle, the one the page's reader is over.
    static NqMID* show(NqMID* ctx) {
        NqMID* doc = text_mid("\x03\x04\x6a\x00prompt");
        NavContext* c = NavContextLock(ctx);
        c->slave.currentDocumentMID = ptr_word(doc);
        NavContextUnlock(ctx);
        return doc;
    }
    static void hide(NqMID* ctx) {
        NavContext* c = NavContextLock(ctx);
        c->slave.currentDocumentMID = 0;
        NavContextUnlock(ctx);
    }
    static WBXMLDoc reader(NqMID* doc) {
        WBXMLDoc d{};
        d.start = static_cast<const uint8_t*>(NqMidGetPtr(doc));
        return d;
    }
    int32_t answer(WBXMLDoc* d, const char* value) {
        return BrowserSecurityPromptAnswer(d, text_mid(value));
    }
};

TEST_F(PromptPage, OnlyAContextMadeForThePromptAnswersGoSecure) {
    fetch(kA, nullptr, "a");
    NqMID* action = RequestActionNew();
    {
        ActionLock a(action);
        a->request.urlMID = ptr_word(text_mid(kB));
    }
    // A child context showing the same kind of page: its user data (slot 3) is no request.
    NqMID* child = NavContextCreate(
        1, 1, 3, [](uint32_t) {}, nullptr, nullptr, nullptr);
    NqMID* childDoc = show(child);
    WBXMLDoc childReader = reader(childDoc);
    EXPECT_EQ(NavDocumentPromptRequest(&childReader), nullptr);
    size_t before = gSent.size();
    EXPECT_EQ(answer(&childReader, "1"), 0);
    loop();
    EXPECT_EQ(gSent.size(), before) << "a child's slot number taken for a prompt request";

    NqMID* prompt = BrowserSecurityPromptContext(current(), nullptr, action, 5150);
    RequestRelease(action); // the prompt holds its own
    ASSERT_NE(prompt, nullptr);
    NqMID* promptDoc = show(prompt);
    WBXMLDoc promptReader = reader(promptDoc);
    EXPECT_NE(NavDocumentPromptRequest(&promptReader), nullptr);
    EXPECT_EQ(NavDocumentPromptRequest(&childReader), nullptr) << "another document";
    EXPECT_EQ(answer(&promptReader, "x"), 1) << "not a number";
    EXPECT_EQ(answer(&promptReader, "1"), 0);
    loop();
    ASSERT_EQ(gSent.size(), before + 1);
    EXPECT_EQ(gSent.back().line, std::string("GET ") + kB + " body=-");
    // Answered once: a second answer finds the navigation gone.
    EXPECT_EQ(answer(&promptReader, "1"), 0);
    loop();
    EXPECT_EQ(gSent.size(), before + 1);

    hide(child);
    hide(prompt);
    GlueMemRelease(childDoc);
    GlueMemRelease(promptDoc);
    NavContextRelease(child);
    NavContextRelease(prompt); // gives the prompt's request back
}

// Without a dialog from the glue, a move from a secure page to a plain one asks through the
// engine's prompt page over the page: its OK (GoSecure 1) lets the go on and the page goes;
// its Cancel (GoSecure 0) sends nothing and leaves the secure page shown.
TEST_F(PromptPage, WithoutADialogThePromptIsAnEnginePageWhoseKeysAnswerIt) {
    const char kSecure[] = "https://h.example/s.wml";
    for (int32_t accept : {1, 0}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        BrowserConfigSet("browser:ui.SecurityPrompt", "OFF", 4, 0); // in without asking
        fetch(kSecure, nullptr, "s");
        NqConfigDelete("browser:ui.SecurityPrompt");
        ASSERT_EQ(page(), kSecure);
        glue_standin_set_dialog_shown(0);
        size_t before = gSent.size();
        NqMID* u = text_mid(kB);
        NavGoRequest go{u, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
        NavGoFetch(current(), &go);
        GlueMemRelease(u);
        loop();
        EXPECT_EQ(gSent.size(), before) << "sent before the answer";
        NqMID* prompt = NavContextGetChild(3);
        ASSERT_NE(prompt, nullptr);
        {
            NavContext* c = NavContextLock(prompt);
            const char* e = VarsFindValue(word_ptr<NqMID>(c->slave.currentVarsMID), "e");
            std::string text = e ? e : "<none>";
            NqMID* url = word_ptr<NqMID>(c->slave.currentDocumentMID);
            NavContextUnlock(prompt);
            EXPECT_EQ(text, "You are leaving a secure page");
            EXPECT_NE(url, nullptr);
        }
        NqMID* url = NavContextGetUrl(prompt);
        EXPECT_EQ(url ? mid_text(url) : "<none>", "internal:security-prompt");
        EXPECT_EQ(NavDoEventAction(prompt, accept ? kNavEvAccept : kNavEvPrev), 1);
        loop();
        EXPECT_EQ(NavContextGetChild(3), nullptr) << "the prompt page stays";
        if (accept) {
            ASSERT_EQ(gSent.size(), before + 1);
            EXPECT_EQ(gSent.back().line, std::string("GET ") + kB + " body=-");
            reply(gSent.back().action, deck("b"), kB);
            EXPECT_EQ(page(), kB);
        } else {
            EXPECT_EQ(gSent.size(), before);
            EXPECT_EQ(page(), kSecure);
        }
    }
    glue_standin_set_dialog_shown(1);
}

// A built-in page's "(:RequestManager:Cancel 0)" cancels the pending request of the current page
// context: the go in flight is abandoned.
TEST_F(PromptPage, TheRequestManagersCancelEndsThePendingGoOfTheCurrentContext) {
    fetch(kA, nullptr, "a");
    NqMID* u = text_mid(kB);
    NavGoRequest go{u, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0};
    ASSERT_EQ(NavGoFetch(current(), &go), 1);
    GlueMemRelease(u);
    NqMID* pending = NavGoPending(current());
    ASSERT_NE(pending, nullptr);
    ASSERT_EQ(pending, gSent.back().action);
    WBXMLDoc builtIn{};
    FlaxSetBuiltInPage(1);
    NqMID* in = text_mid("(:RequestManager:Cancel 0)");
    NqMID* out = FlaxExpand(&builtIn, in);
    FlaxSetBuiltInPage(0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(mid_text(out), "0");
    GlueMemRelease(out);
    GlueMemRelease(in);
    loop();
    EXPECT_EQ(NavGoPending(current()), nullptr) << "the go still waits";
    EXPECT_EQ(page(), kA);
}

} // namespace
