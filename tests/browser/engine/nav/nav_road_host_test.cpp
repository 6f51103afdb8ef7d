// The engine's road from a task to a deck over a request-manager double behind the real network
// action glue: a go's request (URL, Referer, method, body and its type) reaches the manager, its
// reply runs only from the event loop and becomes the page; a newer go cancels the pending one
// and a late reply is dropped; an abort gives every reference back; prev and home; an error
// reply shows the error page and is what "device:retry" fetches again.
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/glue/tv_net.h"
#include "browser/engine/glue/tv_plugin.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/engine/glue/tv_phone.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/engine/wmlsvm/wmlsvm.h"
#include "tests/browser/engine/engine_fixture.h"
#include "tests/browser/engine/script/script_unit.h"

namespace {

struct Sent {
    NqMID* action;
    std::string line; // "METHOD URL referer=R type=T body=B"
    uint8_t group;    // the request group it was started in
};
std::vector<Sent> gSent;
std::vector<NqMID*> gCancelled;

// The value of a header in the list's text form (as it goes out), "-" when absent.
std::string header_text(NqMID* headers, const std::string& name) {
    NqMID* t = headers ? MimeHeaderToText(headers) : nullptr;
    std::string text = t ? mid_text(t) : "";
    if (t) NqMidUnref(t);
    size_t at = text.find(name + ": ");
    if (at == std::string::npos) return "-";
    at += name.size() + 2;
    return text.substr(at, text.find("\r\n", at) - at);
}

NqMID* d_start(const RequestAction* record) {
    NqMID* action = RequestActionNew();
    memcpy(NqMidGetPtr(action), record, sizeof(RequestAction)); // the action takes the references
    RequestRetain(action); // one for the caller, one the manager keeps (released at the end)
    const RequestParams& p = static_cast<RequestAction*>(NqMidGetPtr(action))->request;
    std::string line = std::string(p.requestType == kRequestPost ? "POST " : "GET ") +
                       mid_text(word_ptr<NqMID>(p.urlMID));
    line +=
        " referer=" + (p.refererMID ? mid_text(word_ptr<NqMID>(p.refererMID)) : std::string("-"));
    line += " type=" + header_text(word_ptr<NqMID>(p.headerMID), "Content-Type");
    line += " body=" + (p.bodyMID ? mid_text(word_ptr<NqMID>(p.bodyMID)) : std::string("-"));
    if (p.cacheFlags & 1) line += " fresh";
    gSent.push_back({action, line, static_cast<RequestAction*>(NqMidGetPtr(action))->groupId});
    return action;
}
int32_t d_requeue(NqMID*) {
    return 1;
}
void d_cancel(NqMID* action, int32_t) {
    gCancelled.push_back(action);
}
void d_group_release(uint8_t group) {
    RequestGroupRelease(group); // the manager's own bookkeeping of groups
}
const TVNetRequestCalls kDouble = {d_start, d_requeue, d_cancel, d_group_release};

constexpr const char kPage[] = "http://h.example/d/deck.wml";

std::string deck_text(const char* card, const char* text) {
    return std::string("<?xml version=\"1.0\"?>\n<wml><card id=\"") + card + "\"><p>" + text +
           "</p></card></wml>";
}

class NavRoad : public RunningEngine {
  protected:
    void SetUp() override {
        RunningEngine::SetUp();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        tv_net_set_request_calls(&kDouble);
        gSent.clear();
        gCancelled.clear();
        show(deck_text("c", "first"), kPage);
    }
    void TearDown() override {
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        tv_net_set_request_calls(nullptr);
        for (const Sent& s : gSent)
            RequestRelease(s.action); // the double's own reference
        NavRetryClear();
        RunningEngine::TearDown();
    }
    // A compiled deck shown as page, without the network.
    void show(const std::string& wml, const char* page) {
        NqMID* source = NqMidNew(int32_t(wml.size()));
        memcpy(NqMidGetPtr(source), wml.data(), wml.size());
        ASSERT_EQ(CompileMarkup(0, source), 0);
        NavShowDeck(current(), source, page, "");
        drain();
        clear_log();
    }
    int loop() {
        int n = 0;
        while (NqEvent_DispatchOne())
            n++;
        drain();
        return n;
    }
    // The network layer's reply to action: a body of content type number type.
    void reply(NqMID* action, int32_t status, int32_t type, const std::string& body,
               const char* url) {
        {
            ActionLock a(action);
            if (!body.empty()) {
                NqMID* entity = NqMidNew(int32_t(body.size()));
                memcpy(NqMidGetPtr(entity), body.data(), body.size());
                a->document.entityMID = ptr_word(entity);
            }
            a->document.type = uint8_t(type);
            a->document.responseUriMID = ptr_word(text_mid(url));
        }
        const auto* block = word_ptr<const RequestBlockTable>(
            static_cast<RequestAction*>(NqMidGetPtr(action))->block);
        NqMID* headers = MimeHeaderNew();
        if (status >= 200 && status <= 300)
            block->success(action, status, headers);
        else
            block->failure(action, status, headers);
        MimeHeaderFree(headers);
    }
    std::string page() { return mid_text(NavContextGetUrl(current())); }
    bool pending() { return NavGoPending(current()) != nullptr; }
    std::string var(const char* name) {
        NavContext* c = NavContextLock(current());
        NqMID* vars = word_ptr<NqMID>(c->slave.currentVarsMID);
        NavContextUnlock(current());
        for (const char* v = VarsFirst(vars); v; v = VarsNext(vars, v))
            if (!strcmp(v, name)) return VarsValueOf(v);
        return "";
    }
    void go(const char* url, int32_t task = 6) {
        NqMID* u = url ? text_mid(url) : nullptr;
        if (task == kDoSpawn)
            BrowserDoAction(current(), task, u, nullptr, 0);
        else
            NavTaskStart(current(), task, u, nullptr);
        if (u) GlueMemRelease(u);
    }
    void go_in(NqMID* ctx, const char* url) {
        NqMID* u = text_mid(url);
        NavTaskStart(ctx, 6, u, nullptr);
        GlueMemRelease(u);
    }
};

// The go's request reaches the manager with the Referer of the page it leaves; nothing of the
// reply runs inside the network layer's call; from the loop the deck becomes the page, its
// fragment's card shown, and the go is over.
TEST_F(NavRoad, AGoFetchesThroughTheGlueAndItsDeckBecomesThePage) {
    go("next.wml#two");
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].line,
              "GET http://h.example/d/next.wml referer=http://h.example/d/deck.wml type=- body=-");
    EXPECT_TRUE(pending());
    EXPECT_NE(gSent[0].group, 0) << "the go is not in the page load's group";
    EXPECT_EQ(gSent[0].group, BrowserGetLoadGroup());
    std::string wml = "<?xml version=\"1.0\"?>\n<wml><card id=\"one\"><p>1</p></card>"
                      "<card id=\"two\"><p>2</p></card></wml>";
    reply(gSent[0].action, 200, 29, wml, "http://h.example/d/next.wml"); // text markup, compiled
    EXPECT_EQ(page(), kPage) << "the reply ran inside the network layer's call";
    loop();
    EXPECT_EQ(page(), "http://h.example/d/next.wml");
    EXPECT_FALSE(pending());
    EXPECT_EQ(BrowserGetLoadGroup(), 0) << "the page load's group was not released";
    NavContext* c = NavContextLock(current());
    bool shown = c->slave.contentBits & kContentHasDocument;
    NavContextUnlock(current());
    EXPECT_TRUE(shown);
}

// A go while another is pending cancels the older one in the manager; the older reply, should
// the network layer still give it, is dropped; the newer reply is the page. Every reference of
// the cancelled action and the context comes back.
TEST_F(NavRoad, ANewGoCancelsThePendingOneAndALateReplyIsDropped) {
    int32_t ctxRefs = NqMidGetRefs(current());
    go("http://h.example/a.wml");
    ASSERT_EQ(gSent.size(), 1u);
    NqMID* first = gSent[0].action;
    int32_t firstRefs = 1; // the double's
    go("http://h.example/b.wml");
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gCancelled, std::vector<NqMID*>{first});
    EXPECT_EQ(NqMidGetRefs(first), firstRefs);
    EXPECT_EQ(TVNetInterceptorOf(first), nullptr);
    // The late reply through the engine's own table (the glue gave it back): dropped.
    RequestRetain(first);
    reply(first, 200, 10, "", "http://h.example/a.wml");
    loop();
    EXPECT_EQ(page(), kPage);
    EXPECT_TRUE(pending());
    std::string wml = deck_text("b", "bee");
    NqMID* compiled = NqMidNew(int32_t(wml.size()));
    memcpy(NqMidGetPtr(compiled), wml.data(), wml.size());
    ASSERT_EQ(CompileMarkup(0, compiled), 0);
    std::string bytes(static_cast<const char*>(NqMidGetPtr(compiled)),
                      size_t(NqMidGetSize(compiled)));
    NqMidUnref(compiled);
    reply(gSent[1].action, 200, 10, bytes, "http://h.example/b.wml");
    loop();
    EXPECT_EQ(page(), "http://h.example/b.wml");
    EXPECT_EQ(NqMidGetRefs(current()), ctxRefs);
}

// An abort (and the context's cancel) ends the go: the manager cancels it, no reply is
// delivered, the context and the action get their references back and the go is not pending.
TEST_F(NavRoad, AbortGivesBackEveryReference) {
    int32_t ctxRefs = NqMidGetRefs(current());
    for (int32_t how = 0; how < 2; how++) {
        gCancelled.clear();
        go("http://h.example/slow.wml");
        NqMID* action = gSent.back().action;
        EXPECT_TRUE(NavContextIsLoading(current()));
        if (how)
            NavCancelNavigation(current());
        else
            NavGoAbort(current());
        EXPECT_EQ(gCancelled, std::vector<NqMID*>{action});
        EXPECT_FALSE(pending());
        EXPECT_FALSE(NavContextIsLoading(current()));
        EXPECT_EQ(BrowserGetLoadGroup(), 0);
        EXPECT_EQ(NqMidGetRefs(action), 1); // the double's only
        EXPECT_EQ(NqMidGetRefs(current()), ctxRefs);
        EXPECT_EQ(loop(), 0);
        EXPECT_EQ(page(), kPage);
    }
}

// A page fetch shows the interface manager's wait while it runs: sending when the manager
// starts it, receiving when data arrives, ended (soft keys given again) when the request ends
// after its reply was handled; a fetch cancelled by a newer go or an abort ends its wait too,
// though its feedback never reports the end.
std::string gWaits;
void wait_shown(int32_t reason) {
    gWaits += "wait " + std::to_string(reason) + ";";
}
void wait_stopped() {
    gWaits += "stop;";
}
const UIWaitListener kWaitListener = {wait_shown, wait_stopped};

TEST_F(NavRoad, AFetchShowsItsProgressUntilItEndsOrIsAborted) {
    UISetWaitListener(&kWaitListener);
    auto feedback = [](NqMID* action) {
        return word_ptr<const RequestFeedbackTable>(
            static_cast<RequestAction*>(NqMidGetPtr(action))->feedback);
    };
    auto waiting = [] { return UIGetContext()->waiting != 0; };
    gWaits.clear();
    go("http://h.example/a.wml");
    ASSERT_EQ(gSent.size(), 1u);
    NqMID* action = gSent[0].action;
    EXPECT_EQ(gWaits, "") << "the wait began before the manager started the request";
    feedback(action)->starting(action);
    loop();
    EXPECT_EQ(gWaits, "wait 0;");
    EXPECT_TRUE(waiting());
    EXPECT_EQ(feedback(action)->progress(action, 10, 100, nullptr), 1);
    loop();
    EXPECT_EQ(gWaits, "wait 0;wait 1;");
    EXPECT_EQ(UIGetContext()->waitReason, 0) << "the wait keeps the reason it began with";
    reply(action, 200, 29, deck_text("a", "aye"), "http://h.example/a.wml");
    feedback(action)->finished(action, 1, 200); // the manager's end, after the reply
    loop();
    EXPECT_EQ(page(), "http://h.example/a.wml");
    EXPECT_EQ(gWaits, "wait 0;wait 1;stop;");
    EXPECT_FALSE(waiting());

    // Cancelled by a newer go, then aborted: each ends the wait its fetch began.
    for (int32_t how = 0; how < 2; how++) {
        gWaits.clear();
        go("http://h.example/slow.wml");
        NqMID* slow = gSent.back().action;
        feedback(slow)->starting(slow);
        loop();
        ASSERT_TRUE(waiting()) << how;
        if (how)
            NavGoAbort(current());
        else
            go("http://h.example/b.wml");
        EXPECT_FALSE(waiting()) << how;
        EXPECT_EQ(gWaits, "wait 0;stop;") << how;
        EXPECT_EQ(loop(), 0) << how;
        if (!how) NavGoAbort(current());
    }
    UISetWaitListener(nullptr);
}

// A post's body and its type reach the action record; a go without a body is a GET.
TEST_F(NavRoad, APostBodyAndItsTypeReachTheRequest) {
    const struct {
        const char* type;
        const char* want;
    } rows[] = {
        {"application/x-www-form-urlencoded",
         "POST http://h.example/d/form referer=http://h.example/d/deck.wml "
         "type=application/x-www-form-urlencoded body=a=1&b=%20"},
        {"", "POST http://h.example/d/form referer=http://h.example/d/deck.wml "
             "type=application/x-www-form-urlencoded body=a=1&b=%20"},
        {"multipart/form-data; boundary=--VU.Vovazav.Boundary",
         "POST http://h.example/d/form referer=http://h.example/d/deck.wml "
         "type=multipart/form-data; boundary=--VU.Vovazav.Boundary body=a=1&b=%20"},
    };
    for (const auto& r : rows) {
        gSent.clear();
        NqMID* url = text_mid("form");
        NqMID* body = GlueMemNewFromBytes("a=1&b=%20", 9);
        NavTaskStartPost(current(), 6, url, body, r.type);
        GlueMemRelease(body);
        GlueMemRelease(url);
        ASSERT_EQ(gSent.size(), 1u) << r.type;
        EXPECT_EQ(gSent[0].line, r.want);
        NavGoAbort(current());
        RequestRelease(gSent[0].action);
        gSent.clear();
    }
}

// Home: the page stored under "browser:homepage" is fetched for the home task and for a go to
// "device:home"; without it the phone's default ("phone:homepage"); without either the engine
// keeps "device:home" itself and nothing goes out. prev steps back to the page before.
TEST_F(NavRoad, HomeFromTheStoreAndItsFallBack) {
    NqConfigAdminStart();
    static const struct {
        const char* stored;
        const char* phone;
        const char* want; // the request line's start, "" for none
    } rows[] = {
        {"http://home.example/start.wml", "http://phone.example/p.wml",
         "GET http://home.example/start.wml r"},
        {nullptr, "http://phone.example/p.wml", "GET http://phone.example/p.wml r"},
        {nullptr, nullptr, ""},
    };
    for (const auto& r : rows) {
        NqConfigDelete("browser:homepage");
        NqConfigDelete("phone:homepage");
        if (r.stored) {
            ASSERT_TRUE(NqConfigSetString("browser:homepage", r.stored));
        }
        if (r.phone) {
            ASSERT_TRUE(NqConfigSetString("phone:homepage", r.phone));
        }
        gSent.clear();
        gCancelled.clear();
        go(nullptr, kDoHome);
        go("device:home");
        if (!r.want[0]) {
            EXPECT_TRUE(gSent.empty()) << gSent[0].line;
            char home[64];
            int32_t length = int32_t(sizeof home);
            TVPhoneGetHomeUrl(home, &length);
            EXPECT_STREQ(home, "device:home");
            continue;
        }
        ASSERT_EQ(gSent.size(), 2u) << r.want;
        EXPECT_EQ(gSent[0].line.substr(0, std::string(r.want).size()), r.want);
        EXPECT_EQ(gSent[1].line.substr(0, std::string(r.want).size()), r.want);
        EXPECT_EQ(gCancelled.size(), 1u); // the second go cancelled the first
        NavGoAbort(current());
        for (const Sent& x : gSent)
            RequestRelease(x.action);
    }
    gSent.clear();
    NqConfigDelete("browser:homepage");
    NqConfigDelete("phone:homepage");
    NqConfigAdminStop();
    show(deck_text("s", "second"), "http://h.example/d/second.wml");
    EXPECT_EQ(page(), "http://h.example/d/second.wml");
    go(nullptr, kDoPrev);
    EXPECT_EQ(page(), kPage);
}

// An error reply shows the error page with its code, and "device:retry" (any target with that
// prefix) fetches the failed URL again past the cache; 204 and 205 keep the page.
TEST_F(NavRoad, ErrorsRetryAndEmptyReplies) {
    go("http://h.example/missing.wml");
    reply(gSent[0].action, 404, 26, "<html/>", "http://h.example/missing.wml");
    loop();
    EXPECT_EQ(var("e"), "Error 404");
    EXPECT_EQ(page().substr(0, 9), "internal:") << page();
    EXPECT_STREQ(NavRetryUrl(), "http://h.example/missing.wml");
    go("device:retry?x");
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[1].line, "GET http://h.example/missing.wml referer=- type=- body=- fresh");
    NavGoAbort(current());
    for (int32_t status : {204, 205}) {
        show(deck_text("c", "kept"), kPage);
        go("http://h.example/empty");
        reply(gSent.back().action, status, 0, "", "http://h.example/empty");
        loop();
        EXPECT_EQ(page(), kPage) << status;
        EXPECT_FALSE(pending());
    }
    // A target longer than 1024 characters is refused with 7715, never cut and fetched.
    show(deck_text("c", "kept"), kPage);
    size_t sent = gSent.size();
    std::string longer = "http://h.example/" + std::string(1100, 'a');
    go(longer.c_str());
    EXPECT_EQ(gSent.size(), sent);
    EXPECT_EQ(var("e"), "Error 7715");
}

std::vector<std::string> gDialogs;
void record_dialog(uint32_t kind, const char*) {
    if (kind) gDialogs.push_back(std::to_string(kind));
}

// An unsupported type keeps nothing of the reply: the page stays and the engine's error dialog
// (0x10050) tells the user; a context with a finished callback of its own hears the code
// instead.
TEST_F(NavRoad, AnUnsupportedTypeKeepsThePageAndOpensTheErrorDialog) {
    gDialogs.clear();
    glue_standin_set_dialog_hook(record_dialog);
    go("http://h.example/pic.bin");
    reply(gSent.back().action, 200, 1, "xx", "http://h.example/pic.bin");
    loop();
    EXPECT_EQ(page(), kPage);
    EXPECT_FALSE(pending());
    EXPECT_EQ(var("e"), "") << "the error page was shown";
    EXPECT_EQ(gDialogs, std::vector<std::string>{std::to_string(0x10050)});
    glue_standin_set_dialog_hook(nullptr);
}

// The settings a management document writes, kept here.
std::string gManaged;
int32_t managed_read(const char*, char*, int32_t) {
    return kMmcKnownEmpty;
}
int32_t managed_write(const char* key, const char* value) {
    gManaged += std::string(key) + "=" + (value ? value : "-") + ";";
    return kMmcOk;
}
int32_t managed_commit() {
    return kMmcOk;
}

// The documents that are no page (a management document 3, a cache operation 5, a connectivity
// document 6) are taken and the page stays: no error dialog, no error page; the management
// document is run by remote management (its write reaches the settings).
TEST_F(NavRoad, DocumentsThatAreNoPageKeepThePage) {
    gDialogs.clear();
    glue_standin_set_dialog_hook(record_dialog);
    static const MmcStore kManaged = {managed_read, managed_write, managed_commit};
    MmcSetStore(&kManaged);
    MmcReset();
    gManaged.clear();
    // An empty cache operation: the root alone (libwbxml's tokens of the CO 1.0 type).
    const std::string co("\x03\x07\x6a\x00\x05", 5);
    const std::string mmcXml =
        "<mmc><method name=\"write\" id=\"1\" object=\"browser:client.id\" value=\"nav-3\"/></mmc>";
    NqMID* compiled = NqMidFromBytes(mmcXml.data(), int32_t(mmcXml.size()), 0);
    ASSERT_EQ(CompileMarkup(0, compiled), 0);
    const std::string mmc(static_cast<const char*>(NqMidGetPtr(compiled)),
                          size_t(NqMidGetSize(compiled)));
    NqMidUnref(compiled);
    for (int32_t type : {3, 5, 6}) {
        SCOPED_TRACE(type);
        go("http://h.example/doc");
        reply(gSent.back().action, 200, type,
              type == 5 ? co : type == 3 ? mmc : std::string("\x03\x01\x6a\x00", 4),
              "http://h.example/doc");
        loop();
        EXPECT_EQ(page(), kPage);
        EXPECT_FALSE(pending());
        EXPECT_EQ(var("e"), "") << "the error page was shown";
        EXPECT_EQ(gManaged, type == 3 ? "browser:client.id=nav-3;" : "");
        gManaged.clear();
    }
    EXPECT_TRUE(gDialogs.empty()) << "a document was refused as unsupported";
    EXPECT_FALSE(MmcSessionOpen());
    MmcReset();
    MmcSetStore(nullptr);
    glue_standin_set_dialog_hook(nullptr);
}

// A picture the go brought is shown on the engine's image page under the picture's URL, with
// the URL in "x" and its name (the last path segment without the query) in "y". No error
// dialog opens.
TEST_F(NavRoad, APictureIsShownOnTheEnginesImagePage) {
    gDialogs.clear();
    glue_standin_set_dialog_hook(record_dialog);
    struct {
        const char* type;
        const char* url;
        const char* name;
        const char* card;
    } rows[] = {
        {"image/gif", "http://h.example/pics/cat.gif?size=2", "cat.gif", "image"},
        {"image/vnd.wap.wbmp", "http://h.example/logo", "logo", "image"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        int32_t type = ContentTypeFromString(row.type);
        ASSERT_NE(type, 0);
        go(row.url);
        reply(gSent.back().action, 200, type, "GIF89a", row.url);
        loop();
        EXPECT_EQ(page(), row.url);
        EXPECT_FALSE(pending());
        EXPECT_EQ(var("x"), row.url);
        EXPECT_EQ(var("y"), row.name);
        NavContext* c = NavContextLock(current());
        WBXMLDoc doc = c->slave.reader;
        WBXMLDesc card = c->slave.currentCard;
        bool open = c->slave.contentBits & kContentReaderOpen;
        NavContextUnlock(current());
        ASSERT_TRUE(open);
        NqMID* id = WBXMLGetAttributeValueMID(&doc, card, "id");
        EXPECT_EQ(mid_text(id), row.card);
        if (id) NqMidUnref(id);
    }
    EXPECT_TRUE(gDialogs.empty()) << "a picture was refused as unsupported";
    glue_standin_set_dialog_hook(nullptr);
}

// A plug-in service that takes every request.
NqEventSink* gService = nullptr;
uint32_t service_sink(int32_t, const char*, void*, NqEvent*) {
    return gService ? gService->getSinkID() : 0;
}

// A reply of a streamed type with a service registered for it plays in a plug-in instance: the
// page stays, no error dialog opens; the next such reply closes the one before (one plug-in
// document per context), and closing the context's document ends its instance.
TEST_F(NavRoad, AStreamedTypeGoesToThePlugInHost) {
    const char* kType = "application/x-nav-stream";
    gService = new NqEventSink();
    ASSERT_TRUE(NqService::RegisterFactoryForType(kType, service_sink, false, 0x800));
    int32_t type = ContentTypeFromString(kType);
    ASSERT_GE(type, kFirstRegisteredType);
    gDialogs.clear();
    glue_standin_set_dialog_hook(record_dialog);
    int32_t before = tv_plugin_instances_alive();
    for (const char* url : {"http://h.example/a.stream", "http://h.example/b.stream"}) {
        SCOPED_TRACE(url);
        go(url);
        reply(gSent.back().action, 200, type, "stream bytes", url);
        loop();
        EXPECT_EQ(page(), kPage);
        EXPECT_FALSE(pending());
        EXPECT_EQ(tv_plugin_instances_alive(), before + 1);
        PluginInfo* p = PluginInfoGet(NavPluginCurrent(current()));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->state, kPluginRunning);
        EXPECT_EQ(p->length, 12);
        EXPECT_EQ(mid_text(word_ptr<NqMID>(p->srcMID)), url);
    }
    NavPluginClose(current());
    EXPECT_EQ(NavPluginCurrent(current()), 0u);
    EXPECT_EQ(tv_plugin_instances_alive(), before);
    EXPECT_TRUE(gDialogs.empty()) << "the stream was refused as unsupported";
    glue_standin_set_dialog_hook(nullptr);
    NqService::UnregisterContentHandler(kType);
    gService->Release();
    gService = nullptr;
}

// A compiled script (content type 11) runs the call its URL's fragment names, on the page that
// asked for it: the page stays, no error dialog opens, and what the script sets is there.
TEST_F(NavRoad, AScriptReplyRunsTheCallItsFragmentNames) {
    gDialogs.clear();
    glue_standin_set_dialog_hook(record_dialog);
    TestUnit u;
    int32_t r = u.add("r");
    u.functions.push_back({"f",
                           1,
                           0,
                           {op::kLoadConst, uint8_t(r), op::kLoadVar, 0, uint8_t(op::kCallLibS | 1),
                            4, op::kPop, op::kReturnEs}});
    std::vector<uint8_t> unit = u.bytes();
    go("http://h.example/d/s.wmlsc#f('yes')");
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].line.substr(0, 33), "GET http://h.example/d/s.wmlsc re");
    reply(gSent[0].action, 200, 11, std::string(unit.begin(), unit.end()),
          "http://h.example/d/s.wmlsc");
    loop();
    for (int32_t i = 0; i < 1000 && NavScriptRunning(); i++)
        NavScriptStep();
    drain();
    EXPECT_EQ(var("r"), "yes") << "the script did not run its call";
    EXPECT_EQ(page(), kPage);
    EXPECT_TRUE(gDialogs.empty()) << "the reply was refused as unsupported";
    glue_standin_set_dialog_hook(nullptr);
}

// The retry slot keeps the failed request whole: a POST that failed is sent again by
// "device:retry" with its body and type, past the cache, and with the card its URL named; a
// resend that fails again keeps the slot for the next retry; a reply that becomes the page
// empties it, after which "device:retry" steps back instead of fetching.
TEST_F(NavRoad, RetryResendsTheSavedRequestWithItsBody) {
    NqMID* url = text_mid("form#done");
    NqMID* body = GlueMemNewFromBytes("a=1&b=2", 7);
    NavTaskStartPost(current(), 6, url, body, "application/x-www-form-urlencoded");
    GlueMemRelease(body);
    GlueMemRelease(url);
    ASSERT_EQ(gSent.size(), 1u);
    reply(gSent[0].action, 503, 0, "", "http://h.example/d/form");
    loop();
    EXPECT_EQ(var("e"), "Error 503");
    EXPECT_STREQ(NavRetryUrl(), "http://h.example/d/form#done");
    const std::string resend = "POST http://h.example/d/form referer=- "
                               "type=application/x-www-form-urlencoded body=a=1&b=2 fresh";
    go("device:retry");
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[1].line, resend);
    EXPECT_TRUE(NavRetryRunning());
    reply(gSent[1].action, 500, 0, "", "http://h.example/d/form");
    loop();
    EXPECT_EQ(var("e"), "Error 500");
    go("device:retry");
    ASSERT_EQ(gSent.size(), 3u);
    EXPECT_EQ(gSent[2].line, resend) << "the failed resend lost the saved request";
    std::string wml = "<?xml version=\"1.0\"?>\n<wml><card id=\"start\"><p>s</p></card>"
                      "<card id=\"done\"><p>d</p></card></wml>";
    reply(gSent[2].action, 200, 29, wml, "http://h.example/d/form");
    loop();
    EXPECT_EQ(page(), "http://h.example/d/form");
    NavContext* c = NavContextLock(current());
    NqMID* card = WBXMLGetAttributeValueMID(&c->slave.reader, c->slave.currentCard, "id");
    NavContextUnlock(current());
    EXPECT_EQ(mid_text(card), "done");
    if (card) NqMidUnref(card);
    EXPECT_STREQ(NavRetryUrl(), "");
    go("device:retry");
    EXPECT_EQ(gSent.size(), 3u) << "an empty slot fetched something";
    EXPECT_NE(page(), "http://h.example/d/form") << "an empty slot's retry steps back";
}

// A spawn (code 8, or a spawn element of the page) opens its deck in a child context above the
// page; the child's exit brings the page back, and the values it sends reach the spawn
// element's receive list. A spawn of the page shown is a plain go.
TEST_F(NavRoad, ASpawnMakesAChildContextWhoseOutcomeReturns) {
    show("<?xml version=\"1.0\"?>\n<wml><card id=\"c\"><p><a><spawn href=\"child.wml\" "
         "receive=\"got\"/>child</a></p></card></wml>",
         kPage);
    ASSERT_EQ(NavContextCount(current()), 1);
    for (int32_t how = 0; how < 2; how++) {
        gSent.clear();
        if (how == 0) {
            go("child.wml", kDoSpawn);
        } else {
            NavContext* c = NavContextLock(current());
            WBXMLDoc doc = c->slave.reader;
            NavContextUnlock(current());
            WBXMLDesc spawn = 0;
            uint32_t last = 0;
            WBXMLDesc root = WBXMLGetRoot(&doc);
            for (WBXMLDesc d = root; WBXMLDescOffset(d) < doc.length; d = WBXMLNextNode(&doc, d)) {
                if (d != root && WBXMLDescOffset(d) <= last) break;
                last = WBXMLDescOffset(d);
                const char* t = WBXMLDescKind(d) == kWBXMLElement ? WBXMLTagName(&doc, d) : nullptr;
                if (t && (!strcmp(t, "spawn") || !strcmp(t, "p:spawn"))) {
                    spawn = d;
                    break;
                }
            }
            ASSERT_NE(spawn, 0);
            EXPECT_EQ(NavTaskRun(current(), &doc, spawn), 1);
        }
        ASSERT_EQ(gSent.size(), 1u) << how;
        EXPECT_EQ(gSent[0].line.substr(0, 31), "GET http://h.example/d/child.wm");
        reply(gSent[0].action, 200, 29, deck_text("k", "kid"), "http://h.example/d/child.wml");
        loop();
        EXPECT_EQ(page(), "http://h.example/d/child.wml") << how;
        EXPECT_EQ(NavContextCount(current()), 2) << "no child context was made";
        NqMID* values = how ? GlueMemNewFromBytes("yes", 4) : nullptr;
        EXPECT_EQ(NavExitChild(current(), values), 1);
        if (values) GlueMemRelease(values);
        drain();
        EXPECT_EQ(page(), kPage) << how;
        EXPECT_EQ(NavContextCount(current()), 1);
        if (how) {
            EXPECT_EQ(var("got"), "yes") << "the outcome did not reach the receive list";
        }
        for (const Sent& x : gSent)
            RequestRelease(x.action);
        gSent.clear();
    }
    EXPECT_EQ(BrowserDoAction(current(), kDoExit, nullptr, nullptr, 0), 0) << "no child to end";
    // A spawn of the page shown is a plain go: no child context.
    go(kPage, kDoSpawn);
    ASSERT_EQ(gSent.size(), 1u);
    reply(gSent[0].action, 200, 29, deck_text("c", "again"), kPage);
    loop();
    EXPECT_EQ(NavContextCount(current()), 1);
    RequestRelease(gSent[0].action);
    gSent.clear();
}

int32_t gStatusAnswer;
std::vector<std::string> gAsked;
int32_t status_of(uint32_t, NqMID* url) {
    gAsked.push_back(mid_text(url));
    return gStatusAnswer;
}

// A go of a sub-context: its owner's callback decides (0 stay, 1 drop, other: the main
// context takes it); without a callback a go to another page moves to the main context.
TEST_F(NavRoad, ASubContextsGoMovesToTheMainContext) {
    static const struct {
        bool callback;
        int32_t answer;
        const char* where; // "sub", "main" or "none"
    } rows[] = {{false, 0, "main"}, {true, 0, "sub"}, {true, 1, "none"}, {true, 2, "main"}};
    for (const auto& r : rows) {
        gSent.clear();
        gAsked.clear();
        gStatusAnswer = r.answer;
        NqMID* sub =
            NavContextCreate(1, 1, 0, nullptr, nullptr, r.callback ? status_of : nullptr, nullptr);
        ASSERT_NE(sub, nullptr);
        go_in(sub, "http://h.example/elsewhere.wml");
        std::string where = gSent.empty()                        ? "none"
                            : NavGoPending(current()) != nullptr ? "main"
                            : NavGoPending(sub) != nullptr       ? "sub"
                                                                 : "?";
        EXPECT_EQ(where, r.where) << r.callback << r.answer;
        if (r.callback) {
            EXPECT_EQ(gAsked, std::vector<std::string>{"http://h.example/elsewhere.wml"});
        }
        NavGoAbort(current());
        NavGoAbort(sub);
        NavContextRelease(sub);
        for (const Sent& x : gSent)
            RequestRelease(x.action);
        gSent.clear();
    }
}

// The request manager's cancel of the page load (a navigation action) abandons the pending go
// first: the failure it then delivers is dropped, the page stays and nothing is kept to retry.
TEST_F(NavRoad, TheManagersCancelAbandonsThePendingGo) {
    int32_t ctxRefs = NqMidGetRefs(current());
    go("http://h.example/a.wml");
    ASSERT_EQ(gSent.size(), 1u);
    NqMID* action = gSent[0].action;
    NavGoClearPendingFor(action);
    EXPECT_FALSE(pending());
    EXPECT_EQ(NqMidGetRefs(current()), ctxRefs);
    RequestRetain(action); // the delivery's own
    reply(action, 25, 0, "", "http://h.example/a.wml");
    loop();
    EXPECT_EQ(page(), kPage);
    EXPECT_EQ(var("e"), "");
    EXPECT_STREQ(NavRetryUrl(), "");
    EXPECT_EQ(NqMidGetRefs(action), 1); // the double's only
}

// Event 128 hands back an action whose reply came in an earlier step: it completes as the
// page; one that is no longer the pending go is dropped.
TEST_F(NavRoad, ContentHandedBackCompletesThePendingGo) {
    go("http://h.example/n.wml");
    ASSERT_EQ(gSent.size(), 1u);
    NqMID* action = gSent[0].action;
    std::string wml = deck_text("n", "next");
    {
        ActionLock a(action);
        NqMID* entity = NqMidNew(int32_t(wml.size()));
        memcpy(NqMidGetPtr(entity), wml.data(), wml.size());
        a->document.entityMID = ptr_word(entity);
        a->document.type = 29;
        a->document.responseUriMID = ptr_word(text_mid("http://h.example/n.wml"));
        a->status = 200;
    }
    TVNetCancel(action);   // the glue hands the reply on itself from here
    RequestRetain(action); // the event's reference
    BrowserPostEvent(kEvContentDone, ptr_word(action));
    drain();
    EXPECT_EQ(page(), "http://h.example/n.wml");
    EXPECT_FALSE(pending());
    RequestRetain(action);
    NavCompleteContent(action); // no longer pending: dropped
    EXPECT_EQ(page(), "http://h.example/n.wml");
}

// The same-page record is a referenced copy of the page's root document: setting one tells
// whether one was there; the navigation's cancel gives it back.
TEST_F(NavRoad, TheSamePageRecordHoldsItsOwnReferences) {
    NavContext* c = NavContextLock(current());
    NavRootDoc record = c->slave.currentRecord;
    NavContextUnlock(current());
    NqMID* entity = word_ptr<NqMID>(record.document.entityMID);
    ASSERT_NE(entity, nullptr);
    int32_t refs = NqMidGetRefs(entity);
    NavSetSameRecord(current(), nullptr); // whatever the show left
    EXPECT_EQ(NavSetSameRecord(current(), &record), 0);
    EXPECT_EQ(NqMidGetRefs(entity), refs + 1);
    EXPECT_EQ(NavSetSameRecord(current(), &record), 1);
    EXPECT_EQ(NqMidGetRefs(entity), refs + 1) << "the older copy's reference was not given back";
    NavRootDoc kept;
    ASSERT_TRUE(NavSameRecord(current(), &kept));
    EXPECT_EQ(kept.document.entityMID, record.document.entityMID);
    NavCancelNavigation(current());
    EXPECT_FALSE(NavSameRecord(current(), nullptr));
    EXPECT_EQ(NqMidGetRefs(entity), refs);
}

// A go from a secure page to a plain one waits for the security prompt: nothing is sent until
// the answer goes on with it (NavGoContinue), which then sends the held go, body and type as
// they were, without asking again.
TEST_F(NavRoad, LeavingASecurePageWaitsForThePrompt) {
    show(deck_text("s", "secure"), "https://s.example/a.wml");
    go("http://p.example/b.wml");
    EXPECT_TRUE(gSent.empty());
    EXPECT_FALSE(pending());
    NqMID* action = RequestActionNew();
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderContentType, "text/plain");
    {
        ActionLock a(action);
        a->request.urlMID = ptr_word(text_mid("http://p.example/b.wml#c2"));
        a->request.bodyMID = ptr_word(GlueMemNewFromBytes("x=1", 3));
        a->request.requestType = kRequestPost;
        a->request.headerMID = ptr_word(headers);
    }
    NavGoContinue(current(), nullptr, action); // takes the action's reference
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].line, "POST http://p.example/b.wml referer=- type=text/plain body=x=1");
    EXPECT_TRUE(pending());
}

} // namespace
