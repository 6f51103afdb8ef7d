// The plug-in host and the glue's plug-in instances: inline text cut at 4096 characters and
// replaced when not UTF-8, parameters (first name wins, bounded, copied), the image table's
// success, shared records, the choice of tables, and the glue's background sound, volume and
// loop values, seek and read, the content object a service reads through its push or seekable
// source, and release while a service answer is outstanding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/glue/tv_plugin.h"
#include "browser/engine/glue/tv_plugin_content.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/audio/NqAudioProxy.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/transfer/nq_content_sink.h"
#include "browser/framework/view/NqView.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

constexpr const char* kBoxType = "application/x-test-box";
constexpr const char* kSoundType = "audio/x-test-sound";

uint32_t text_word(const std::string& s) {
    NqMID* m = GlueMemNewFromBytes(s.data(), int32_t(s.size()) + 1);
    return ptr_word(m);
}

// n euro signs (three bytes each in UTF-8).
std::string euros(int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; i++)
        s += "\xE2\x82\xAC";
    return s;
}

uint32_t no_sink(int32_t, const char*, void*, NqEvent*) {
    return 0;
}

// A plug-in service that takes every request (its answer is the test's to give).
NqEventSink* g_service = nullptr;
uint32_t service_sink(int32_t, const char*, void*, NqEvent*) {
    return g_service ? g_service->getSinkID() : 0;
}

// An audio player that records what it was told.
class FakeAudio : public NqAudioObject {
  public:
    void play(int32_t, int32_t) override { playing = true, plays++; }
    void stop(int32_t, int32_t) override { playing = false; }
    void rewind(int32_t, int32_t) override {}
    bool isPlaying(int32_t, int32_t) override { return playing; }
    void setVolume(int32_t v, int32_t) override { volume = v; }
    bool playing = false;
    int32_t plays = 0, volume = -1;
};

class FakeFactory : public TVPluginFactory {
  public:
    explicit FakeFactory(uint32_t f) : fFlags(f) {}
    uint32_t flags() const override { return fFlags; }
    NqAudioObject* audioPlayer() override {
        auto* a = new FakeAudio();
        last = a;
        return a;
    }
    void execute(TVPluginBuffer* b, const NqMetaData*) override { executed = b ? b->size() : -1; }
    uint32_t fFlags;
    FakeAudio* last = nullptr;
    int32_t executed = -2;
};

// The service's answer as the instance receives it.
void answer(uint32_t instance, TVPluginFactory* factory) {
    TVPluginInstance* p = word_ptr<TVPluginInstance>(instance);
    NqEvent reply(4, p->getSinkID());
    if (factory) reply.addRefCnt(kTVPluginFactory, factory);
    p->HandleEvent(&reply);
}

class PluginHost : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqConfigAdminStart();
        g_service = new NqEventSink();
        NqService::RegisterFactoryForType(kBoxType, service_sink, false, 0x1000);
        NqService::RegisterFactoryForType(kSoundType, service_sink, false, 0x1000 | 0x8);
        BrowserConfigSetBool("browser:disable.sound", 0, 0);
        records_ = plugin_records_alive();
        new_asserts(); // the service's sink lives outside any event queue here
    }
    void TearDown() override {
        EXPECT_EQ(plugin_records_alive(), records_) << "records left";
        EXPECT_EQ(plugin_text_states_alive(), 0);
        EXPECT_EQ(tv_plugin_instances_alive(), 0);
        EXPECT_EQ(gNqBackgroundAudioCount, 0);
        NqService::UnregisterContentHandler(kBoxType);
        NqService::UnregisterContentHandler(kSoundType);
        g_service->Release();
        g_service = nullptr;
        NqConfigAdminStop();
        Suite::TearDown();
    }
    // A record of the type, opened through its table.
    uint32_t opened(const char* type, const PluginOps** ops) {
        uint32_t r = PluginInfoCreate(0);
        PluginInfo* p = PluginInfoGet(r);
        p->typeMID = text_word(type);
        *ops = PluginOpsForTypeText(type);
        p->plugin = *ops ? ptr_word(*ops) : 0;
        if (*ops) (*ops)->open(r);
        return r;
    }
    int32_t records_ = 0;
};

TEST_F(PluginHost, TextObjectsAreCutAt4096AndCheckedAsUtf8) {
    const struct {
        std::string chunks[3];
        std::string shown;
    } cases[] = {
        {{std::string(5000, 'a'), "", ""}, std::string(4096, 'a')},
        {{std::string(4000, 'b'), std::string(200, 'c'), "dd"},
         std::string(4000, 'b') + std::string(96, 'c')},
        {{"caf\xC3\xA9", " ok", ""}, "caf\xC3\xA9 ok"},
        {{"bad \xC3", "(", ""}, TVGetResource(5128)},
        {{"\xE2\x82", "", ""}, TVGetResource(5128)},
        // The limit falls inside a character: the text stops before it, still UTF-8 (1365
        // three-byte characters are 4095 bytes), rather than being replaced as broken.
        {{euros(2000), "", ""}, euros(1365)},
        {{std::string(4094, 'e'), "\xE2\x82\xAC", "f"}, std::string(4094, 'e')},
    };
    for (const auto& c : cases) {
        const PluginOps* ops = nullptr;
        uint32_t r = opened("text/plain", &ops);
        ASSERT_EQ(ops, &kPluginTextOps);
        for (const auto& chunk : c.chunks) {
            if (chunk.empty()) continue;
            uint32_t d = text_word(chunk);
            EXPECT_EQ(ops->write(r, d), 1);
            GlueMemRelease(word_ptr<NqMID>(d));
        }
        uint32_t instance = PluginInfoGet(r)->handle;
        int16_t w = -1, h = -1;
        ops->size(instance, 0, &w, &h, 200);
        EXPECT_EQ(w, 0) << "no size before the end of data";
        EXPECT_EQ(h, 0);
        EXPECT_EQ(ops->end(r), 1);
        EXPECT_EQ(PluginTextOf(instance), c.shown);
        EXPECT_EQ(ops->write(r, text_word("late")), 0) << "nothing after the end of data";
        PluginInfoRelease(word_ptr<NqMID>(r));
    }
    new_asserts();
}

TEST_F(PluginHost, ParametersKeepTheFirstOfEqualNamesAndAreCopiedAndBounded) {
    uint32_t list = 0;
    char name[8] = "src";
    EXPECT_EQ(PluginParamListAdd(&list, name, "first"), 1);
    EXPECT_EQ(PluginParamListAdd(&list, "src", "second"), 1);
    EXPECT_EQ(PluginParamListAdd(&list, "sr", "short"), 1);
    strcpy(name, "XXX");
    EXPECT_STREQ(PluginParamListFind(list, "src"), "first") << "the list keeps its own copy";
    EXPECT_STREQ(PluginParamListFind(list, "sr"), "short");
    EXPECT_EQ(PluginParamListCount(list), 2);
    std::string longValue(5000, 'v');
    EXPECT_EQ(PluginParamListAdd(&list, "long", longValue.c_str()), 1);
    EXPECT_EQ(strlen(PluginParamListFind(list, "long")), size_t(kPluginMaxParamText));
    for (int32_t i = PluginParamListCount(list); i < kPluginMaxParams; i++)
        EXPECT_EQ(PluginParamListAdd(&list, ("n" + std::to_string(i)).c_str(), "x"), 1);
    EXPECT_EQ(PluginParamListAdd(&list, "one-too-many", "x"), 0);
    EXPECT_EQ(PluginParamListCount(list), kPluginMaxParams);
    // The device array pairs the locked texts and ends with two nulls.
    uint32_t array = PluginParamArrayNew(list);
    PluginParamArrayFill(list, array);
    auto* dev = static_cast<PluginDevParam*>(NqMidGetPtr(word_ptr<NqMID>(array)));
    EXPECT_STREQ(dev[0].name, "src");
    EXPECT_STREQ(dev[0].value, "first");
    EXPECT_EQ(dev[kPluginMaxParams].name, nullptr);
    EXPECT_EQ(dev[kPluginMaxParams].value, nullptr);
    PluginParamArrayDone(list, array);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
    PluginParamListRelease(list);
}

TEST_F(PluginHost, TablesByType) {
    const struct {
        const char* type;
        const PluginOps* ops;
    } cases[] = {
        {"image/png", &kPluginImageOps}, {"text/plain", &kPluginTextOps},
        {"text/html", &kPluginTextOps},  {kBoxType, &kPluginExternalOps},
        {"application/x-none", nullptr}, {"application/octet-stream", nullptr},
        {"TEXT/plain", nullptr},         {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginOpsForTypeText(c.type), c.ops) << c.type;
    // An external type is a plug-in type that is no picture (a picture played by a plug-in is
    // the image drawables').
    NqService_AddDevContent("image/x-test-played", 0x1000 | 0x4);
    ASSERT_EQ(ContentTypeGetFlags(ContentTypeFromString("image/x-test-played")) & 0x1004, 0x1004u);
    const struct {
        const char* type;
        int32_t external;
    } kinds[] = {{kBoxType, 1},    {kSoundType, 1},   {"image/x-test-played", 0},
                 {"image/png", 0}, {"text/plain", 0}, {"application/x-none", 0}};
    for (const auto& k : kinds) {
        uint32_t r = PluginInfoCreate(0);
        PluginInfoGet(r)->typeMID = text_word(k.type);
        EXPECT_EQ(PluginIsExternalType(r), k.external) << k.type;
        PluginInfoRelease(word_ptr<NqMID>(r));
    }
    EXPECT_EQ(PluginIsExternalType(0), 0);
    NqService_RemoveDevContent("image/x-test-played");
    // A plug-in type with nothing registered gets no table.
    NqService::UnregisterContentHandler(kBoxType);
    EXPECT_EQ(PluginOpsForTypeText(kBoxType), nullptr);
    // text/html is never a plug-in's, registered or not.
    NqService::RegisterFactoryForType("text/html", no_sink, true, 0);
    int32_t kind = 7;
    EXPECT_FALSE(TVPluginIsSupported("text/html", &kind));
    NqService::UnregisterContentHandler("text/html");
    NqService::RegisterFactoryForType(kBoxType, service_sink, false, 0x1000);
    EXPECT_TRUE(TVPluginIsSupported(kBoxType, &kind));
    EXPECT_EQ(kind, 0) << "an inline type";
}

TEST_F(PluginHost, ImageTableSucceedsAndDoesNothing) {
    const PluginOps* ops = nullptr;
    uint32_t r = opened("image/gif", &ops);
    ASSERT_EQ(ops, &kPluginImageOps);
    EXPECT_EQ(ops->open(r), 1u);
    uint32_t d = text_word("GIF89a");
    EXPECT_EQ(ops->write(r, d), 1);
    EXPECT_EQ(ops->end(r), 1);
    int16_t w = 5, h = 6;
    ops->size(1, 0, &w, &h, 100);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    GlueMemRelease(word_ptr<NqMID>(d));
    PluginInfoRelease(word_ptr<NqMID>(r));
}

TEST_F(PluginHost, SharedRecordsLiveUntilTheLastRelease) {
    const PluginOps* ops = nullptr;
    uint32_t r = opened("text/plain", &ops);
    PluginList list{};
    ASSERT_EQ(PluginListAppend(&list, r), 1);
    PluginInfoRelease(word_ptr<NqMID>(r)); // the list's reference remains
    EXPECT_EQ(plugin_records_alive(), records_ + 1);
    EXPECT_EQ(plugin_text_states_alive(), 1);
    PluginListRetain(&list);
    PluginList copy = list;
    PluginListRelease(&copy); // shared: only the count drops
    EXPECT_EQ(plugin_records_alive(), records_ + 1);
    PluginListCloseAll(&list);
    EXPECT_EQ(plugin_text_states_alive(), 0) << "closing ends the instance";
    EXPECT_EQ(PluginInfoGet(r)->handle, 0u);
    PluginListRelease(&list);
    EXPECT_EQ(list.info, 0u);
    EXPECT_EQ(plugin_records_alive(), records_);
}

TEST_F(PluginHost, OnlyTheFirstBackgroundSoundPlays) {
    auto* factory = new FakeFactory(TVPluginFactory::kAudio_Flag);
    const PluginDevParam params[] = {{"background", "true"}, {nullptr, nullptr}};
    uint32_t a = TVPluginNew(-1, kSoundType, "http://x/a.wav", params, 1);
    uint32_t b = TVPluginNew(-1, kSoundType, "http://x/b.wav", params, 2);
    answer(a, factory);
    answer(b, factory);
    EXPECT_EQ(gNqBackgroundAudioCount, 0) << "no sound before the page is shown";
    TVPluginShow(a);
    FakeAudio* first = factory->last;
    TVPluginShow(b);
    FakeAudio* second = factory->last;
    ASSERT_NE(first, second);
    EXPECT_EQ(first->plays, 1);
    EXPECT_EQ(second->plays, 0);
    EXPECT_EQ(gNqBackgroundAudioCount, 2);
    TVPluginStop(a);
    EXPECT_FALSE(first->playing) << "a hidden page stops its sound";
    TVPluginRelease(a);
    TVPluginRelease(b);
    EXPECT_EQ(gNqBackgroundAudioCount, 0);
    // With "browser:disable.sound" on, a shown page plays nothing.
    BrowserConfigSetBool("browser:disable.sound", 1, 0);
    uint32_t c = TVPluginNew(-1, kSoundType, "http://x/c.wav", params, 3);
    answer(c, factory);
    factory->last = nullptr;
    TVPluginShow(c);
    EXPECT_EQ(factory->last, nullptr);
    EXPECT_EQ(gNqBackgroundAudioCount, 0);
    TVPluginRelease(c);
    factory->Release();
    new_asserts();
}

TEST_F(PluginHost, VolumeAndLoopValues) {
    const struct {
        const char* volume;
        const char* loop;
        int32_t wantVolume, wantRepeats;
    } cases[] = {
        {"low", "3", 0x4000, 2}, {"high", "infinite", 0xFFFF, -1}, {"middle", "-1", 0x8000, -1},
        {"0", "1", 0, 0},        {"loud", "x", 0xFFFF, 0},         {nullptr, nullptr, -1, 0},
    };
    auto* factory = new FakeFactory(TVPluginFactory::kAudio_Flag);
    for (const auto& c : cases) {
        PluginDevParam params[4] = {{"background", "true"}};
        int32_t n = 1;
        if (c.volume) params[n++] = {"volume", c.volume};
        if (c.loop) params[n++] = {"loop", c.loop};
        params[n] = {nullptr, nullptr};
        uint32_t i = TVPluginNew(-1, kSoundType, "http://x/s.wav", params, 1);
        answer(i, factory);
        TVPluginShow(i);
        TVPluginInstance* p = TVPluginFromHandle(i);
        EXPECT_EQ(p->fVolume, c.wantVolume) << (c.volume ? c.volume : "none");
        EXPECT_EQ(factory->last->volume, c.wantVolume);
        EXPECT_EQ(p->fRepeats, c.wantRepeats) << (c.loop ? c.loop : "none");
        TVPluginRelease(i);
    }
    factory->Release();
    new_asserts();
}

TEST_F(PluginHost, SeekAndReadOverTheContent) {
    auto* b = new TVPluginBuffer();
    const char* parts[] = {"abc", "", "defgh"};
    for (const char* s : parts) {
        NqMID* m = GlueMemNewFromBytes(s, int32_t(strlen(s)));
        if (!m) m = GlueMemAlloc(0, 0);
        b->append(m);
        GlueMemRelease(m);
    }
    ASSERT_EQ(b->size(), 8);
    const struct {
        int32_t offset, origin, result;
        const char* then;
    } cases[] = {
        {0, 0, 0, "abcdefgh"},   {2, 0, 2, "cdefgh"}, {8, 0, 8, ""},     {9, 0, -1, ""},
        {-1, 0, -1, "abcdefgh"}, {-3, 2, 5, "fgh"},   {4, 0, 4, "efgh"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b->seek(c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
        char out[16] = {};
        int32_t n = b->read(out, sizeof out);
        EXPECT_EQ(std::string(out, size_t(n)), c.then) << c.offset << "/" << c.origin;
    }
    b->seek(1, 0);
    char two[2];
    EXPECT_EQ(b->read(two, 2), 2);
    EXPECT_EQ(b->seek(1, 1), 4) << "from the current position";
    b->Release();
}

// The content object of the last request a plug-in service was asked for.
TVPluginContent* g_content = nullptr;
uint32_t content_sink(int32_t, const char*, void*, NqEvent* request) {
    if (g_content) g_content->Release();
    g_content = request ? static_cast<TVPluginContent*>(request->findRefCnt(kTVPluginContentName))
                        : nullptr;
    if (g_content) g_content->AddRef();
    return g_service ? g_service->getSinkID() : 0;
}

// A sink that keeps what a source writes into it, taking at most `chunk` bytes a write, and
// refusing every write once `refuse` is set.
class KeptSink : public NqContentSink {
  public:
    bool start(MimeHeaderList* headers, NqContentSource*) override {
        type = header(headers, kHeaderContentType);
        charset = header(headers, kHeaderCharset);
        length = header(headers, MimeHeaderNameToId("Content-Length"));
        starts++;
        return true;
    }
    bool startType(const char*) override { return true; }
    bool write(const void* b, int32_t n, int32_t* taken) override {
        *taken = 0;
        if (refuse) return false;
        *taken = n < chunk ? n : chunk;
        bytes.append(static_cast<const char*>(b), size_t(*taken));
        return true;
    }
    void end() override { ends++; }
    void error(int32_t code) override { errorCode = code; }
    static std::string header(MimeHeaderList* list, int32_t id) {
        char* text = nullptr;
        if (!list || MimeHeaderGetString(list, id, &text) <= 0 || !text) return "";
        std::string s = text;
        MimeHeaderFreeString(text);
        return s;
    }
    std::string type, charset, length, bytes;
    int32_t chunk = 1 << 20, starts = 0, ends = 0, errorCode = 0;
    bool refuse = false;
};

// A listener of a seekable source counting what it was told.
class CountingListener : public NqSeekableSource::Listener {
  public:
    void dataAvailable(NqSeekableSource*) override { arrivals++; }
    void complete(NqSeekableSource*) override { completes++; }
    int32_t arrivals = 0, completes = 0;
};

NqMID* bytes_mid(const char* s) {
    return GlueMemNewFromBytes(s, int32_t(strlen(s)));
}

// The service's request carries the object's content: its type, length, properties and the
// instance as its target. Its push source writes what has arrived into the service's sink (in
// parts when the sink takes less), then each handle as it arrives, and ends the sink when the
// content ends; it is handed out once.
TEST_F(PluginHost, AServiceReadsTheContentThroughItsPushSource) {
    NqService::UnregisterContentHandler(kBoxType);
    NqService::RegisterFactoryForType(kBoxType, content_sink, false, 0x1000);
    const PluginDevParam params[] = {{"charset", "utf-8"}, {nullptr, nullptr}};
    uint32_t i = TVPluginNew(8, kBoxType, "http://x/box", params, 1);
    ASSERT_NE(g_content, nullptr);
    EXPECT_EQ(g_content->getCapabilities(), 3u);
    EXPECT_EQ(g_content->getContentLength(), 8);
    EXPECT_STREQ(g_content->getMimeType(), kBoxType);
    EXPECT_EQ(g_content->target(), word_ptr<TVPluginInstance>(i)->getSinkID());
    EXPECT_TRUE(g_content->properties().isString("host", "browser"));
    uint32_t first = ptr_word(bytes_mid("abc")), second = ptr_word(bytes_mid("defgh"));
    EXPECT_EQ(TVPluginWriteData(i, first), 1);
    NqContentSource* source = g_content->getSource(0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(g_content->getSource(0), nullptr) << "handed out once";
    auto* sink = new KeptSink();
    sink->chunk = 2;
    EXPECT_TRUE(source->start(sink));
    EXPECT_EQ(sink->type, kBoxType);
    EXPECT_EQ(sink->charset, "utf-8");
    EXPECT_EQ(sink->length, "8");
    EXPECT_EQ(sink->bytes, "abc");
    EXPECT_EQ(sink->ends, 0);
    EXPECT_EQ(TVPluginWriteData(i, second), 1);
    EXPECT_EQ(sink->bytes, "abcdefgh");
    EXPECT_EQ(TVPluginEndData(i), 1);
    EXPECT_EQ(sink->ends, 1);
    EXPECT_EQ(sink->errorCode, 0);
    source->Release();
    sink->Release();
    g_content->Release();
    g_content = nullptr;
    TVPluginRelease(i);
    answer(i, nullptr);
    GlueMemRelease(word_ptr<NqMID>(first));
    GlueMemRelease(word_ptr<NqMID>(second));
    NqService::UnregisterContentHandler(kBoxType);
    NqService::RegisterFactoryForType(kBoxType, service_sink, false, 0x1000);
    new_asserts();
}

// A sink that refuses the content gets -1002 and is dropped: what arrives later stays in the
// buffer. The seekable source reads across the handles, tells its listener of each arrival and
// of the end, and is handed out again rewound to the asker that gave it back; another asker
// while it is out gets none.
TEST_F(PluginHost, ARefusingSinkIsDroppedAndTheSeekableSourceIsHandedOutOnce) {
    auto* buffer = new TVPluginBuffer();
    NqMID* abc = bytes_mid("abc");
    NqMID* de = bytes_mid("de");
    buffer->append(abc);
    NqMetaData none;
    auto* pushed = new TVPluginContent(7, kBoxType, buffer, -1, none);
    NqContentSource* source = pushed->getSource(0);
    auto* sink = new KeptSink();
    sink->refuse = true;
    EXPECT_FALSE(source->start(sink));
    EXPECT_EQ(sink->errorCode, -1002);
    EXPECT_EQ(sink->length, "") << "no length when it is not known";
    buffer->append(de);
    EXPECT_EQ(buffer->count(), 2) << "kept, not written to the dropped sink";
    EXPECT_EQ(sink->bytes, "");
    EXPECT_EQ(source->cancel(), 0);
    source->Release();
    sink->Release();
    pushed->Release();

    auto* content = new TVPluginContent(7, kBoxType, buffer, -1, none);
    NqSeekableSource* s = content->getSeekableSource(2);
    ASSERT_NE(s, nullptr);
    auto* listener = new CountingListener();
    s->setListener(listener);
    EXPECT_EQ(listener->completes, 0) << "the buffer is still open";
    EXPECT_EQ(s->getSize(), 5);
    NqMID* f = bytes_mid("f");
    buffer->append(f);
    EXPECT_EQ(listener->arrivals, 1);
    char out[16] = {};
    EXPECT_EQ(s->read(out, sizeof out), 6);
    EXPECT_EQ(std::string(out, 6), "abcdef");
    new_asserts();
    EXPECT_EQ(content->getSeekableSource(2), nullptr) << "still held by its asker";
    EXPECT_EQ(new_asserts(), 1u);
    s->Release();
    NqSeekableSource* again = content->getSeekableSource(2);
    EXPECT_EQ(again, s);
    EXPECT_EQ(again->tell(), 0);
    buffer->close();
    EXPECT_GE(listener->completes, 1);
    again->Release();
    content->Release();
    listener->Release();
    buffer->Release();
    GlueMemRelease(abc);
    GlueMemRelease(de);
    GlueMemRelease(f);
}

TEST_F(PluginHost, ReleaseWhileTheServiceAnswerIsOutstanding) {
    auto* factory = new FakeFactory(TVPluginFactory::kExecute_Flag);
    const PluginDevParam none[] = {{nullptr, nullptr}};
    uint32_t i = TVPluginNew(3, kBoxType, "http://x/box", none, 1);
    TVPluginInstance* p = word_ptr<TVPluginInstance>(i);
    EXPECT_TRUE(p->fWaitingForResponse);
    uint32_t d = text_word("ab");
    EXPECT_EQ(TVPluginWriteData(i, d), 1);
    TVPluginRelease(i);
    EXPECT_EQ(tv_plugin_instances_alive(), 1) << "kept until the answer";
    TVPluginRelease(i); // a second release changes nothing
    EXPECT_EQ(TVPluginWriteData(i, d), 0) << "content after the release is dropped";
    EXPECT_EQ(tv_plugin_instances_alive(), 1);
    answer(i, factory);
    EXPECT_EQ(tv_plugin_instances_alive(), 0);
    EXPECT_EQ(factory->executed, -2) << "a released instance starts nothing";
    GlueMemRelease(word_ptr<NqMID>(d));
    factory->Release();
    new_asserts();
}

// An inline view as the service gives it: 33.5 x 20.25 pixels preferred.
class SizedView : public NqView {
  public:
    bool getPreferredSize(NqSize* out, const NqSize*) override {
        out->fWidth = (33 << 16) + 0x8000;
        out->fHeight = (20 << 16) + 0x4000;
        return true;
    }
};

class ViewFactory : public TVPluginFactory {
  public:
    uint32_t flags() const override { return 0; }
    NqView* view() override {
        made = new SizedView();
        made->AddRef(); // kept by the test to look at
        return made;
    }
    SizedView* made = nullptr;
};

// The starts by type. An inline type waits for the service's answer: the box and the
// interaction given meanwhile are kept, the view comes with the answer and is placed at the
// box, sized by its preferred size (rounded to pixels), hidden by stop and shown again. A type
// the service executes waits for nothing: it is ready at once, its content reaches the service
// through the request's content object, and its release frees it at once.
TEST_F(PluginHost, EachTypeStartsItsOwnWay) {
    const PluginDevParam none[] = {{nullptr, nullptr}};
    uint32_t i = TVPluginNew(-1, kBoxType, "http://x/box", none, 1);
    TVPluginInstance* p = TVPluginFromHandle(i);
    EXPECT_EQ(p->fPluginType, TVPluginInstance::kInline);
    EXPECT_TRUE(p->fWaitingForResponse);
    EXPECT_EQ(TVPluginIsReady(i, 77), 0);
    EXPECT_EQ(p->fInteraction, 77u);
    TVPluginSetBounds(i, 5, 6, 40, 30);
    int16_t w = -1, h = -1;
    TVPluginGetSize(i, &w, &h);
    EXPECT_EQ(w, 0) << "no view yet";
    EXPECT_EQ(h, 0);
    auto* factory = new ViewFactory();
    answer(i, factory);
    SizedView* view = factory->made;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(p->fPlugin, view);
    EXPECT_TRUE(p->fLaunched);
    EXPECT_EQ(p->fInteraction, 0u) << "the remembered interaction is let go";
    EXPECT_EQ(TVPluginIsReady(i, 0), 1);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->getX() >> 16, 5);
    EXPECT_EQ(view->getY() >> 16, 6);
    EXPECT_EQ(view->getWidth() >> 16, 40);
    EXPECT_EQ(view->getHeight() >> 16, 30);
    TVPluginGetSize(i, &w, &h);
    EXPECT_EQ(w, 34);
    EXPECT_EQ(h, 20);
    TVPluginStop(i);
    EXPECT_FALSE(view->isVisible());
    TVPluginShow(i);
    EXPECT_TRUE(view->isVisible());
    TVPluginRelease(i);
    EXPECT_EQ(tv_plugin_instances_alive(), 0);
    EXPECT_EQ(view->getParent(), nullptr);
    view->Release();
    factory->Release();

    const char* kRunType = "application/x-test-run";
    NqService::RegisterFactoryForType(kRunType, content_sink, false, 0x800);
    i = TVPluginNew(6, kRunType, "http://x/run", none, 2);
    p = TVPluginFromHandle(i);
    EXPECT_EQ(p->fPluginType, TVPluginInstance::kExecute);
    EXPECT_FALSE(p->fWaitingForResponse) << "nothing to answer";
    EXPECT_EQ(TVPluginIsReady(i, 5), 1);
    ASSERT_NE(g_content, nullptr);
    EXPECT_STREQ(g_content->getMimeType(), kRunType);
    NqMID* data = bytes_mid("run me");
    EXPECT_EQ(TVPluginWriteData(i, ptr_word(data)), 1);
    EXPECT_EQ(TVPluginEndData(i), 1);
    NqSeekableSource* source = g_content->getSeekableSource(1);
    ASSERT_NE(source, nullptr);
    char out[16] = {};
    EXPECT_EQ(source->read(out, sizeof out), 6);
    EXPECT_STREQ(out, "run me");
    source->Release();
    TVPluginRelease(i);
    EXPECT_EQ(tv_plugin_instances_alive(), 0) << "released at once";
    g_content->Release();
    g_content = nullptr;
    GlueMemRelease(data);
    NqService::UnregisterContentHandler(kRunType);
    new_asserts();
}

// Content for a record whose instance does not exist yet, or is gone, is refused by the
// external and the text table alike, and the caller's handle keeps its references (the
// caller frees it); a record of the external table opened later takes content again.
TEST_F(PluginHost, ContentWithoutAnInstanceIsRefusedAndLeftToTheCaller) {
    for (const char* type : {kBoxType, "text/plain"}) {
        SCOPED_TRACE(type);
        const PluginOps* ops = PluginOpsForTypeText(type);
        ASSERT_NE(ops, nullptr);
        uint32_t r = PluginInfoCreate(0);
        PluginInfoGet(r)->typeMID = text_word(type);
        PluginInfoGet(r)->plugin = ptr_word(ops);
        NqMID* data = bytes_mid("early");
        const int32_t uses = GlueMemGetUseCount(data);
        EXPECT_EQ(ops->write(r, ptr_word(data)), 0) << "before the instance";
        EXPECT_EQ(ops->end(r), 0);
        EXPECT_EQ(GlueMemGetUseCount(data), uses);
        const uint32_t instance = ops->open(r);
        ASSERT_NE(instance, 0u);
        EXPECT_EQ(ops->write(r, ptr_word(data)), 1);
        const bool external = ops == &kPluginExternalOps;
        // The instance gone, its record still here (an external instance released while its
        // answer is due is still named by the record; a text state is not).
        if (!external) PluginInfoGet(r)->handle = 0;
        ops->close(instance, 0);
        const int32_t held = GlueMemGetUseCount(data);
        EXPECT_EQ(ops->write(r, ptr_word(data)), 0) << "after the instance";
        EXPECT_EQ(ops->end(r), 0);
        EXPECT_EQ(GlueMemGetUseCount(data), held);
        PluginInfoGet(r)->handle = 0;
        if (external) answer(instance, nullptr); // its answer was due
        PluginInfoRelease(word_ptr<NqMID>(r));
        EXPECT_EQ(GlueMemGetUseCount(data), uses) << "no reference left behind";
        GlueMemRelease(data);
    }
    new_asserts();
}

TEST_F(PluginHost, ExternalRecordsHandTheirParametersOver) {
    const PluginOps* ops = nullptr;
    uint32_t r = PluginInfoCreate(0);
    PluginInfo* p = PluginInfoGet(r);
    p->typeMID = text_word(kBoxType);
    p->srcMID = text_word("http://x/box");
    p->loadFlags = kPluginNoStore | kPluginNoTransfer;
    PluginParamListAdd(&p->params, "colour", "red");
    PluginParamListAdd(&p->params, "colour", "blue");
    ops = PluginOpsForTypeText(kBoxType);
    p->plugin = ptr_word(ops);
    uint32_t instance = ops->open(r);
    ASSERT_NE(instance, 0u);
    TVPluginInstance* i = TVPluginFromHandle(instance);
    EXPECT_STREQ(i->fProperties.findString("host", nullptr), "browser");
    EXPECT_STREQ(i->fProperties.findString("colour", nullptr), "red");
    EXPECT_STREQ(i->fProperties.findString("no-store", nullptr), "true");
    EXPECT_STREQ(i->fProperties.findString("no-transfer", nullptr), "true");
    EXPECT_STREQ(i->fUrl.text(), "http://x/box");
    PluginInfoRelease(word_ptr<NqMID>(r)); // closes the instance; its answer is still due
    answer(instance, nullptr);
    new_asserts();
}

} // namespace
