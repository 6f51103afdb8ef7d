// The shown card's event actions over decks of the engine's markup compiler: the binding of an
// event type runs its task or goes to its URL, an event without a binding falls back (help, prev,
// next), onthrow is caught by the nearest catch of the thrown name (else the unnamed one),
// onexit runs its task, and the names that receive a child's values.
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/browser/events/page_record.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/glue/tv_glue.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

std::vector<std::string> gGoes; // "TASK URL" of each go started

void record_go(NqMID*, int32_t task, NqMID* url) {
    gGoes.push_back(std::to_string(task) + " " + (url ? mid_text(url) : std::string("-")));
}

void record_post(NqMID*, int32_t task, NqMID* url, NqMID* body, const char* type) {
    gGoes.push_back(std::to_string(task) + " " + mid_text(url) + " POST " + type + " " +
                    (body ? mid_text(body) : std::string("-")));
}

constexpr const char kPage[] = "http://h.example/d/deck.wml";

class NavEvents : public RunningEngine {
  protected:
    void SetUp() override {
        RunningEngine::SetUp();
        gGoes.clear();
        engine_core_standin_set_task_runner(record_go);
        engine_core_standin_set_post_runner(record_post);
    }
    void TearDown() override {
        engine_core_standin_set_task_runner(nullptr);
        engine_core_standin_set_post_runner(nullptr);
        if (compiled_) NqMidUnref(compiled_);
        RunningEngine::TearDown();
    }
    // The deck compiled and shown on the current context as the page kPage.
    void show(const std::string& wml, const char* page = kPage) {
        std::string text = "<?xml version=\"1.0\"?>\n<wml>" + wml + "</wml>";
        NqMID* source = NqMidNew(int32_t(text.size()));
        memcpy(NqMidGetPtr(source), text.data(), text.size());
        ASSERT_EQ(CompileMarkup(0, source), 0) << wml;
        NavTaskRecord r;
        std::memset(&r, 0, sizeof r);
        r.document.document.entityMID = ptr_word(source);
        r.document.document.responseUriMID = ptr_word(text_mid(page));
        r.document.document.type = 10;
        r.request[0] = ptr_word(text_mid(page));
        r.historyDelta = 1;
        r.resultFlags = kResultNoEnter;
        NavApplyResult(current(), &r);
        NavTaskRecordRelease(&r);
        drain();
        gGoes.clear();
        clear_log();
    }
    // The text of the current card's paragraphs, its variables expanded.
    std::string card_text() {
        NavContext* c = NavContextLock(current());
        WBXMLDoc doc = c->slave.reader;
        WBXMLDesc card = c->slave.currentCard;
        bool open =
            (c->slave.contentBits & kContentReaderOpen) && !(c->slave.contentBits & kContentNoCard);
        NavContextUnlock(current());
        std::string text;
        if (open) collect_text(&doc, card, &text);
        return text;
    }
    static void collect_text(WBXMLDoc* doc, WBXMLDesc element, std::string* out) {
        for (WBXMLDesc d = WBXMLFirstChild(doc, element); WBXMLDescIsNode(d);
             d = WBXMLNextSibling(doc, d)) {
            if (WBXMLDescKind(d) == kWBXMLElement) {
                const char* t = WBXMLTagName(doc, d);
                if (t && !strcmp(t, "do")) continue; // soft keys are no text of the card
                collect_text(doc, d, out);
                continue;
            }
            char value[256];
            if (WBXMLIsExtensionToken(WBXMLDescToken(d))) {
                if (WBXMLExpandVariable(doc, d, value, sizeof value) > 0) *out += value;
                continue;
            }
            uint16_t n = 0;
            const char* s = WBXMLGetString(doc, d, &n);
            if (s) out->append(s, n);
        }
    }
    // The compiled deck opened for the element readers.
    void open(const std::string& wml) {
        std::string text = "<?xml version=\"1.0\"?>\n<wml>" + wml + "</wml>";
        compiled_ = NqMidNew(int32_t(text.size()));
        memcpy(NqMidGetPtr(compiled_), text.data(), text.size());
        ASSERT_EQ(CompileMarkup(0, compiled_), 0) << wml;
        ASSERT_TRUE(WmlDocOpen(&doc_, static_cast<const uint8_t*>(NqMidGetPtr(compiled_)),
                               NqMidGetSize(compiled_)));
    }
    // The n-th element of that name in document order (tags without their "p:").
    WBXMLDesc find(const char* name, int n = 0) {
        WBXMLDesc root = WBXMLGetRoot(&doc_);
        uint32_t last = 0;
        for (WBXMLDesc d = root; d && WBXMLDescOffset(d) < doc_.length;
             d = WBXMLNextNode(&doc_, d)) {
            if (d != root && WBXMLDescOffset(d) <= last) break;
            last = WBXMLDescOffset(d);
            if (WBXMLDescKind(d) != kWBXMLElement || !WBXMLDescIsNode(d)) continue;
            const char* t = WBXMLTagName(&doc_, d);
            if (t && !strncmp(t, "p:", 2)) t += 2;
            if (t && !strcmp(t, name) && n-- == 0) return d;
        }
        return 0;
    }
    NqMID* compiled_ = nullptr;
    WBXMLDoc doc_{};
};

TEST_F(NavEvents, AnEventRunsItsBindingOrFallsBack) {
    show(R"(<card id="a"><p>a</p></card>)", "http://h.example/d/first.wml");
    show("<card id=\"c\" onenterbackward=\"#b\">"
         "<onevent type=\"onenterforward\"><go href=\"f.wml\"><setvar name=\"v\" value=\"1\"/>"
         "</go></onevent>"
         "<onevent type=\"ontimer\"><go href=\"t.wml\" method=\"post\">"
         "<postfield name=\"a\" value=\"x y\"/></go></onevent>"
         "<do type=\"prev\"><noop/></do><p>c</p></card>");
    static const struct {
        int32_t type;
        int32_t ran;
        const char* go;  // the go started, "" for none
        const char* log; // a part of the engine's log, "" for none
    } kRows[] = {
        {kNavEvEnterBackward, 1, "6 http://h.example/d/deck.wml#b", "NavRunBinding 28;"},
        {kNavEvEnterForward, 1, "6 http://h.example/d/f.wml", "NavRunBinding 29;"},
        {kNavEvTimer, 1, "6 http://h.example/d/t.wml POST application/x-www-form-urlencoded a=x+y",
         "NavRunBinding 30;"},
        {kNavEvNext, 1, "3 -", ""},
        {kNavEvExit, 0, "", ""},
        {kNavEvPrev, 1, "", ""}, // its binding is a noop: the prev code steps back (below)
    };
    for (const auto& r : kRows) {
        gGoes.clear();
        clear_log();
        EXPECT_EQ(NavDoEventAction(current(), r.type), r.ran) << NavEventTypeName(r.type);
        EXPECT_EQ(gGoes, r.go[0] ? std::vector<std::string>{r.go} : std::vector<std::string>{})
            << NavEventTypeName(r.type);
        EXPECT_NE(log().find(r.log), std::string::npos)
            << NavEventTypeName(r.type) << ": " << log();
    }
    EXPECT_EQ(mid_text(NavContextGetUrl(current())), "http://h.example/d/first.wml")
        << "prev went back to the page before";
    // Help that the card does not bind: the engine's text page for it.
    gGoes.clear();
    EXPECT_EQ(NavDoEventAction(current(), kNavEvHelp), 1);
    EXPECT_TRUE(gGoes.empty()) << "the text page is the engine's own, no task";
    EXPECT_EQ(mid_text(NavContextGetUrl(current())), "internal:error-text");
    EXPECT_EQ(card_text(), "No help available");
}

TEST_F(NavEvents, NothingRunsWithoutAShownDeck) {
    EXPECT_EQ(NavDoEventAction(current(), kNavEvEnterForward), 0);
    EXPECT_EQ(NavDoEventAction(current(), kNavEvPrev), 0);
    EXPECT_EQ(NavRunBinding(current(), kBindingEnterForward), 0);
    EXPECT_TRUE(gGoes.empty());
}

TEST_F(NavEvents, OnthrowIsCaughtByTheNearestCatchAndOnexitRunsItsTask) {
    open("<card id=\"c\"><p><a><spawn href=\"child.wml\" receive=\"a;b  c\">"
         "<catch name=\"x\" onthrow=\"x.wml\"><reset/></catch>"
         "<catch><onevent type=\"onthrow\"><go href=\"any.wml\"/></onevent></catch>"
         "<onevent type=\"onexit\"><go href=\"done.wml\"/></onevent>"
         "</spawn>child</a></p></card>");
    WBXMLDesc spawn = find("spawn");
    ASSERT_NE(spawn, 0u);
    WBXMLDesc named = find("catch", 0), unnamed = find("catch", 1);
    ASSERT_NE(named, 0u);
    ASSERT_NE(unnamed, 0u);
    EXPECT_EQ(NavFindCatch(&doc_, spawn, "x"), named);
    EXPECT_EQ(NavFindCatch(&doc_, spawn, "other"), unnamed) << "the unnamed catch takes the rest";
    EXPECT_EQ(NavHasResetChild(&doc_, named), 1);
    EXPECT_EQ(NavHasResetChild(&doc_, unnamed), 0);
    static const struct {
        uint32_t action;
        WBXMLDesc element;
        const char* go;
    } kRows[] = {{kActionOnThrow, named, "6 x.wml"},
                 {kActionOnThrow, unnamed, "6 any.wml"},
                 {kActionExit, spawn, "6 done.wml"}};
    for (const auto& r : kRows) {
        gGoes.clear();
        EXPECT_EQ(NavRunTaskEvent(current(), r.action, &doc_, r.element), 1) << r.go;
        EXPECT_EQ(gGoes, std::vector<std::string>{r.go});
    }
    gGoes.clear();
    EXPECT_EQ(NavRunTaskEvent(current(), kActionExit, &doc_, named), 0) << "no onexit there";
    EXPECT_TRUE(gGoes.empty());
    NqMID* names = NavReceiveNames(&doc_, spawn, 0);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(mid_text(names), std::string("a\0b\0c", 5)) << "NUL-separated";
    NqMidUnref(names);
}

// A record's fragment (its data A) that an outcome gives the current activation, staying on
// the page or stepping back, is the activation's with a reference of its own: releasing the
// record leaves it to the activation (the record's was once given up twice, and the handle's
// slot, reused for a context stack, was freed under it).
TEST_F(NavEvents, AnAppliedFragmentKeepsAReferenceOfItsOwn) {
    const std::string wml = R"(<card id="a"><p>a</p></card><card id="b"><p>b</p></card>)";
    show(wml, "http://h.example/d/first.wml");
    show(wml);
    for (int8_t delta : {0, -1}) {
        NqMID* fragment = text_mid(delta ? "a" : "b");
        GlueMemRetain(fragment); // the test's own
        NavTaskRecord r;
        std::memset(&r, 0, sizeof r);
        r.dataA = ptr_word(fragment);
        r.historyDelta = delta;
        r.resultFlags = kResultNoEnter;
        NavApplyResult(current(), &r);
        NavTaskRecordRelease(&r);
        drain();
        // Every holder has a reference of its own: the current activation of the working and
        // of the committed history, the content slave, the test.
        NavActivation a;
        int32_t holders = 1;
        if (NavCurrentActivation(current(), &a) && a.dataA == ptr_word(fragment)) holders++;
        if (NavCurrentStableActivation(current(), &a) && a.dataA == ptr_word(fragment)) holders++;
        NavContext* c = NavContextLock(current());
        if (c->slave.fragment == ptr_word(fragment)) holders++;
        NavContextUnlock(current());
        EXPECT_GE(holders, 2) << "the fragment did not reach the activation, delta " << int(delta);
        EXPECT_EQ(NqMidGetRefs(fragment), holders) << "delta " << int(delta);
        GlueMemRelease(fragment);
    }
    EXPECT_EQ(mid_text(NavContextGetUrl(current())), "http://h.example/d/first.wml");
}

// A child context's exception that it did not catch reaches the current context at the spawn
// element that opened the child: the catch of its name runs its onthrow with the values handed
// to the receiving names, and the child ends. A name no catch takes, a deck changed since the
// spawn, or the current context's own exception run nothing.
TEST_F(NavEvents, AChildsUncaughtExceptionReachesItsParentsSpawn) {
    const std::string wml = "<card id=\"c\"><p><anchor>go<spawn href=\"child.wml\">"
                            "<catch name=\"x\" receive=\"a;b\" onthrow=\"x.wml\"/></spawn>"
                            "</anchor></p></card>";
    show(wml);
    open(wml);
    WBXMLDesc spawn = find("spawn");
    ASSERT_NE(spawn, 0u);
    auto var = [&](const char* name) {
        NavContext* c = NavContextLock(current());
        const char* v = VarsFindValueAny(word_ptr<NqMID>(c->slave.currentVarsMID), name);
        std::string value = v ? v : "<unset>";
        NavContextUnlock(current());
        return value;
    };
    static const struct {
        const char* name;
        int32_t deckDelta; // added to the remembered deck length
        const char* go;    // "" for none
    } kRows[] = {{"x", 0, "6 http://h.example/d/x.wml"}, {"other", 0, ""}, {"x", 1, ""}};
    for (const auto& r : kRows) {
        gGoes.clear();
        NqMID* child = NavContextOpenChild(0, nullptr, 0, 0);
        ASSERT_NE(child, nullptr);
        NavContextSetSpawnTag(child, spawn, uint32_t(doc_.length + r.deckDelta));
        NqMID* name = text_mid(r.name);
        NqMID* values = GlueMemNewFromBytes("1\0two", 6);
        NavRethrow(child, name, values, 0);
        EXPECT_EQ(NavContextGetChild(0), nullptr) << "the child lives on: " << r.name;
        EXPECT_EQ(gGoes, r.go[0] ? std::vector<std::string>{r.go} : std::vector<std::string>{})
            << r.name << " " << r.deckDelta;
        EXPECT_EQ(var("a"), r.go[0] ? "1" : "<unset>") << r.name;
        EXPECT_EQ(var("b"), r.go[0] ? "two" : "<unset>") << r.name;
        EXPECT_EQ(NqMidGetRefs(name), 1) << "a reference of the name was kept";
        GlueMemRelease(name);
        GlueMemRelease(values);
        NavContext* c = NavContextLock(current());
        VarsClear(word_ptr<NqMID>(c->slave.currentVarsMID));
        NavContextUnlock(current());
    }
    // The current context's own exception: nothing encloses it.
    gGoes.clear();
    NqMID* name = text_mid("x");
    NavRethrow(current(), name, nullptr, 0);
    EXPECT_TRUE(gGoes.empty());
    GlueMemRelease(name);
}

// The head's rel="next" links are fetched in the background with the page's Referer; other
// links and engine targets are not.
std::vector<std::string> gFetches; // "URL REFERER" of each background fetch

NqMID* record_fetch(const RequestAction* record) {
    NqMID* referer = word_ptr<NqMID>(record->request.refererMID);
    gFetches.push_back(mid_text(word_ptr<NqMID>(record->request.urlMID)) + " " +
                       (referer ? mid_text(referer) : std::string("-")) +
                       (record->block ? "" : " (no handler)"));
    return nullptr;
}

// A start that takes the record over as the request layer does (the action holds the record's
// references until its end); the proxy stays the caller's.
std::vector<NqMID*> gTakenFetches;
NqMID* take_fetch(const RequestAction* record) {
    record_fetch(record);
    NqMID* action = RequestActionNew();
    memcpy(NqMidGetPtr(action), record, sizeof *record);
    static_cast<RequestAction*>(NqMidGetPtr(action))->proxy = 0;
    gTakenFetches.push_back(action);
    return action;
}

TEST_F(NavEvents, TheHeadsNextLinksAreFetchedInTheBackground) {
    show(R"(<card id="c"><p>c</p></card>)");
    open(R"(<head><link rel="next" href="p2.wml"/><link rel="prev" href="p0.wml"/>)"
         R"(<link rel="next" href="internal:loop"/><link rel="next" href="/top/p3.wml"/>)"
         R"(</head><card id="c"><p>c</p></card>)");
    gFetches.clear();
    glue_standin_set_net(record_fetch, nullptr);
    NavPrefetchNext(current(), &doc_);
    glue_standin_set_net(nullptr, nullptr);
    EXPECT_EQ(gFetches, (std::vector<std::string>{
                            "http://h.example/d/p2.wml http://h.example/d/deck.wml",
                            "http://h.example/top/p3.wml http://h.example/d/deck.wml"}));
    // Started: the requests own their URLs and Referers until they end.
    gTakenFetches.clear();
    glue_standin_set_net(take_fetch, nullptr);
    NavPrefetchNext(current(), &doc_);
    glue_standin_set_net(nullptr, nullptr);
    ASSERT_EQ(gTakenFetches.size(), 2u);
    const char* urls[] = {"http://h.example/d/p2.wml", "http://h.example/top/p3.wml"};
    for (size_t i = 0; i < 2; i++) {
        NqMID* action = gTakenFetches[i];
        const RequestParams p = static_cast<RequestAction*>(NqMidGetPtr(action))->request;
        for (uint32_t word : {p.urlMID, p.refererMID}) {
            NqMID* m = word_ptr<NqMID>(word);
            ASSERT_TRUE(m && NqMidIsValid(m) && NqMidGetRefs(m) > 0) << urls[i];
        }
        EXPECT_EQ(mid_text(word_ptr<NqMID>(p.urlMID)), urls[i]);
        EXPECT_EQ(mid_text(word_ptr<NqMID>(p.refererMID)), "http://h.example/d/deck.wml");
        RequestRelease(action); // the request's end gives them back
    }
}

// The page record of the shown page: its URL, the card title cut to 15 characters, its loaded
// document and its variables; savable while it answered no post, and measured as one entry of
// its URL and document. Without a page there is no record.
TEST_F(NavEvents, ThePageRecordHoldsTheShownPage) {
    NqMID* record = NqMidAlloc(int32_t(sizeof(NavPageRecord)), 0);
    memset(NqMidGetPtr(record), 0, sizeof(NavPageRecord));
    EXPECT_FALSE(NavFillPageRecord(record));
    NavPageRecordFree(record);
    show("<card id=\"c\" title=\"A long title of the card\"><p>x</p></card>");
    ASSERT_TRUE(NavFillPageRecord(record));
    NavPageRecord* r = static_cast<NavPageRecord*>(NqMidGetPtr(record));
    EXPECT_EQ(mid_text(word_ptr<NqMID>(r->url)), kPage);
    EXPECT_EQ(r->title ? mid_text(word_ptr<NqMID>(r->title)) : "<none>", "A long title of");
    ASSERT_NE(r->body, 0u);
    EXPECT_EQ(r->kind, 10);
    EXPECT_EQ(r->requestData, 0u);
    EXPECT_TRUE(NavPageRecordSavable(record));
    int32_t bytes = 0, entries = 0;
    NavPageRecordEstimate(record, &bytes, &entries);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(bytes, int32_t(sizeof kPage) + NqMidGetSize(word_ptr<NqMID>(r->body)));
    NavPageRecordFree(record);
    r = static_cast<NavPageRecord*>(NqMidGetPtr(record));
    EXPECT_EQ(r->url, 0u);
    EXPECT_EQ(r->body, 0u);
    // The same page as the answer to a post: not savable.
    NqMID* post = text_mid("a=1");
    NavContextLock(current())->slave.request.bodyMID = ptr_word(post);
    NavContextUnlock(current());
    ASSERT_TRUE(NavFillPageRecord(record));
    r = static_cast<NavPageRecord*>(NqMidGetPtr(record)); // the block may have moved
    EXPECT_EQ(r->requestData, ptr_word(post));
    EXPECT_FALSE(NavPageRecordSavable(record));
    NavPageRecordFree(record);
    NavContextLock(current())->slave.request.bodyMID = 0;
    NavContextUnlock(current());
    EXPECT_EQ(NqMidGetRefs(post), 1) << "the record's reference went with it";
    GlueMemRelease(post);
    NqMidUnref(record);
}

// What a bookmark of the shown page takes: a card whose "vnd.vd.markable" meta says false, and
// the engine's own pages, may not be marked; the post data and the variables come with one more
// reference each.
TEST_F(NavEvents, ABookmarkTakesThePagesMarkPostDataAndVariables) {
    const struct {
        const char* deck;
        const char* page;
        int32_t markable;
    } cases[] = {
        {R"(<card id="a"><p>a</p></card>)", kPage, 1},
        {R"(<head><meta name="vnd.vd.markable" content="false"/></head><card id="a"><p>a</p></card>)",
         kPage, 0},
        {R"(<head><meta name="vnd.vd.markable" content="b!false"/></head>)"
         R"(<card id="a"><p>a</p></card><card id="b"><p>b</p></card>)",
         kPage, 1},
        {R"(<card id="a"><p>a</p></card>)", "internal:about", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.deck);
        show(c.deck, c.page);
        EXPECT_EQ(TVPageIsBookmarkable(current()), c.markable);
        EXPECT_EQ(NaBrowserMenu::GluePage()->isBookmarkable(), c.markable != 0);
    }
    EXPECT_EQ(TVPageIsBookmarkable(nullptr), 0);
    show(R"(<card id="a"><p>a</p></card>)");
    EXPECT_EQ(TVGetBookmarkRequestData(current()), nullptr);
    NqMID* post = text_mid("a=1");
    NavContext* ctx = NavContextLock(current());
    ctx->slave.request.bodyMID = ptr_word(post);
    ctx->slave.currentVarsMID =
        ptr_word(VarsSetValueStr(word_ptr<NqMID>(ctx->slave.currentVarsMID), "v", "1"));
    NqMID* vars = word_ptr<NqMID>(ctx->slave.currentVarsMID);
    NavContextUnlock(current());
    const int32_t varRefs = NqMidGetRefs(vars);
    NqMID* data = TVGetBookmarkRequestData(current());
    NqMID* taken = TVGetBookmarkVars(current());
    EXPECT_EQ(data, post);
    EXPECT_EQ(mid_text(data), "a=1");
    EXPECT_EQ(NqMidGetRefs(post), 2);
    ASSERT_EQ(taken, vars);
    EXPECT_STREQ(VarsFindValueAny(taken, "v"), "1");
    EXPECT_EQ(NqMidGetRefs(vars), varRefs + 1);
    GlueMemRelease(data);
    GlueMemRelease(taken);
    NavContextLock(current())->slave.request.bodyMID = 0;
    NavContextUnlock(current());
    GlueMemRelease(post);
    EXPECT_EQ(TVGetBookmarkRequestData(nullptr), nullptr);
    EXPECT_EQ(TVGetBookmarkVars(nullptr), nullptr);
}

// The page's details: its type, its URL (a saved page's as the page it was saved from), its
// document with one more reference, its size alone and with the parts that arrived for it, and
// its title; the record gives its references back. No page, no record.
TEST_F(NavEvents, ThePageInfoNamesTheShownPageAndItsSizes) {
    EXPECT_EQ(TVGetPageInfo(nullptr), nullptr);
    const std::string deck = R"(<card id="a" title="First"><p>a</p></card>)";
    const struct {
        const char* page;
        const char* url;
    } cases[] = {{kPage, kPage}, {"snap://12/?http://h.example/d/deck.wml", kPage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        show(deck, c.page);
        ASSERT_EQ(mid_text(NavContextGetUrl(current())), c.page);
        NavContext* ctx = NavContextLock(current());
        NqMID* body = word_ptr<NqMID>(ctx->slave.currentRecord.document.entityMID);
        NavContextUnlock(current());
        ASSERT_NE(body, nullptr);
        const int32_t refs = NqMidGetRefs(body);
        // A picture that arrived for the page counts in its total.
        ShowState* st = ShowGetState();
        ASSERT_NE(st, nullptr);
        NqMID* pictureUrl = text_mid("http://h.example/d/a.gif");
        NqMID* picture = GlueMemNewFromBytes("GIF89a....", 10);
        st->images[0] = ShowImage{};
        st->images[0].url = ptr_word(pictureUrl);
        st->images[0].data = ptr_word(picture);
        st->images[0].status = 200;
        st->images[0].done = 1;
        st->numImages = 1;
        const uint32_t shown = st->shownContext;
        st->shownContext = ptr_word(current());
        TVPageInfo* info = TVGetPageInfo(current());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(mid_text(info->url), c.url);
        EXPECT_EQ(mid_text(info->contentType), ContentTypeToString(10));
        EXPECT_NE(mid_text(info->contentType), "");
        EXPECT_EQ(info->body, body);
        EXPECT_EQ(NqMidGetRefs(body), refs + 1);
        EXPECT_EQ(info->bodySize, NqMidGetSize(body));
        EXPECT_EQ(info->totalSize, info->bodySize + 10);
        EXPECT_EQ(mid_text(info->title), "First");
        TVFreePageInfo(info);
        EXPECT_EQ(NqMidGetRefs(body), refs);
        // The browser menu's details read the same.
        NqString url, type, name;
        ASSERT_TRUE(NaBrowserMenu::GluePage()->getDetails(&url, &type, &name));
        EXPECT_STREQ(url.text(), c.url);
        EXPECT_STREQ(type.text(), ContentTypeToString(10));
        EXPECT_STREQ(name.text(), "First");
        EXPECT_EQ(NqMidGetRefs(body), refs);
        EXPECT_EQ(NqMidGetRefs(picture), 1);
        st->shownContext = shown;
        st->numImages = 0;
        st->images[0] = ShowImage{};
        GlueMemRelease(pictureUrl);
        GlueMemRelease(picture);
    }
}

// The page as alerts and the browser menu name it: the URL with the shown card's name (a
// fragment of the URL replaced, none for a card without an id) and the card's title, kept up
// to 1023 characters (longer than the title bar's); the menu's title is empty without one.
TEST_F(NavEvents, ThePagesUrlAndTitleNameTheShownCard) {
    const std::string longTitle(1023, 't'), tooLong(1024, 't');
    const struct {
        std::string deck;
        std::string page;
        const char* url;   // the URL named
        std::string title; // "" for none
    } cases[] = {
        {R"(<card id="a" title="First"><p>a</p></card><card id="b"><p>b</p></card>)", kPage,
         "http://h.example/d/deck.wml#a", "First"},
        {R"(<card id="b"><p>b</p></card><card id="a" title="First"><p>a</p></card>)",
         std::string(kPage) + "#x", "http://h.example/d/deck.wml#b", ""},
        {R"(<card title="No id"><p>x</p></card>)", std::string(kPage) + "#gone",
         "http://h.example/d/deck.wml", "No id"},
        {"<card id=\"c\" title=\"" + longTitle + "\"><p>x</p></card>", kPage,
         "http://h.example/d/deck.wml#c", longTitle},
        {"<card id=\"c\" title=\"" + tooLong + "\"><p>x</p></card>", kPage,
         "http://h.example/d/deck.wml#c", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page + " " + c.deck.substr(0, 40));
        show(c.deck, c.page.c_str());
        NqMID* url = TVGetPageUrl(current());
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(mid_text(url), c.url);
        GlueMemRelease(url);
        NqMID* title = BrowserPageTitleForAlert(current());
        EXPECT_EQ(title != nullptr, !c.title.empty());
        if (title) {
            EXPECT_EQ(mid_text(title), c.title);
            GlueMemRelease(title);
        }
        NqMID* menu = TVGetPageTitle(current());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(mid_text(menu), c.title);
        GlueMemRelease(menu);
    }
    EXPECT_EQ(TVGetPageUrl(nullptr), nullptr);
    EXPECT_EQ(BrowserPageTitleForAlert(nullptr), nullptr);
}

// The pictures and style sheets the shown page received whole go into its record as loads (each with its own
// reference on URL and data, given back with the record); one still loading, one that failed and
// those of a page shown for another context do not.
TEST_F(NavEvents, ThePageRecordCarriesThePicturesThePageShowed) {
    show("<card id=\"c\"><p>x</p></card>");
    ShowState* st = ShowGetState();
    ASSERT_NE(st, nullptr);
    NqMID* urls[3] = {text_mid("http://h.example/d/a.gif"), text_mid("http://h.example/d/b.gif"),
                      text_mid("http://h.example/d/c.gif")};
    NqMID* data = GlueMemNewFromBytes("GIF89a", 6);
    const struct {
        int32_t status;
        uint8_t done;
    } kImages[] = {{200, 1}, {0, 0}, {404, 1}};
    for (int32_t i = 0; i < 3; i++) {
        st->images[i] = ShowImage{};
        st->images[i].url = ptr_word(urls[i]);
        st->images[i].data = ptr_word(data);
        st->images[i].status = kImages[i].status;
        st->images[i].done = kImages[i].done;
        st->images[i].contentType = 3;
    }
    st->numImages = 3;
    // A sheet that arrived and one still asked for.
    NqMID* sheetUrls[2] = {text_mid("http://h.example/d/s.css"), text_mid("http://h.example/d/t.css")};
    NqMID* sheetText = GlueMemNewFromBytes("p { color: red }", 16);
    st->sheets[0] = ShowSheet{1, 0, ptr_word(sheetText), 1, ptr_word(sheetUrls[0])};
    st->sheets[1] = ShowSheet{2, 0, 0, 0, ptr_word(sheetUrls[1])};
    st->numSheets = 2;
    uint32_t shown = st->shownContext;
    NqMID* record = NqMidAlloc(int32_t(sizeof(NavPageRecord)), 0);
    for (bool ours : {true, false}) {
        memset(NqMidGetPtr(record), 0, sizeof(NavPageRecord));
        st->shownContext = ours ? ptr_word(current()) : 0;
        ASSERT_TRUE(NavFillPageRecord(record));
        auto* r = static_cast<NavPageRecord*>(NqMidGetPtr(record));
        ASSERT_EQ(r->loadCount, ours ? 2 : 0);
        int32_t bytes = 0, entries = 0;
        NavPageRecordEstimate(record, &bytes, &entries);
        EXPECT_EQ(entries, ours ? 3 : 1);
        if (ours) {
            const auto* l = static_cast<const SnapshotLoad*>(NqMidGetPtr(word_ptr<NqMID>(r->loads)));
            EXPECT_EQ(mid_text(l[0].url), "http://h.example/d/a.gif");
            EXPECT_EQ(l[0].body, data);
            EXPECT_EQ(l[0].kind, 3);
            EXPECT_EQ(mid_text(l[1].url), "http://h.example/d/s.css");
            EXPECT_EQ(l[1].body, sheetText);
            EXPECT_EQ(l[1].kind, ContentTypeFromString("text/css"));
            EXPECT_EQ(NqMidGetRefs(data), 2);
            EXPECT_EQ(NqMidGetRefs(sheetText), 2);
        }
        NavPageRecordFree(record);
        EXPECT_EQ(NqMidGetRefs(data), 1) << "the record kept a reference";
        EXPECT_EQ(NqMidGetRefs(urls[0]), 1);
        EXPECT_EQ(NqMidGetRefs(sheetText), 1);
        EXPECT_EQ(NqMidGetRefs(sheetUrls[0]), 1);
    }
    st->shownContext = shown;
    st->numImages = 0;
    st->numSheets = 0;
    st->sheets[0] = st->sheets[1] = ShowSheet{};
    for (NqMID* m : {sheetUrls[0], sheetUrls[1], sheetText})
        GlueMemRelease(m);
    for (int32_t i = 0; i < 3; i++) {
        st->images[i] = ShowImage{};
        GlueMemRelease(urls[i]);
    }
    GlueMemRelease(data);
    NqMidUnref(record);
}

} // namespace
