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
void rec_close(uint32_t, uint32_t) {}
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
        {"attachment; filename=\"a.txt\"", "text/plain; name=b.txt", "http://h/c.txt", "a.txt", nullptr},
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
        if (c.disposition) MimeHeaderSetString(h, MimeHeaderNameToId("Content-Disposition"), c.disposition);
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
    EXPECT_EQ(ObjectIsLoading(0) | ObjectShowsMarkup(0) | ObjectIsPluginType(0) | ObjectAutoPlays(0), 0);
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

TEST_F(ObjectLoads, FocusVisibilityActivationAndPluginEvents) {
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
    PluginList card{};
    PluginListAppend(&card, a);
    PluginListAppend(&card, b);
    EXPECT_EQ(ObjectHandleEvent(128, 7, &card), 0);
    EXPECT_EQ(PluginInfoGet(a)->state, kPluginRunning);
    EXPECT_EQ(ObjectHandleEvent(129, 7, &card), 1);
    EXPECT_EQ(PluginInfoGet(a)->state, kPluginFailed);
    EXPECT_EQ(PluginInfoGet(b)->state, kPluginFailed);
    for (uint32_t r : {a, b})
        PluginInfoGet(r)->handle = 0; // the recording table holds nothing
    PluginListRelease(&card);
}

} // namespace
