// Show control on the running engine: limits, image URLs and counts, the page's style sheets
// through the glue's network start, the security indicator and the splash on a fake clock.
#include "tests/browser/engine/show/show_fixture.h"

#include <cstring>

#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/engine/framework/util/vars.h"
#include "ruda/klvn/devlayer/devlayer_standin.h"

namespace {

std::string text(NqMID* m) {
    std::string s = m ? static_cast<const char*>(NqMidGetPtr(m)) : "<null>";
    if (m) GlueMemRelease(m);
    return s;
}

TEST(ShowLimits, FromTheRegionSize) {
    const struct {
        uint32_t size;
        uint16_t requests, images;
    } kCases[] = {{0, 20, 120},         {350000, 20, 120},   {359999, 20, 120},
                  {360000, 21, 121},    {450000, 30, 130},   {0xFFFFFFFFu, 65435, 65535}};
    for (const auto& c : kCases) {
        uint16_t requests = 0, images = 0;
        ShowLimitsFor(c.size, &requests, &images);
        EXPECT_EQ(requests, c.requests) << c.size;
        EXPECT_EQ(images, c.images) << c.size;
    }
}

class Show : public ShowEngine {
  protected:
    ShowState* s() { return ShowGetState(); }
};

// Icon URLs get the icon prefix once; source URLs resolve against the page base; both are
// unescaped and then cut at 1024 characters.
TEST_F(Show, ImageUrls) {
    ShowSetPageBase("http://h.example/d/page.wml");
    const std::string longIcon(1100, 'i');
    std::string escapedIcon, escapedPath = "http://h.example/";
    for (int32_t i = 0; i < 600; i++)
        escapedIcon += "%41"; // 1800 characters that unescape to 600
    for (int32_t i = 0; i < 300; i++)
        escapedPath += "%42";
    const struct {
        const char* source;
        const char* icon;
        std::string want;
    } kCases[] = {
        {nullptr, "folder", "vdlink:///icon/folder"},
        {nullptr, "vdlink:///icon/folder", "vdlink:///icon/folder"},
        {"pic%20one.png", nullptr, "http://h.example/d/pic one.png"},
        {"/top.gif", nullptr, "http://h.example/top.gif"},
        {"ignored.png", "folder", "vdlink:///icon/folder"},
        {nullptr, longIcon.c_str(), ("vdlink:///icon/" + longIcon).substr(0, 1024)},
        {nullptr, escapedIcon.c_str(), "vdlink:///icon/" + std::string(600, 'A')},
        {escapedPath.c_str(), nullptr, "http://h.example/" + std::string(300, 'B')},
    };
    for (const auto& c : kCases) {
        int32_t status = -1;
        EXPECT_EQ(text(ShowImageUrl(c.source, c.icon, &status)), c.want) << c.want;
        EXPECT_EQ(status, -1);
    }
    int32_t status = -1;
    EXPECT_EQ(ShowImageUrl(nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(ShowImageUrl("", "", &status), nullptr);
    // A source URL that does not resolve (a component over 1024 characters) names nothing.
    status = -1;
    std::string longPath = "http://h.example/" + std::string(1100, 'x');
    EXPECT_EQ(ShowImageUrl(longPath.c_str(), nullptr, &status), nullptr);
    EXPECT_EQ(status, 4);
}

// Images beyond the page's limit are refused while fetching (status 6); requests beyond the
// concurrent limit give 7 and take the image back out of the count.
TEST_F(Show, ImageAndRequestLimits) {
    NqMID* ctx = context();
    uint32_t c = ptr_word(ctx);
    s()->maxImages = 3;
    s()->maxRequests = 2;
    int32_t status = -1;
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(ShowAdmitImage(c, 1, &status), 1);
    EXPECT_EQ(ShowAdmitImage(c, 1, &status), 0);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(s()->limitReached, 1);
    EXPECT_EQ(ShowAdmitImage(c, 0, &status), 1); // from the cache only: counted
    EXPECT_EQ(ShowCountersOf(c)->imageCount, 4);
    EXPECT_EQ(ShowTakeImageRequest(c, &status), 1);
    EXPECT_EQ(ShowTakeImageRequest(c, &status), 1);
    status = -1;
    EXPECT_EQ(ShowTakeImageRequest(c, &status), 0);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(ShowCountersOf(c)->imageCount, 3);
    ShowImageReplyDone(c);
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 1);
    // Without any context (none shown either): status 5.
    EXPECT_EQ(ShowAdmitImage(0, 1, &status), 0);
    EXPECT_EQ(status, 5);
}

std::vector<RequestAction> gStarted;
std::vector<std::string> gUrls;
std::vector<std::string> gReferers; // "" for none
// What the request layer takes over from each record it starts (its URL and Referer, with
// their texts then), let go at the request's end as the real one does.
struct Taken {
    RequestParams params;
    std::string url, referer;
};
std::vector<Taken> gTaken;
std::string text_or_empty(uint32_t word) {
    return word ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(word))) : "";
}
NqMID* start_action(const RequestAction* record) {
    gStarted.push_back(*record);
    gTaken.push_back({record->request, text_or_empty(record->request.urlMID),
                      text_or_empty(record->request.refererMID)});
    gUrls.push_back(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(record->request.urlMID))));
    NqMID* referer = word_ptr<NqMID>(record->request.refererMID);
    gReferers.push_back(referer ? static_cast<const char*>(NqMidGetPtr(referer)) : "");
    NqMID* action = GlueMemAlloc(int32_t(sizeof(RequestAction)), 0);
    memcpy(NqMidGetPtr(action), record, sizeof *record);
    return action;
}

// A handle alive and holding the text.
bool holds(uint32_t word, const std::string& text) {
    NqMID* m = word_ptr<NqMID>(word);
    return NqMidIsValid(m) && NqMidGetRefs(m) > 0 && text_or_empty(word) == text;
}

// The requests' ends: what they took over is still theirs until then, and the pictures of the
// page keep their own URLs after it; the network hook goes with them.
void end_requests() {
    for (Taken& t : gTaken) {
        EXPECT_TRUE(holds(t.params.urlMID, t.url)) << t.url << ": the request's URL was released";
        if (t.params.refererMID) {
            EXPECT_TRUE(holds(t.params.refererMID, t.referer))
                << t.referer << ": the request's Referer was released";
        }
        RequestParamsRelease(&t.params);
    }
    gTaken.clear();
    if (ShowState* s = ShowGetState())
        for (int32_t i = 0; i < s->numImages; i++) {
            NqMID* url = word_ptr<NqMID>(s->images[i].url);
            if (url) {
                EXPECT_TRUE(NqMidIsValid(url) && NqMidGetRefs(url) > 0)
                    << "picture " << i << ": its URL went with the request";
            }
        }
    glue_standin_set_net(nullptr, nullptr);
}

// A sheet is requested once; while it runs it answers 3; a 2xx reply hands its text to the
// loader and later loads answer 2 with it; a reply outside 2xx drops the text.
TEST_F(Show, StyleSheetsOfThePage) {
    gStarted.clear();
    gUrls.clear();
    ShowSetPageBase("http://h.example/d/page.wml");
    NqMID* ctx = context();
    s()->shownContext = ptr_word(ctx);
    int32_t status = -1;
    EXPECT_EQ(ShowLoadStyleSheet(nullptr, 1, &status), 0u);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(ShowLoadStyleSheet("a.css", 0, &status), 0u);
    EXPECT_EQ(status, 8);
    glue_standin_set_net(start_action, nullptr);
    // The record handed to the network: its URL kept only while it is started.
    NqMID* actions[2];
    for (int32_t i = 0; i < 2; i++) {
        const char* name = i ? "b.css" : "a.css";
        status = -1;
        EXPECT_EQ(ShowLoadStyleSheet(name, 1, &status), 0u);
        EXPECT_EQ(status, 0);
        actions[i] = word_ptr<NqMID>(s()->sheets[i].action);
    }
    ASSERT_EQ(gStarted.size(), 2u);
    EXPECT_EQ(gUrls, (std::vector<std::string>{"http://h.example/d/a.css", "http://h.example/d/b.css"}));
    EXPECT_EQ(gStarted[0].request.requestType, kRequestGet);
    EXPECT_EQ(gStarted[0].navContextMID, ptr_word(ctx));
    EXPECT_EQ(ShowCountersOf(ptr_word(ctx))->cssRequestCount, 2);
    EXPECT_EQ(ShowLoadStyleSheet("a.css", 1, &status), 0u);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(gStarted.size(), 2u); // not asked again
    NqMID* body = GlueMemNewFromBytes("p { color: red }", 17);
    static_cast<RequestAction*>(NqMidGetPtr(actions[0]))->document.entityMID = ptr_word(body);
    NqMID* other = GlueMemNewFromBytes("p { color: blue }", 18);
    static_cast<RequestAction*>(NqMidGetPtr(actions[1]))->document.entityMID = ptr_word(other);
    GlueMemRetain(actions[0]); // the network's own references, dropped below
    GlueMemRetain(actions[1]);
    const auto* table = word_ptr<RequestBlockTable>(gStarted[0].block);
    ShowSetStyleSheetsChanged(0);
    table->success(actions[0], 200, nullptr);
    // The loader marked the sheets changed; one request is still in flight.
    EXPECT_EQ(ShowStyleSheetsChanged(), 1);
    EXPECT_EQ(ShowStyleSheetRequests(), 1);
    ShowSetStyleSheetsChanged(0);
    table->success(actions[1], 404, nullptr);
    EXPECT_EQ(ShowStyleSheetsChanged(), 0); // nothing handed over
    EXPECT_EQ(ShowStyleSheetRequests(), 0);
    EXPECT_EQ(ShowCountersOf(ptr_word(ctx))->cssRequestCount, 0);
    uint32_t got = ShowLoadStyleSheet("a.css", 1, &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(got, ptr_word(body));
    GlueMemRelease(word_ptr<NqMID>(got));
    EXPECT_EQ(ShowLoadStyleSheet("b.css", 1, &status), 0u);
    EXPECT_EQ(status, 3);
    for (NqMID* a : actions) {
        auto* r = static_cast<RequestAction*>(NqMidGetPtr(a));
        GlueMemRelease(word_ptr<NqMID>(r->document.entityMID));
        GlueMemRelease(a);
    }
    end_requests();
    ShowReleasePage();
}

// An image of the page is keyed by its URL: requested once with the page's context, "still
// running" while it runs, its 2xx data answered to later loads of the same URL, none after a
// failed reply; a reload asks a finished one again; past the request limit nothing is started
// and the image is taken back out of the count.
uint32_t load_image(const char* url, int32_t fetch, int32_t reload, int32_t* status,
                    uint32_t* kept = nullptr) {
    ImageSource source{};
    NqMID* u = GlueMemNewFromBytes(url, int32_t(strlen(url)) + 1);
    *status = -1;
    uint32_t data = BrowserLoadImage(ptr_word(u), 0, fetch, reload, &source, 0, status, "img", 0);
    if (kept) *kept = source.word;
    EXPECT_EQ(source.word, data);
    ImageSourceFree(&source);
    return data;
}

TEST_F(Show, ImagesOfThePage) {
    NqMID* ctx = context();
    uint32_t c = ptr_word(ctx);
    s()->shownContext = c;
    ShowSetPageBase("http://h.example/d/");
    int32_t status;
    EXPECT_EQ(load_image("a.png", 0, 0, &status), 0u);
    EXPECT_EQ(status, 8); // not fetched
    glue_standin_set_net(start_action, nullptr);
    gStarted.clear();
    gUrls.clear();
    for (const char* name : {"a.png", "b.png", "a.png"}) {
        EXPECT_EQ(load_image(name, 1, 0, &status), 0u) << name;
        EXPECT_EQ(status, 0) << name;
    }
    ASSERT_EQ(gUrls, (std::vector<std::string>{"http://h.example/d/a.png", "http://h.example/d/b.png"}));
    EXPECT_EQ(gStarted[0].request.requestType, kRequestGet);
    EXPECT_EQ(gStarted[0].navContextMID, c);
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 2);
    NqMID* actions[2] = {word_ptr<NqMID>(s()->images[0].action), word_ptr<NqMID>(s()->images[1].action)};
    NqMID* body = GlueMemNewFromBytes("\x89PNG", 5);
    auto* a0 = static_cast<RequestAction*>(NqMidGetPtr(actions[0]));
    a0->document.entityMID = ptr_word(body);
    a0->document.type = 7;
    for (NqMID* a : actions) GlueMemRetain(a); // the network's own references, dropped below
    const auto* table = word_ptr<RequestBlockTable>(gStarted[0].block);
    table->success(actions[0], 200, nullptr);
    table->success(actions[1], 404, nullptr);
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 0);
    EXPECT_EQ(load_image("a.png", 1, 0, &status), ptr_word(body));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(s()->images[0].contentType, 7);
    EXPECT_EQ(load_image("b.png", 1, 0, &status), 0u);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(gStarted.size(), 2u);
    EXPECT_EQ(load_image("b.png", 0, 1, &status), 0u); // a reload that may not fetch
    EXPECT_EQ(status, 8);
    EXPECT_EQ(load_image("b.png", 1, 1, &status), 0u);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(gStarted.size(), 3u);
    EXPECT_EQ(gStarted[2].request.cacheFlags & 1, 1);
    s()->maxRequests = 1;
    uint16_t counted = ShowCountersOf(c)->imageCount;
    EXPECT_EQ(load_image("c.png", 1, 0, &status), 0u);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(gStarted.size(), 3u);
    EXPECT_EQ(ShowCountersOf(c)->imageCount, counted);
    EXPECT_EQ(s()->limitReached, 1);
    // Aborted: the request in flight is forgotten and its late reply finds nothing.
    NqMID* third = word_ptr<NqMID>(s()->images[1].action);
    GlueMemRetain(third);
    ShowAbortImageRequests();
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 0);
    table->success(third, 200, nullptr);
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 0);
    GlueMemRelease(third);
    for (NqMID* a : actions) GlueMemRelease(a);
    GlueMemRelease(body);
    end_requests();
    ShowReleasePage();
}

// Laying the same card out again asks for its images again: each is counted once for the page,
// so the relayouts never reach the page's image limit; only new images count.
TEST_F(Show, AnImageIsCountedOncePerPage) {
    NqMID* ctx = context();
    uint32_t c = ptr_word(ctx);
    s()->shownContext = c;
    s()->maxImages = 2;
    ShowSetPageBase("http://h.example/d/");
    glue_standin_set_net(start_action, nullptr);
    gStarted.clear();
    gUrls.clear();
    const struct {
        const char* name;
        int32_t status;
        uint16_t count;
    } kCases[] = {{"a.png", 0, 1}, {"a.png", 0, 1}, {"a.png", 0, 1}, {"b.png", 0, 2},
                  {"a.png", 0, 2}, {"b.png", 0, 2}, {"c.png", 6, 2}, {"a.png", 0, 2}};
    for (int32_t pass = 0; pass < 60; pass++) // a card laid out sixty times
        for (const auto& k : kCases) {
            int32_t status;
            EXPECT_EQ(load_image(k.name, 1, 0, &status), 0u) << k.name;
            if (pass == 0) {
                EXPECT_EQ(status, k.status) << k.name;
                EXPECT_EQ(ShowCountersOf(c)->imageCount, k.count) << k.name;
            }
        }
    EXPECT_EQ(ShowCountersOf(c)->imageCount, 2);
    EXPECT_EQ(gUrls, (std::vector<std::string>{"http://h.example/d/a.png", "http://h.example/d/b.png"}));
    ShowAbortImageRequests();
    end_requests();
    ShowReleasePage();
}

// An image request carries the page's URL as its Referer, except from a secure page to a plain
// one; a picture the cache holds is taken from it without a request.
TEST_F(Show, ImageRequestsRefererAndTheCacheFirst) {
    bool cacheStarted = false;
    if (!NqCacheGlobal()) {
        NqFsDelete("/sys/cache");
        NqInitObject::InitToLevel(NqInitObject::kCache);
        cacheStarted = true;
    }
    ASSERT_NE(NqCacheGlobal(), nullptr);
    NqMID* ctx = context();
    uint32_t c = ptr_word(ctx);
    s()->shownContext = c;
    glue_standin_set_net(start_action, nullptr);
    const struct {
        const char* page;
        const char* image;
        const char* referer;
    } kCases[] = {{"http://h.example/d/page.wml", "http://h.example/d/a.png", "http://h.example/d/page.wml"},
                  {"https://bank.example/p.wml", "http://h.example/b.png", ""},
                  {"https://bank.example/p.wml", "https://bank.example/c.png", "https://bank.example/p.wml"}};
    for (const auto& k : kCases) {
        NqMID* page = GlueMemNewFromBytes(k.page, int32_t(strlen(k.page)) + 1);
        handles_.push_back(page);
        NavContext* nc = NavContextLock(ctx);
        nc->slave.result.responseUriMID = ptr_word(page);
        NavContextUnlock(ctx);
        gStarted.clear();
        gUrls.clear();
        gReferers.clear();
        int32_t status;
        EXPECT_EQ(load_image(k.image, 1, 0, &status), 0u);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(gReferers, (std::vector<std::string>{k.referer})) << k.page << " " << k.image;
    }
    ShowAbortImageRequests();
    // The cache holds d.png: no request, its data at once.
    NqMID* url = GlueMemNewFromBytes("http://h.example/d/d.png", 25);
    NqMID* body = GlueMemNewFromBytes("\x89PNG", 5);
    ASSERT_NE(NewCacheHandle(url, 200, 0, body, nullptr, 0xF4, 3600, 7, 0, nullptr, 0, false, 0, nullptr,
                             nullptr),
              nullptr);
    gStarted.clear();
    int32_t status;
    uint32_t kept = 0;
    uint32_t data = load_image("http://h.example/d/d.png", 1, 0, &status, &kept);
    EXPECT_EQ(status, 2);
    EXPECT_NE(data, 0u);
    EXPECT_EQ(gStarted.size(), 0u);
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 0);
    EXPECT_EQ(load_image("http://h.example/d/d.png", 1, 0, &status), data); // kept for the page
    EXPECT_EQ(gStarted.size(), 0u);
    NavContext* nc = NavContextLock(ctx);
    nc->slave.result.responseUriMID = 0;
    NavContextUnlock(ctx);
    GlueMemRelease(url);
    GlueMemRelease(body);
    end_requests();
    ShowReleasePage();
    if (cacheStarted) {
        NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
        NqFsDelete("/sys/cache");
    }
}

// Aborting the page's images cancels the transfer of each request still running (once), not of
// a finished one; the counts go back to 0 and a reply that comes anyway finds nothing.
std::vector<NqMID*> gCancelled;
TEST_F(Show, AbortedImageRequestsAreCancelled) {
    NqMID* ctx = context();
    uint32_t c = ptr_word(ctx);
    s()->shownContext = c;
    ShowSetPageBase("http://h.example/d/");
    glue_standin_set_net(start_action, nullptr);
    glue_standin_set_net_cancel([](NqMID* action) { gCancelled.push_back(action); });
    gStarted.clear();
    gUrls.clear();
    gCancelled.clear();
    int32_t status;
    for (const char* name : {"a.png", "b.png", "c.png"})
        load_image(name, 1, 0, &status);
    NqMID* actions[3];
    for (int32_t i = 0; i < 3; i++) {
        actions[i] = word_ptr<NqMID>(s()->images[i].action);
        GlueMemRetain(actions[i]); // the network's own references
    }
    const auto* table = word_ptr<RequestBlockTable>(gStarted[0].block);
    table->success(actions[1], 404, nullptr); // b.png has ended
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 2);
    ShowAbortImageRequests();
    EXPECT_EQ(gCancelled, (std::vector<NqMID*>{actions[0], actions[2]}));
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 0);
    EXPECT_EQ(ShowCountersOf(c)->imageCount, 0);
    table->success(actions[2], 200, nullptr);
    EXPECT_EQ(ShowCountersOf(c)->imageRequestCount, 0);
    ShowAbortImageRequests(); // nothing runs any more
    EXPECT_EQ(gCancelled.size(), 2u);
    for (NqMID* a : actions)
        GlueMemRelease(a);
    glue_standin_set_net_cancel(nullptr);
    end_requests();
    ShowReleasePage();
}

// The text colour of the first text drawable of the top card.
uint32_t top_text_colour() {
    DrawList* list = UICardGetDrawList();
    if (!list) return 0xDEAD;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool text = d && d->type == kKindText;
        uint32_t colour = text ? d->attr.color & 0xFFFFFF : 0;
        DrawListUnlockItem(list, i);
        if (text) return colour;
    }
    return 0xDEAD;
}

// The reply of a started sheet request: its body as the action's entity (the network's
// reference kept until the test drops it).
NqMID* answer(NqMID* action, const char* body, int32_t status) {
    NqMID* entity = GlueMemNewFromBytes(body, int32_t(strlen(body)) + 1);
    static_cast<RequestAction*>(NqMidGetPtr(action))->document.entityMID = ptr_word(entity);
    GlueMemRetain(action);
    word_ptr<RequestBlockTable>(gStarted[0].block)->success(action, status, nullptr);
    return entity;
}

// A linked sheet whose import arrives later: the card shown keeps its first style until the
// last of the page's sheet requests ends, then card display lays it out again in place with the
// style the import brings.
TEST_F(Show, AnImportArrivingLaterLaysTheCardOutAgain) {
    gStarted.clear();
    gUrls.clear();
    glue_standin_set_net(start_action, nullptr);
    ShowSetPageBase("http://h.example/d/page.html");
    NqMID* ctx = context();
    s()->shownContext = ptr_word(ctx);
    uint32_t root = 0;
    NqMID* d = deck("<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                    "<title>t</title><link rel=\"stylesheet\" type=\"text/css\" href=\"a.css\"/>"
                    "<style type=\"text/css\">p { color: #00ff00 }</style></head>"
                    "<body><p>styled text</p></body></html>",
                    &root);
    // The page's root element stands for the card.
    WBXMLDoc doc;
    const auto* bytes = static_cast<const uint8_t*>(NqMidGetPtr(d));
    ASSERT_TRUE(WmlDocOpen(&doc, bytes, GlueGetMIDSize(d)));
    root = uint32_t(WBXMLGetRoot(&doc));
    UIShow(records({record(ctx, 3, d, root)}), 1, 0);
    EXPECT_EQ(events(), "open 1 3, layout 0, paint 0");
    EXPECT_EQ(top_text_colour(), 0x00FF00u);
    int32_t status = -1;
    if (gStarted.empty()) { // not asked by the layout
        EXPECT_EQ(ShowLoadStyleSheet("a.css", 1, &status), 0u);
    }
    ASSERT_EQ(gUrls, (std::vector<std::string>{"http://h.example/d/a.css"}));
    NqMID* first = word_ptr<NqMID>(s()->sheets[0].action);
    NqMID* firstBody = answer(first, "@import url(b.css); p { margin-top: 1px }", 200);
    // The import is asked for; the card waits for it.
    ASSERT_EQ(gUrls, (std::vector<std::string>{"http://h.example/d/a.css", "http://h.example/d/b.css"}));
    EXPECT_EQ(ShowStyleSheetRequests(), 1);
    EXPECT_EQ(events(), "");
    EXPECT_EQ(top_text_colour(), 0x00FF00u);
    NqMID* second = word_ptr<NqMID>(s()->sheets[1].action);
    NqMID* secondBody = answer(second, "body p { color: #ff0000 }", 200);
    EXPECT_EQ(ShowStyleSheetRequests(), 0);
    EXPECT_EQ(events(), "layout 0, paint 0");
    EXPECT_EQ(top_text_colour(), 0xFF0000u);
    EXPECT_EQ(ShowStyleSheetsChanged(), 0); // the new style was built
    for (NqMID* m : {firstBody, secondBody, first, second})
        GlueMemRelease(m);
    end_requests();
    UIShow(nullptr, 0, 0);
    ShowReleasePage();
}

// Two linked sheets: the first arrives while the second runs, then the second fails. The
// failure ends the page's last request, so the card is laid out again with the first sheet.
TEST_F(Show, TheLastSheetFailingStillLaysOutWhatArrived) {
    gStarted.clear();
    gUrls.clear();
    glue_standin_set_net(start_action, nullptr);
    ShowSetPageBase("http://h.example/d/page.html");
    NqMID* ctx = context();
    s()->shownContext = ptr_word(ctx);
    uint32_t unused = 0;
    NqMID* d = deck("<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                    "<title>t</title><link rel=\"stylesheet\" type=\"text/css\" href=\"a.css\"/>"
                    "<link rel=\"stylesheet\" type=\"text/css\" href=\"b.css\"/></head>"
                    "<body><p>styled text</p></body></html>",
                    &unused);
    WBXMLDoc doc;
    ASSERT_TRUE(WmlDocOpen(&doc, static_cast<const uint8_t*>(NqMidGetPtr(d)), GlueGetMIDSize(d)));
    UIShow(records({record(ctx, 3, d, uint32_t(WBXMLGetRoot(&doc)))}), 1, 0);
    events();
    int32_t status = -1;
    for (const char* name : {"a.css", "b.css"})
        if (gStarted.size() < 2) ShowLoadStyleSheet(name, 1, &status);
    ASSERT_EQ(gUrls, (std::vector<std::string>{"http://h.example/d/a.css", "http://h.example/d/b.css"}));
    const uint32_t before = top_text_colour();
    NqMID* first = word_ptr<NqMID>(s()->sheets[0].action);
    NqMID* second = word_ptr<NqMID>(s()->sheets[1].action);
    NqMID* firstBody = answer(first, "p { color: #0000ff }", 200);
    EXPECT_EQ(events(), "");
    EXPECT_EQ(top_text_colour(), before);
    NqMID* secondBody = answer(second, "p { color: #ff0000 }", 404);
    EXPECT_EQ(ShowStyleSheetRequests(), 0);
    EXPECT_EQ(events(), "layout 0, paint 0");
    EXPECT_EQ(top_text_colour(), 0x0000FFu);
    for (NqMID* m : {firstBody, secondBody, first, second})
        GlueMemRelease(m);
    end_requests();
    UIShow(nullptr, 0, 0);
    ShowReleasePage();
}

// The indicator shows 2 only for a chain the network validated; a secure page without that
// is partly secure; an unchanged state is not shown again unless forced.
TEST_F(Show, SecurityIndicator) {
    const struct {
        int32_t mode, validated;
        const char* url;
        int16_t state;
    } kCases[] = {
        {1, 1, "https://bank.example/", 2}, {1, 0, "https://bank.example/", 1},
        {1, 1, "proxys://bank.example/", 2}, {2, 0, "https://mix.example/", 1},
        {2, 1, "https://mix.example/", 2},   {0, 1, "http://plain.example/", 0},
        {1, 1, "http://plain.example/", 0},
    };
    for (const auto& c : kCases) {
        ShowSetSecurityIcon(c.state == 0 ? 2 : 0); // a different state first
        ShowSetPageSecurity(c.mode, c.validated, c.url);
        uint32_t calls = dev_standin_counts.securityCalls;
        ShowUpdateSecurityIcon(0);
        EXPECT_EQ(s()->security, c.state) << c.url << " " << c.mode << c.validated;
        EXPECT_EQ(dev_standin_counts.securityIcon, uint32_t(c.state)) << c.url;
        EXPECT_EQ(dev_standin_counts.securityCalls, calls + 1);
        ShowUpdateSecurityIcon(0);
        EXPECT_EQ(dev_standin_counts.securityCalls, calls + 1);
        ShowUpdateSecurityIcon(1);
        EXPECT_EQ(dev_standin_counts.securityCalls, calls + 2);
    }
}

// The entries of the stand-ins' log that show control's card events and prefetch left.
std::string card_events() {
    std::string out, log = engine_standin_log();
    for (size_t at = 0, end; (end = log.find(';', at)) != std::string::npos; at = end + 1) {
        std::string entry = log.substr(at, end - at);
        if (entry.rfind("NavDoEventAction", 0) == 0 || entry == "NavPrefetchNext") out += entry + ";";
    }
    engine_standin_reset_log();
    return out;
}

void show_card(NqMID* ctx, NqMID* deckMID, uint32_t card) {
    NavContext* c = NavContextLock(ctx);
    c->slave.contentBits = kContentReaderOpen;
    c->slave.currentDocumentMID = ptr_word(deckMID);
    c->slave.currentCard = decltype(c->slave.currentCard)(card);
    NavContextUnlock(ctx);
}

NqMID* gMovedCtx;
NqMID* gMovedDeck;
uint32_t gMovedTo;

// Showing a context runs the hidden card's onhide and the new card's onshow and asks for the
// deck's next links; the same card again runs nothing; an onshow that goes to another card has
// that card shown instead; clearing the page runs the shown card's onhide.
TEST_F(Show, CardEventsAroundAShow) {
    uint32_t one = 0, two = 0;
    NqMID* d = deck(kTwoCards, &one);
    deck(kTwoCards, &two, "two");
    NqMID* a = context();
    auto top_card = [&] { return ui()->numWindows ? ui()->windows[ui()->numWindows - 1].cardWord : 0u; };
    engine_standin_reset_log();
    show_card(a, d, one);
    EXPECT_EQ(ShowContext(ptr_word(a)), 1);
    EXPECT_EQ(card_events(), "NavDoEventAction 34;NavPrefetchNext;");
    EXPECT_EQ(top_card(), one);
    EXPECT_EQ(ShowContext(ptr_word(a)), 1);
    EXPECT_EQ(card_events(), "");
    show_card(a, d, two);
    EXPECT_EQ(ShowContext(ptr_word(a)), 1);
    EXPECT_EQ(card_events(), "NavDoEventAction 35;NavDoEventAction 34;NavPrefetchNext;");
    EXPECT_EQ(top_card(), two);
    // Card one's onshow goes to card two: shown again, card two it is.
    gMovedCtx = a;
    gMovedDeck = d;
    gMovedTo = two;
    engine_core_standin_set_event_action([](NqMID*, int32_t type) {
        if (type == 34) show_card(gMovedCtx, gMovedDeck, gMovedTo);
        return type == 34 ? 1 : 0;
    });
    show_card(a, d, one);
    EXPECT_EQ(ShowContext(ptr_word(a)), 0);
    EXPECT_EQ(card_events(), "NavDoEventAction 35;NavDoEventAction 34;");
    EXPECT_EQ(ShowContext(ptr_word(a)), 1);
    EXPECT_EQ(card_events(), "NavDoEventAction 34;NavPrefetchNext;");
    EXPECT_EQ(top_card(), two);
    engine_core_standin_set_event_action(nullptr);
    EXPECT_EQ(ShowContext(0), 1);
    EXPECT_EQ(card_events(), "NavDoEventAction 35;");
    EXPECT_EQ(ui()->numWindows, 0);
    EXPECT_EQ(ShowContext(0), 1); // nothing shown: no onhide
    EXPECT_EQ(card_events(), "");
}

// What an element's action is, read back from a compiled deck: the task inside a link before
// its href, an option's onpick in either form, nothing for an element without an action.
TEST_F(Show, ElementActions) {
    uint32_t card = 0;
    NqMID* d = deck("<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                    "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><card id=\"c\"><p>"
                    "<a href=\"http://h.example/x\">href</a>"
                    "<a href=\"#n\"><go href=\"t.wml\"/>task</a>"
                    "<anchor><prev/>back</anchor>"
                    "<a href=\"https://h.example/s\">secure</a>"
                    "<select name=\"s\"><option onpick=\"#picked\">one</option>"
                    "<option><onevent type=\"onpick\"><refresh/></onevent>two</option>"
                    "<option value=\"3\">three</option></select>"
                    "<b>bold</b></p></card></wml>",
                    &card);
    WBXMLDoc doc;
    ASSERT_TRUE(WmlDocOpen(&doc, static_cast<const uint8_t*>(NqMidGetPtr(d)), GlueGetMIDSize(d)));
    // The elements below the card (each element's children before theirs), and what their
    // action reads as.
    std::vector<std::string> got;
    std::vector<WBXMLDesc> stack{WBXMLDesc(card)};
    while (!stack.empty()) {
        WBXMLDesc e = stack.back();
        stack.pop_back();
        if (!WBXMLDescHasContent(e)) continue;
        std::vector<WBXMLDesc> kids;
        for (WBXMLDesc c = WBXMLFirstChild(&doc, e); WBXMLDescIsNode(c); c = WBXMLNextSibling(&doc, c))
            if (WBXMLDescKind(c) == kWBXMLElement) kids.push_back(c);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(*it);
        for (WBXMLDesc c : kids) {
            std::string name = WBXMLTagName(&doc, c);
            name = name.substr(name.find(':') + 1);
            if (name != "a" && name != "anchor" && name != "option" && name != "b" && name != "p") continue;
            WBXMLDesc action = ShowElementAction(&doc, c);
            std::string what = "none";
            if (WBXMLDescKind(action) == kWBXMLAttribute) {
                char value[64] = "";
                WBXMLGetAttributeValue(&doc, action, value, sizeof value);
                what = value;
            } else if (WBXMLDescIsNode(action) && WBXMLDescKind(action) == kWBXMLElement) {
                std::string task = WBXMLTagName(&doc, action);
                what = "<" + task.substr(task.find(':') + 1) + ">";
            }
            got.push_back(name + " " + what);
        }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"p none", "a http://h.example/x", "a <go>", "anchor <prev>",
                                             "a https://h.example/s", "b none", "option #picked",
                                             "option <refresh>", "option none"}));
    EXPECT_FALSE(WBXMLDescIsNode(ShowElementAction(nullptr, WBXMLDesc(card))));
}

// While suspended nothing is shown and the indicator is off; resuming shows it again.
TEST_F(Show, SuspendAndResume) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    UIShow(records({record(context(), 3, d, card)}), 1, 0);
    ShowSetPageSecurity(1, 1, "https://bank.example/");
    ShowUpdateSecurityIcon(0);
    ASSERT_EQ(dev_standin_counts.securityIcon, 2u);
    ShowSuspend(0);
    EXPECT_EQ(s()->enabled, 0);
    EXPECT_EQ(dev_standin_counts.securityIcon, 0u);
    EXPECT_EQ(ShowContext(0), 1); // ignored while suspended: the window stays
    EXPECT_EQ(ui()->numWindows, 1);
    uint32_t calls = dev_standin_counts.securityCalls;
    ShowSuspend(0); // already suspended: nothing
    EXPECT_EQ(dev_standin_counts.securityCalls, calls);
    ShowResume();
    EXPECT_EQ(s()->enabled, 1);
    EXPECT_EQ(dev_standin_counts.securityIcon, 2u);
    ShowSuspend(1); // and clear the page
    EXPECT_EQ(ui()->numWindows, 0);
    ShowResume();
}

// The shown page's timer variable comes from its context's card timer: set while it has one,
// gone when it has none.
TEST_F(Show, TransientVariablesFollowTheCardTimer) {
    NqMID* ctx = context();
    s()->shownContext = ptr_word(ctx);
    NavContextRetain(ctx); // the page's own reference, dropped with the page
    s()->shown = 1;
    NqMID* name = GlueMemNewFromBytes("t", 2);
    NavContext* c = NavContextLock(ctx);
    c->slave.timerName = ptr_word(name);
    c->slave.timerValue = 2500;
    NavContextUnlock(ctx);
    ShowUpdateVars();
    EXPECT_STREQ(VarsFindValueAny(ShowTransientVars(), "t"), "25");
    c = NavContextLock(ctx);
    c->slave.timerValue = -1;
    c->slave.timerName = 0;
    NavContextUnlock(ctx);
    ShowUpdateVars();
    EXPECT_EQ(VarsFindValueAny(ShowTransientVars(), "t"), nullptr);
    GlueMemRelease(name);
    ShowContext(0);
    EXPECT_EQ(s()->shownContext, 0u);
}

// The card timer's remaining time in tenths of a second under the timer's variable name.
TEST_F(Show, TimerVariable) {
    const struct {
        uint32_t ms;
        const char* value;
    } kCases[] = {{0, "0"}, {99, "0"}, {100, "1"}, {12345, "123"}, {4294967295u, "42949672"}};
    for (const auto& c : kCases) {
        ShowSetTimerVariable("left", c.ms);
        EXPECT_STREQ(VarsFindValueAny(ShowTransientVars(), "left"), c.value) << c.ms;
    }
    ShowReleasePage();
}

uint32_t gNow;
uint32_t now_ms() {
    return gNow;
}
uint32_t no_day() {
    return 0;
}
std::vector<int32_t> gScreens;
void on_screen(int32_t n) {
    gScreens.push_back(n);
}

class Splash : public Show {
  protected:
    void prepare() override {
        gNow = 1000;
        gScreens.clear();
        TimerSetClocks(now_ms, no_day);
        if (time_) NqConfigSetString("browser:splashtime", time_);
        else NqConfigDelete("browser:splashtime");
    }
    void TearDown() override {
        ShowSetListener(nullptr);
        NqConfigDelete("browser:splashtime");
        Show::TearDown();
        TimerSetClocks(nullptr, nullptr);
    }
    // The engine's timers after ms more milliseconds.
    void run(uint32_t ms) {
        gNow += ms;
        TimerFire();
    }
    std::vector<BrowserEvent> posted() {
        const auto* q = word_ptr<EventQueue>(browser_globals_ptr->mainQueue);
        return std::vector<BrowserEvent>(q->events, q->events + q->count);
    }
    const char* time_ = nullptr;
};

// Without the setting: each screen for 500 ms, then the kept events (65, then 96 with its URL)
// are posted.
TEST_F(Splash, TwoScreensOfFiveHundredMilliseconds) {
    static const ShowListener kListener{on_screen, nullptr};
    ShowSetListener(&kListener);
    size_t before = posted().size();
    SplashKeepEvent(65, 7);
    NqMID* launch = GlueMemNewFromBytes("http://launch.example/", 23); // the event takes it
    SplashKeepEvent(96, ptr_word(launch));
    EXPECT_EQ(SplashStart(1), 1);
    EXPECT_EQ(SplashStart(1), 0); // running already
    EXPECT_TRUE(SplashIsRunning());
    EXPECT_EQ(TimerRemaining(s()->splashTimer), 500u);
    run(499);
    EXPECT_EQ(gScreens, std::vector<int32_t>{1});
    run(1);
    EXPECT_EQ(gScreens, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(TimerRemaining(s()->splashTimer), 500u);
    run(500);
    EXPECT_FALSE(SplashIsRunning());
    EXPECT_EQ(s()->splashDone, 1);
    std::vector<BrowserEvent> events = posted();
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before].type, 65);
    EXPECT_EQ(events[before].code, 7u);
    EXPECT_EQ(events[before + 1].type, 96);
    EXPECT_EQ(events[before + 1].code, ptr_word(launch));
    EXPECT_EQ(s()->deferred96, 0u);
}

class NoSplash : public Splash {
  protected:
    void prepare() override {
        time_ = "0";
        Splash::prepare();
    }
};

TEST_F(NoSplash, ASplashTimeOfZeroShowsNothing) {
    static const ShowListener kListener{on_screen, nullptr};
    ShowSetListener(&kListener);
    EXPECT_EQ(SplashStart(1), 1);
    EXPECT_FALSE(SplashIsRunning());
    EXPECT_EQ(s()->splashScreen, 0);
    EXPECT_TRUE(gScreens.empty());
}

} // namespace
