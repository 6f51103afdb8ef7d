// Objects' data on the plug-in host's records: what is never fetched (empty data, "pict:", the
// objects and sound settings without the load-anyway bit), the stream handlers' states and
// failure codes (404, pictures refused by "browser:disable.images", a type no table takes), the
// text shown once the data is done, reuse by a later page of the same context, plug-in events
// failing a record, and focus codes 2 to the old object and then 1 to the new.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

uint32_t text_word(const std::string& s) {
    return ptr_word(GlueMemNewFromBytes(s.data(), int32_t(s.size()) + 1));
}

std::vector<std::string> g_calls;

// A table that records the calls an instance gets.
uint32_t rec_open(uint32_t record) {
    PluginInfoGet(record)->handle = 7;
    return 7;
}
int32_t rec_write(uint32_t, uint32_t) {
    return 1;
}
int32_t rec_end(uint32_t) {
    return 1;
}
void rec_size(uint32_t, uint32_t, int16_t*, int16_t*, int16_t) {}
void rec_draw(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void rec_stop(uint32_t, uint32_t, uint32_t record) {
    g_calls.push_back("stop " + std::to_string(record != 0));
}
void rec_show(uint32_t, uint32_t, uint32_t record) {
    g_calls.push_back("show " + std::to_string(record != 0));
}
void rec_close(uint32_t instance, uint32_t) {
    g_calls.push_back("close " + std::to_string(instance));
}
void rec_activate(uint32_t, uint32_t, uint32_t) {
    g_calls.push_back("activate");
}
void rec_focus(uint32_t, int32_t code, uint32_t owner) {
    g_calls.push_back("focus " + std::to_string(code) + " " + std::to_string(owner));
}
const PluginOps kRecording = {0,        rec_open, rec_write, rec_end,      rec_size, rec_draw,
                              rec_stop, rec_show, rec_close, rec_activate, rec_focus};

class ObjectLoads : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqConfigAdminStart();
        UIMemInit(); // the engine budget, for the room test of the headers
        for (const char* k :
             {"browser:disable.objects", "browser:disable.images", "browser:disable.sound"})
            BrowserConfigSetBool(k, 0, 0);
        owner_ = GlueMemAlloc(int32_t(sizeof(ObjectOwner)), 0);
        memset(NqMidGetPtr(owner_), 0, sizeof(ObjectOwner));
        owner()->kids = ptr_word(ActionSetNew());
        g_calls.clear();
        new_asserts();
    }
    void TearDown() override {
        for (NqMID* a : actions_)
            RequestRelease(a); // each gives its record back
        ActionSetFree(word_ptr<NqMID>(owner()->kids));
        for (uint32_t r : records_)
            PluginInfoRelease(word_ptr<NqMID>(r));
        GlueMemRelease(owner_);
        EXPECT_EQ(plugin_records_alive(), 0);
        EXPECT_EQ(plugin_text_states_alive(), 0);
        NqConfigAdminStop();
        Suite::TearDown();
    }
    ObjectOwner* owner() { return static_cast<ObjectOwner*>(NqMidGetPtr(owner_)); }
    uint32_t record(const char* src) {
        uint32_t r = ObjectNewPluginInfo(ptr_word(owner_));
        if (src) PluginInfoGet(r)->srcMID = text_word(src);
        records_.push_back(r);
        return r;
    }
    // An action as the request layer hands it to the stream handlers.
    NqMID* action_for(uint32_t r) {
        NqMID* a = RequestActionNew();
        GlueMemRetain(word_ptr<NqMID>(r));
        static_cast<RequestAction*>(NqMidGetPtr(a))->requesterMID = r;
        actions_.push_back(a);
        return a;
    }
    static int32_t status_of(NqMID* a) {
        return static_cast<RequestAction*>(NqMidGetPtr(a))->status;
    }
    static NqMID* headers(const char* type) {
        NqMID* h = MimeHeaderNew();
        MimeHeaderSetString(h, MimeHeaderNameToId("Content-Type"), type);
        return h;
    }
    NqMID* owner_ = nullptr;
    std::vector<uint32_t> records_;
    std::vector<NqMID*> actions_;
};

TEST_F(ObjectLoads, WhatIsNeverFetched) {
    const struct {
        const char* src;
        const char* setting;
        bool loadAnyway, sound;
        uint32_t state;
    } cases[] = {
        {nullptr, nullptr, false, false, kPluginIdle}, // no "data"
        {"", nullptr, false, false, kPluginIdle},      // an empty "data"
        {"pict:///core/arrow/down", nullptr, false, false, kPluginIdle},
        {"http://h/o.txt", "browser:disable.objects", false, false, kPluginFailed},
        {"http://h/s.wav", "browser:disable.sound", false, true, kPluginFailed},
    };
    for (const auto& c : cases) {
        if (c.setting) BrowserConfigSetBool(c.setting, 1, 0);
        uint32_t r = record(c.src);
        if (c.loadAnyway) PluginInfoGet(r)->playFlags |= kPluginLoadAnyway;
        EXPECT_EQ(ObjectLoad(r, &kObjectStream, 0, c.sound), nullptr) << (c.src ? c.src : "none");
        EXPECT_EQ(PluginInfoGet(r)->state, c.state) << (c.src ? c.src : "none");
        EXPECT_EQ(owner()->loads, 0);
        if (c.setting) BrowserConfigSetBool(c.setting, 0, 0);
    }
}

TEST_F(ObjectLoads, HeadersDecideOrFailWithTheirCode) {
    const struct {
        int32_t status;
        const char* type;
        const char* setting;
        int32_t actionStatus;
        uint32_t state;
    } cases[] = {
        {404, "text/plain", nullptr, 404, kPluginFailed},
        {200, "image/png", "browser:disable.images", kObjectNotSupported, kPluginFailed},
        {200, "audio/x-wav", "browser:disable.sound", kObjectNotSupported, kPluginFailed},
        {200, "text/plain", "browser:disable.objects", kObjectNotSupported, kPluginFailed},
        {200, "application/x-none", nullptr, kObjectNotSupported, kPluginFailed},
        {200, "image/png", nullptr, 0, kPluginHeaders},
        {200, "text/plain; charset=utf-8", nullptr, 0, kPluginHeaders},
    };
    for (const auto& c : cases) {
        if (c.setting) BrowserConfigSetBool(c.setting, 1, 0);
        uint32_t r = record("http://h/o");
        owner()->loads = 1;
        NqMID* a = action_for(r);
        NqMID* h = headers(c.type);
        EXPECT_EQ(ObjectOnHeaders(a, c.status, h), c.state == kPluginHeaders ? 1 : 0) << c.type;
        MimeHeaderFree(h);
        PluginInfo* p = PluginInfoGet(r);
        EXPECT_EQ(p->state, c.state) << c.type << " " << c.status;
        EXPECT_EQ(status_of(a), c.actionStatus) << c.type << " " << c.status;
        if (c.state == kPluginFailed) {
            EXPECT_EQ(p->handle, 0u) << "a failed object keeps its fallback, never an instance";
            EXPECT_EQ(owner()->loads, 0) << "the failed load is no longer in flight";
        }
        if (c.setting) BrowserConfigSetBool(c.setting, 0, 0);
    }
}

// The parameters the headers give the object: "charset" and "boundary" of the type, and its
// "name": the disposition's file name first, then the type's name, then the content location.
TEST_F(ObjectLoads, HeaderParametersReachTheObjectsParameters) {
    const struct {
        const char* disposition;
        const char* type;
        const char* location;
        const char* name; // null: none
        const char* charset;
    } cases[] = {
        {"attachment; filename=\"a.txt\"", "text/plain; name=b.txt", "http://h/c.txt", "a.txt",
         nullptr},
        {"inline", "text/plain; charset=utf-8; name=b.txt", "http://h/c.txt", "b.txt", "utf-8"},
        {nullptr, "text/plain", "http://h/c.txt", "http://h/c.txt", nullptr},
        {nullptr, "text/plain", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        uint32_t r = record("http://h/o");
        owner()->loads = 1;
        NqMID* a = action_for(r);
        NqMID* h = headers(c.type);
        if (c.disposition)
            MimeHeaderSetString(h, MimeHeaderNameToId("Content-Disposition"), c.disposition);
        if (c.location) MimeHeaderSetString(h, MimeHeaderNameToId("Content-Location"), c.location);
        EXPECT_EQ(ObjectOnHeaders(a, 200, h), 1);
        MimeHeaderFree(h);
        const uint32_t params = PluginInfoGet(r)->params;
        const char* name = PluginParamListFind(params, "name");
        const char* charset = PluginParamListFind(params, "charset");
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        if (c.charset) {
            EXPECT_STREQ(charset, c.charset);
        } else {
            EXPECT_EQ(charset, nullptr);
        }
    }
}

// The small questions about an object: loading until it runs, markup shown by a running text
// instance, a plug-in type by its flag, auto-play as asked; no record answers none of them, and
// a drawable without one can show inline.
TEST_F(ObjectLoads, TheSmallQuestions) {
    NqService_AddDevContent("application/x-streamed", 0x800);
    const struct {
        const char* type;
        uint32_t state;
        bool running, autoPlay;
        int32_t loading, markup, pluginType, autoPlays;
    } cases[] = {
        {"text/plain", kPluginIdle, false, false, 1, 0, 0, 0},
        {"text/plain", kPluginData, false, false, 1, 0, 0, 0},
        {"text/plain", kPluginRunning, true, false, 0, 1, 0, 0},
        {"image/png", kPluginRunning, true, false, 0, 0, 0, 0},
        {"application/x-streamed", kPluginHeaders, false, true, 1, 0, 1, 1},
        {"text/plain", kPluginFailed, false, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.state));
        uint32_t r = record("http://h/o");
        PluginInfo* p = PluginInfoGet(r);
        p->typeMID = text_word(c.type);
        p->state = c.state;
        if (c.running) p->handle = 1; // stands for a running instance; taken away below
        if (c.autoPlay) p->playFlags |= kPluginAutoPlay;
        EXPECT_EQ(ObjectIsLoading(r), c.loading);
        EXPECT_EQ(ObjectShowsMarkup(r), c.markup);
        EXPECT_EQ(ObjectIsPluginType(r), c.pluginType);
        EXPECT_EQ(ObjectAutoPlays(r), c.autoPlays);
        PluginInfoGet(r)->handle = 0;
    }
    EXPECT_EQ(
        ObjectIsLoading(0) | ObjectShowsMarkup(0) | ObjectIsPluginType(0) | ObjectAutoPlays(0), 0);
    EXPECT_EQ(ObjectGetPluginInfo(nullptr), 0u);
    EXPECT_EQ(ObjectDrawableCanShowInline(nullptr), 1);
    NqService_RemoveDevContent("application/x-streamed");
}

TEST_F(ObjectLoads, TextIsShownAndALaterPageReusesTheData) {
    uint32_t first = record("http://h/o.txt");
    NqMID* a = action_for(first);
    RequestRetain(a); // the set's reference
    ActionSetPut(
        word_ptr<NqMID>(owner()->kids), false,
        RequestCacheKey(kRequestGet, word_ptr<NqMID>(PluginInfoGet(first)->srcMID), nullptr), a);
    owner()->loads = 1;
    NqMID* h = headers("text/plain");
    ASSERT_EQ(ObjectOnHeaders(a, 200, h), 1);
    MimeHeaderFree(h);
    for (const char* chunk : {"hello ", "world"}) {
        uint32_t d = text_word(chunk);
        NqMID* m = word_ptr<NqMID>(d);
        GlueMemResize(m, int32_t(strlen(chunk)), 0); // the bytes without a NUL
        EXPECT_EQ(ObjectOnData(a, m), 1);
        EXPECT_EQ(PluginInfoGet(first)->state, kPluginData);
        GlueMemRelease(m);
    }
    static_cast<RequestAction*>(NqMidGetPtr(a))->status = 200;
    ObjectOnDone(a, 200);
    PluginInfo* p = PluginInfoGet(first);
    EXPECT_EQ(p->state, kPluginRunning);
    EXPECT_EQ(owner()->loads, 0);
    EXPECT_EQ(owner()->refreshes, 1);
    EXPECT_STREQ(PluginTextOf(p->handle), "hello world");
    // A second page of the context: the data without a request, even with objects disabled
    // when the record has the load-anyway bit.
    BrowserConfigSetBool("browser:disable.objects", 1, 0);
    uint32_t second = record("http://h/o.txt");
    PluginInfoGet(second)->typeMID = text_word("text/plain");
    PluginInfoGet(second)->playFlags |= kPluginLoadAnyway;
    EXPECT_EQ(ObjectLoad(second, &kObjectStream, 0, 0), a) << "the first page's load";
    p = PluginInfoGet(second);
    EXPECT_EQ(p->state, kPluginRunning);
    EXPECT_EQ(owner()->loads, 0) << "no request";
    EXPECT_STREQ(PluginTextOf(p->handle), "hello world");
    EXPECT_EQ(p->length, 11);
    // Without the bit the setting keeps it away.
    uint32_t third = record("http://h/o.txt");
    EXPECT_EQ(ObjectLoad(third, &kObjectStream, 0, 0), nullptr);
    EXPECT_EQ(PluginInfoGet(third)->state, kPluginFailed);
}

TEST_F(ObjectLoads, FocusVisibilityAndActivation) {
    uint32_t a = record("http://h/a"), b = record("http://h/b");
    for (uint32_t r : {a, b}) {
        PluginInfoGet(r)->plugin = ptr_word(&kRecording);
        ObjectStartInstance(r, nullptr);
        ASSERT_EQ(PluginInfoGet(r)->state, kPluginRunning);
    }
    ObjectFocusChanged(a, b);
    ObjectShowHide(a, 1, 1); // the first call only records
    ObjectShowHide(a, 0, 1);
    ObjectShowHide(a, 0, 1); // no change
    ObjectShowHide(a, 1, 0); // an empty box: nothing
    ObjectShowHide(a, 1, 1);
    ObjectActivate(b);
    const std::string owner = std::to_string(ptr_word(owner_));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"focus 2 " + owner, "focus 1 " + owner, "stop 1",
                                                 "show 1", "activate"}));
    for (uint32_t r : {a, b})
        PluginInfoGet(r)->handle = 0; // the recording table holds nothing
}

// Object boxes of a card's list, built through the drawable calls: each holds one reference
// on its record, as layout leaves them.
class ObjectBoxes : public ObjectLoads {
  protected:
    void SetUp() override {
        ObjectLoads::SetUp();
        list_ = DrawListNew(176, 208);
    }
    void TearDown() override {
        DrawListFree(list_);
        glue_standin_set_net(nullptr, nullptr);
        ObjectLoads::TearDown();
    }
    // A box of the kind holding the record (kind 24: a picture played by a plug-in); its index.
    int32_t box(uint32_t kind, uint32_t record, bool asImage = false) {
        uint32_t h = DrawableNew(nullptr, kind, 0);
        auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)));
        PluginInfoRetain(word_ptr<NqMID>(record));
        if (ObjectPart* op = GetObjectData(d)) {
            op->pluginInfo = record;
            op->prepared = 1;
            op->showAsImage = asImage ? 1 : 0;
        } else {
            GetImageData_(d)->pluginInfo = record;
        }
        DrawListAppend(list_, h);
        return list_->count - 1;
    }
    // A record running on the recording table as instance `instance`.
    uint32_t running(const char* src, uint32_t instance) {
        uint32_t r = record(src);
        PluginInfo* p = PluginInfoGet(r);
        p->plugin = ptr_word(&kRecording);
        p->handle = instance;
        p->state = kPluginRunning;
        return r;
    }
    Drawable* at(int32_t i) {
        Drawable* d = DrawListLockItem(list_, i);
        DrawListUnlockItem(list_, i);
        return d;
    }
    DrawList* list_ = nullptr;
};

// A shown list starts each running instance once (slot 7); hiding the list stops the started
// ones (slot 6), once; shown again they start again. A record without an instance, or an
// object shown as a picture, is never told.
TEST_F(ObjectBoxes, InstancesStartOnceWhileShownAndStopWhenHidden) {
    const uint32_t a = running("http://h/a", 11), b = running("http://h/b", 12),
                   picture = running("http://h/p", 13);
    box(kKindObject, a);
    box(kKindObject, record("http://h/idle"));
    box(kKindImg, b);
    box(kKindObject, picture, true);
    DrawListStartObjects(list_);
    DrawListStartObjects(list_); // already started: nothing
    EXPECT_EQ(g_calls, (std::vector<std::string>{"show 1", "show 1"}));
    EXPECT_TRUE(at(0)->flags & kDrawObjectStarted);
    EXPECT_FALSE(at(1)->flags & kDrawObjectStarted);
    g_calls.clear();
    DrawListSuspend(list_); // the page is hidden
    DrawListSuspend(list_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stop 1", "stop 1"}));
    g_calls.clear();
    DrawListStartObjects(list_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"show 1", "show 1"}));
    // Suspended instances are not called.
    g_calls.clear();
    DrawListStopObjects(list_);
    PluginInfoGet(a)->suspended = 1;
    DrawListStartObjects(list_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stop 1", "stop 1", "show 1"}));
    for (uint32_t r : {a, b, picture})
        PluginInfoGet(r)->handle = 0;
}

// While a hidden page's instances are stopped, a load of the card that ends does not lay the
// card out (its objects would start under the page shown): the refresh is held until every
// stopped instance runs again, then taken once; a draw list cleared drops count and mark. With
// nothing stopped the card is refreshed at once.
TEST_F(ObjectBoxes, ACardsRefreshWaitsForItsStoppedInstances) {
    owner()->context = 0x5A5A0; // a card context no window shows: the relayout finds nothing
    const uint32_t a = running("http://h/a", 71), b = running("http://h/b", 72);
    box(kKindObject, a);
    box(kKindImg, b);
    const uint32_t late = record("http://h/late");
    auto load_ends = [&] { // a load of the card fails: the owner's refresh is asked for
        owner()->loads = 1;
        ObjectFail(action_for(late), late, 404);
    };
    DrawListStartObjects(list_);
    load_ends();
    EXPECT_EQ(owner()->refreshes, 1) << "nothing stopped: at once";
    DrawListSuspend(list_); // the page hidden
    EXPECT_EQ(ObjectStoppedCount(), 2);
    load_ends();
    EXPECT_EQ(owner()->refreshes, 1) << "held";
    EXPECT_EQ(ObjectHeldRefresh(), owner()->context);
    EXPECT_EQ(ObjectTakeHeldRefresh(), 0u) << "not while instances are stopped";
    ObjectStart(at(0)); // one of the two again: still held
    EXPECT_EQ(ObjectStoppedCount(), 1);
    EXPECT_EQ(ObjectHeldRefresh(), owner()->context);
    at(0)->flags |= kDrawObjectStarted;
    DrawListStartObjects(list_); // the other: the count is 0 and the held refresh taken
    EXPECT_EQ(ObjectStoppedCount(), 0);
    EXPECT_EQ(ObjectHeldRefresh(), 0u);
    DrawListStartObjects(list_); // nothing stopped: the count stays at 0
    EXPECT_EQ(ObjectStoppedCount(), 0);
    // Stopped again and held; another list cleared drops both.
    DrawListSuspend(list_);
    load_ends();
    EXPECT_EQ(ObjectHeldRefresh(), owner()->context);
    DrawList* other = DrawListNew(176, 208);
    DrawListFree(other);
    EXPECT_EQ(ObjectStoppedCount(), 0);
    EXPECT_EQ(ObjectHeldRefresh(), 0u);
    for (uint32_t r : {a, b})
        PluginInfoGet(r)->handle = 0;
}

// Scrolling tells each object whether its box is in the view: one scrolled out stops (its
// inline view hidden), one scrolled in is shown again, once each; a background sound is never
// told (it plays on whatever part of the page shows).
TEST_F(ObjectBoxes, ScrollingHidesAndShowsTheObjectsOutOfAndIntoTheView) {
    const uint32_t top = running("http://h/top", 61), low = running("http://h/low", 62),
                   sound = running("http://h/s.wav", 63);
    PluginParamListAdd(&PluginInfoGet(sound)->params, "background", "true");
    const struct {
        uint32_t record;
        int16_t y;
    } boxes[] = {{top, 10}, {low, 400}, {sound, 500}};
    for (const auto& b : boxes) {
        Drawable* d = at(box(kKindObject, b.record));
        d->y = b.y;
        d->width = 40;
        d->height = 30;
    }
    list_->height = 200;
    DrawListStartObjects(list_); // each started; where each stands is recorded
    EXPECT_EQ(g_calls, (std::vector<std::string>{"show 1", "show 1", "show 1"}));
    EXPECT_EQ(PluginInfoGet(top)->visibility, kPluginShown);
    EXPECT_EQ(PluginInfoGet(low)->visibility, kPluginHidden);
    EXPECT_EQ(PluginInfoGet(sound)->visibility, kPluginVisibilityUnset);
    const struct {
        int16_t scrollY;
        std::vector<std::string> calls;
    } steps[] = {
        {30, {}},                  // the top one still shows its lower part
        {100, {"stop 1"}},         // the top one out
        {380, {"show 1"}},         // the low one in
        {390, {}},                 // no change
        {0, {"show 1", "stop 1"}}, // back: the top one in, the low one out
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.scrollY);
        g_calls.clear();
        list_->scrollY = s.scrollY;
        DrawListObjectsVisibility(list_);
        EXPECT_EQ(g_calls, s.calls);
    }
    EXPECT_EQ(PluginInfoGet(sound)->visibility, kPluginVisibilityUnset) << "never told";
    for (uint32_t r : {top, low, sound})
        PluginInfoGet(r)->handle = 0;
}

// A plug-in event (type 129) fails the record of its instance among the card's objects, and
// only that one; other types are not taken; a card without lists takes it all the same.
TEST_F(ObjectBoxes, PluginEventsFailTheirObjectInTheCard) {
    const uint32_t a = running("http://h/a", 21), b = running("http://h/b", 22);
    box(kKindObject, a);
    box(kKindImg, b);
    EXPECT_EQ(ObjectHandleEvent(128, 22, list_), 0);
    EXPECT_EQ(PluginInfoGet(b)->state, kPluginRunning);
    EXPECT_EQ(ObjectHandleEvent(129, 22, list_), 1);
    EXPECT_EQ(PluginInfoGet(b)->state, kPluginFailed);
    EXPECT_EQ(PluginInfoGet(a)->state, kPluginRunning);
    EXPECT_EQ(ObjectHandleEvent(129, 99, list_), 1);
    EXPECT_EQ(ObjectHandleEvent(129, 21, nullptr), 1);
    EXPECT_EQ(PluginInfoGet(a)->state, kPluginRunning);
    EXPECT_FALSE(ObjectShowsInstance(b)) << "a failed object shows its fallback";
    for (uint32_t r : {a, b})
        PluginInfoGet(r)->handle = 0;
}

// The requests the engine starts, answered by the test: URL and reload bit. The action takes
// the record over as RequestStart does (its references pass to the action).
std::vector<std::pair<std::string, int32_t>> g_starts;
std::vector<NqMID*>* g_started = nullptr;
NqMID* start_hook(const RequestAction* record) {
    NqMID* action = RequestActionNew();
    memcpy(NqMidGetPtr(action), record, sizeof *record);
    g_starts.emplace_back(
        static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(record->request.urlMID))),
        record->request.cacheFlags);
    g_started->push_back(action);
    return action;
}

// Reloading an object: its instance is destroyed (slot 8) with the data it had, the record is
// idle and its data is fetched again past the cache, even when the context's loads already
// hold it (they kept the old data, and the object stayed empty); a load still in flight is not
// started twice; an object shown as a picture, or one without a source, is not reloaded here.
TEST_F(ObjectBoxes, ReloadDestroysTheInstanceAndFetchesAgain) {
    g_starts.clear();
    g_started = &actions_;
    glue_standin_set_net(start_hook, nullptr);
    const uint32_t r = running("http://h/o.txt", 31);
    PluginInfoGet(r)->dataMID = text_word("old data");
    const int32_t i = box(kKindObject, r);
    at(i)->flags |= kDrawObjectStarted;
    // The context's loads: this object's first load, done with its data.
    NqMID* first = action_for(r);
    static_cast<RequestAction*>(NqMidGetPtr(first))->status = 200;
    const uint32_t key =
        RequestCacheKey(kRequestGet, word_ptr<NqMID>(PluginInfoGet(r)->srcMID), nullptr);
    RequestRetain(first);
    NqMID* kids = word_ptr<NqMID>(owner()->kids);
    ActionSetPut(kids, false, key, first);
    ASSERT_TRUE(
        ActionSetStoreData(kids, key, word_ptr<NqMID>(text_word("old data")), nullptr, false));

    EXPECT_EQ(ObjectReload(at(i)), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"close 31"}));
    PluginInfo* p = PluginInfoGet(r);
    EXPECT_EQ(p->handle, 0u);
    EXPECT_EQ(p->state, kPluginIdle);
    EXPECT_EQ(p->dataMID, 0u) << "the old data is not given to the new instance";
    EXPECT_FALSE(at(i)->flags & kDrawObjectStarted);
    ASSERT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(g_starts[0], std::make_pair(std::string("http://h/o.txt"), 1)) << "past the cache";
    EXPECT_EQ(owner()->loads, 1);
    EXPECT_NE(ActionSetFind(kids, key), first) << "the new load replaces the old one";
    EXPECT_EQ(ActionSetFindData(kids, key), nullptr) << "no old data left for later pages";

    // Again while that load is in flight: nothing more is started.
    g_calls.clear();
    EXPECT_EQ(ObjectReload(at(i)), 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_starts.size(), 1u);

    // A failed load (404) is fetched again too.
    static_cast<RequestAction*>(NqMidGetPtr(ActionSetFind(kids, key)))->status = 404;
    EXPECT_EQ(ObjectReload(at(i)), 1);
    EXPECT_EQ(g_starts.size(), 2u);

    const int32_t picture = box(kKindObject, running("http://h/p.png", 32), true);
    const int32_t bare = box(kKindObject, record(nullptr));
    EXPECT_EQ(ObjectReload(at(picture)), 0);
    EXPECT_EQ(ObjectReload(at(bare)), 0);
    EXPECT_EQ(ObjectReload(nullptr), 0);
    EXPECT_EQ(g_starts.size(), 2u);
    PluginInfoGet(ObjectGetPluginInfo(at(picture)))->handle = 0;
}

// The request of an object's data holds references of its own on what the record gave it (the
// request layer takes the record's words over and releases them when the action ends): the
// record keeps its source URL once the load is over.
TEST_F(ObjectBoxes, AnObjectsRequestHoldsItsOwnReferences) {
    g_starts.clear();
    g_started = &actions_;
    glue_standin_set_net(start_hook, nullptr);
    const uint32_t r = record("http://h/o.txt");
    NqMID* src = word_ptr<NqMID>(PluginInfoGet(r)->srcMID);
    const int32_t uses = GlueMemGetUseCount(src);
    NqMID* a = ObjectLoad(r, &kObjectStream, 0, 0);
    ASSERT_NE(a, nullptr);
    // The load ends: the context's set lets it go (and its copy of the URL), then the request
    // layer.
    ActionSetRemove(word_ptr<NqMID>(owner()->kids), RequestCacheKey(kRequestGet, src, nullptr));
    EXPECT_EQ(GlueMemGetUseCount(src), uses + 1) << "the request's own reference";
    ASSERT_EQ(actions_.back(), a);
    actions_.pop_back();
    RequestRelease(a);
    EXPECT_EQ(GlueMemGetUseCount(src), uses);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(src)), "http://h/o.txt");
}

// Freeing an object box: its alternative text, picture and record references go, the
// instance stopped first when asked; the record lives on while others hold it.
TEST_F(ObjectBoxes, FreeingABoxGivesBackWhatItHolds) {
    for (int32_t stop : {0, 1}) {
        SCOPED_TRACE(stop);
        g_calls.clear();
        const uint32_t r = running("http://h/o", 41);
        const int32_t i = box(kKindObject, r);
        Drawable* d = at(i);
        d->text = text_word("alternative");
        NqMID* alt = word_ptr<NqMID>(d->text);
        GlueMemRetain(alt); // watched
        GetImageData_(d)->imageMID = text_word("picture bytes");
        NqMID* picture = word_ptr<NqMID>(GetImageData_(d)->imageMID);
        GlueMemRetain(picture);
        const int32_t uses = GlueMemGetUseCount(word_ptr<NqMID>(r));
        ObjectFree(d, stop);
        EXPECT_EQ(d->text, 0u);
        EXPECT_EQ(GetImageData_(d)->imageMID, 0u);
        EXPECT_EQ(GetObjectData(d)->pluginInfo, 0u);
        EXPECT_EQ(GlueMemGetUseCount(alt), 1);
        EXPECT_EQ(GlueMemGetUseCount(picture), 1);
        EXPECT_EQ(GlueMemGetUseCount(word_ptr<NqMID>(r)), uses - 1);
        EXPECT_EQ(g_calls, stop ? std::vector<std::string>{"stop 1"} : std::vector<std::string>{});
        GlueMemRelease(alt);
        GlueMemRelease(picture);
        ObjectFree(d, stop); // a second free finds nothing
        PluginInfoGet(r)->handle = 0;
    }
}

} // namespace
