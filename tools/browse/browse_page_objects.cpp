// browse page's objects: after the layout every object whose record has a source and no
// instance yet is fetched by GET (through the road, as pictures are) and fed to the layout's
// stream handlers, so that the plug-in host picks its table: text inline, and two plug-in
// services of this build: "application/x-test-box" (inline: a green box of 40 x 30 in the page
// view; the service keeps the content object of each request and reads it through its seekable
// source) and "audio/wav", "audio/x-wav" (background sound on a player that records
// what it is told). Prints per object "T plugin TYPE STATE" (STATE the record's state, 4 failed,
// then "T fallback INDEX TEXT", its alternative text) and, for text shown inline, "T text INDEX
// TEXT"; per background sound playing "T audio VOLUME
// LOOP" (-1 for a value not set, LOOP the repeats, -1 endless); per request the box service
// took "T service TYPE SIZE HEX NAME=VALUE..." (the content's bytes as it read them, and the
// properties it was handed among host, Content-length, width, height and colour).
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_plugin.h"
#include "browser/engine/glue/tv_plugin_content.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/audio/NqAudioProxy.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqView.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_verbs.h"

namespace {

class RecordingAudio : public NqAudioObject {
  public:
    void play(int32_t, int32_t) override { fPlaying = true; }
    void stop(int32_t, int32_t) override { fPlaying = false; }
    void rewind(int32_t, int32_t) override {}
    bool isPlaying(int32_t, int32_t) override { return fPlaying; }
    void setVolume(int32_t, int32_t) override {}
    bool fPlaying = false;
};

// The test service's inline view: a box of one known colour (green, 0x00C000), 40 x 30.
class ColourBox : public NqView {
  public:
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFF00C000);
    }
    bool getPreferredSize(NqSize* out, const NqSize*) override {
        out->fWidth = 40 << 16;
        out->fHeight = 30 << 16;
        return true;
    }
};

class BrowseFactory : public TVPluginFactory {
  public:
    explicit BrowseFactory(uint32_t flags) : fFlags(flags) {}
    uint32_t flags() const override { return fFlags; }
    NqView* view() override { return fFlags & kAudio_Flag ? nullptr : new ColourBox(); }
    NqAudioObject* audioPlayer() override { return new RecordingAudio(); }
    uint32_t fFlags;
};

// The services answer at once: the reply with the factory goes to the instance now (browse
// page runs no event loop); the request itself is not kept.
uint32_t answer(NqEvent* e, uint32_t flags) {
    NqServiceEvent* request = NqServiceEvent::FromEvent(e);
    NqEvent* reply = request ? request->getResponse() : nullptr;
    if (reply) {
        auto* factory = new BrowseFactory(flags);
        reply->addRefCnt(kTVPluginFactory, factory);
        factory->Release();
        if (NqEventSink* sink = NqEventSink::LookupAnyContext(reply->getSinkID()))
            sink->HandleEvent(reply);
        delete reply;
    }
    return 0; // the request goes back to its sender, who frees it
}

// The content objects the box service was handed, read when the lines are printed (its
// bytes have arrived by then); at most 16 are kept.
std::vector<TVPluginContent*> gBoxContents;

uint32_t box_service(int32_t, const char*, void*, NqEvent* e) {
    auto* content =
        e ? static_cast<TVPluginContent*>(e->findRefCnt(kTVPluginContentName)) : nullptr;
    if (content && gBoxContents.size() < 16) {
        content->AddRef();
        gBoxContents.push_back(content);
    }
    return answer(e, 0);
}

// What the box service got: per request its type, the content's bytes and the properties.
std::string box_service_lines() {
    std::string lines;
    for (TVPluginContent* content : gBoxContents) {
        std::string bytes;
        if (NqSeekableSource* source = content->getSeekableSource(1)) {
            char chunk[256];
            for (int32_t n; (n = source->read(chunk, sizeof chunk)) > 0 && bytes.size() < 4096;)
                bytes.append(chunk, size_t(n));
            source->Release();
        }
        std::string hex;
        static const char kDigits[] = "0123456789abcdef";
        for (size_t i = 0; i < bytes.size() && i < 64; i++) {
            hex += kDigits[uint8_t(bytes[i]) >> 4];
            hex += kDigits[uint8_t(bytes[i]) & 15];
        }
        lines += "T service " + std::string(content->getMimeType()) + " " +
                 std::to_string(bytes.size()) + " " + (hex.empty() ? "-" : hex);
        const NqMetaData& properties = content->properties();
        for (const char* name : {"host", "width", "height", "colour"})
            if (const char* value = properties.findString(name, nullptr))
                lines += std::string(" ") + name + "=" + value;
        int32_t length = 0;
        if (properties.findInt("Content-length", &length))
            lines += " Content-length=" + std::to_string(length);
        lines += "\n";
    }
    return lines;
}

void box_service_forget() {
    for (TVPluginContent* content : gBoxContents)
        content->Release();
    gBoxContents.clear();
}

uint32_t audio_service(int32_t, const char*, void*, NqEvent* e) {
    return answer(e, TVPluginFactory::kAudio_Flag);
}

std::string text_of(uint32_t h) {
    return h ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h))) : "";
}

// An object's data over the road, through the layout's stream handlers on its action.
void answer_object(NqMID* action, const std::string& url) {
    uint32_t record = static_cast<RequestAction*>(NqMidGetPtr(action))->requesterMID;
    BrowseHttpReply reply;
    std::string error;
    NqMID* headers = MimeHeaderNew();
    if (url.compare(0, 7, "http://") != 0 ||
        !browse_road_fetch(url, BrowseRoadRequest(), &reply, &error) || reply.code) {
        ObjectFail(action, record, 21);
    } else {
        static_cast<RequestAction*>(NqMidGetPtr(action))->status = reply.status;
        for (const auto& h : reply.headers) {
            int32_t id = MimeHeaderNameToId(h.first.c_str());
            if (id) MimeHeaderSetString(headers, id, h.second.c_str());
        }
        if (ObjectOnHeaders(action, reply.status, headers)) {
            NqMID* data = GlueMemNewFromBytes(reply.body.data(), int32_t(reply.body.size()));
            if (ObjectOnData(action, data)) ObjectOnDone(action, reply.status);
            GlueMemRelease(data);
        }
    }
    MimeHeaderFree(headers);
}

// One object's data through the layout's stream handlers.
void fetch_object(uint32_t record, NqMID* owner) {
    PluginInfo* p = PluginInfoGet(record);
    p->owner = ptr_word(owner);
    std::string url = text_of(p->srcMID);
    NqMID* action = RequestActionNew();
    GlueMemRetain(word_ptr<NqMID>(record)); // the action's reference
    static_cast<RequestAction*>(NqMidGetPtr(action))->requesterMID = record;
    answer_object(action, url);
    RequestRelease(action);
}

// The engine's object loads on the application's road: answered on the engine's next timer
// turn (after the layout that asked), each by a GET over the road.
std::vector<NqMID*> gObjectLoads;

void serve_object_loads(uint32_t, uint32_t) {
    std::vector<NqMID*> loads;
    loads.swap(gObjectLoads);
    for (NqMID* action : loads) {
        const auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
        answer_object(action, text_of(a->request.urlMID));
        RequestRelease(action); // the road's reference
    }
}

} // namespace

void browse_objects_print(DrawList* list) {
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        ObjectPart* op = d && d->type == kKindObject ? GetObjectData(d) : nullptr;
        uint32_t record = op && !op->showAsImage ? op->pluginInfo : 0;
        std::string alt = d && d->text ? text_of(d->text) : "";
        DrawListUnlockItem(list, i);
        PluginInfo* p = PluginInfoGet(record);
        if (!p) continue;
        printf("T plugin %s %u\n", p->typeMID ? text_of(p->typeMID).c_str() : "-", p->state);
        if (p->handle && PluginOpsOf(p) == &kPluginTextOps && PluginTextOf(p->handle))
            printf("T text %d %s\n", i, PluginTextOf(p->handle));
        if (p->state == kPluginFailed) printf("T fallback %d %s\n", i, alt.c_str());
    }
}

NqMID* browse_objects_net_start(const RequestAction* record) {
    if (!record || word_ptr<const RequestStreamTable>(record->stream) != &kObjectStream)
        return nullptr;
    NqMID* action = RequestActionNew();
    if (!action) return nullptr;
    auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
    a->requesterMID = record->requesterMID;
    a->requesterFree = record->requesterFree;
    a->stream = record->stream;
    a->request = record->request; // its references pass to the action, as RequestStart takes them
    if (gObjectLoads.empty()) TimerStart(0, serve_object_loads, 0);
    gObjectLoads.push_back(action);
    return action;
}

void browse_objects_net_stop() {
    for (NqMID* action : gObjectLoads)
        RequestRelease(action);
    gObjectLoads.clear();
    box_service_forget();
}

void browse_budget_start() {
    static bool started;
    if (started) return;
    started = true;
    TVCreateEngineRegion();
    UIMemInit();
}

void browse_objects_services() {
    NqService::RegisterFactoryForType("application/x-test-box", box_service, false, 0x1000);
    NqService::RegisterFactoryForType("audio/wav", audio_service, false, 0x1000 | 0x8);
    NqService::RegisterFactoryForType("audio/x-wav", audio_service, false, 0x1000 | 0x8);
}

void browse_objects_start() {
    browse_budget_start();
    browse_objects_services();
}

std::string browse_objects_audio_lines() {
    std::string lines;
    for (int32_t i = 0; TVPluginInstance* t = TVPluginAt(i); i++)
        if (t->fAudio && t->fAudio->isPlaying(0, 0))
            lines +=
                "T audio " + std::to_string(t->fVolume) + " " + std::to_string(t->fRepeats) + "\n";
    return lines;
}

void browse_objects_run(DrawList* list) {
    NqMID* owner = GlueMemAlloc(int32_t(sizeof(ObjectOwner)), 0);
    if (!owner) return;
    memset(NqMidGetPtr(owner), 0, sizeof(ObjectOwner));
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        ObjectPart* op = d && d->type == kKindObject ? GetObjectData(d) : nullptr;
        uint32_t record = op && !op->showAsImage ? op->pluginInfo : 0;
        DrawListUnlockItem(list, i);
        PluginInfo* p = PluginInfoGet(record);
        if (!p || !p->srcMID || p->handle || ObjectIsPict(text_of(p->srcMID).c_str())) continue;
        if (p->state != kPluginFailed) {
            fetch_object(record, owner);
            ObjectShowHide(record, 1, 1);
            PluginInfoShow(record); // the page is shown
        }
        p = PluginInfoGet(record);
        printf("T plugin %s %u\n", p->typeMID ? text_of(p->typeMID).c_str() : "-", p->state);
        if (p->handle && PluginOpsOf(p) == &kPluginTextOps && PluginTextOf(p->handle))
            printf("T text %d %s\n", i, PluginTextOf(p->handle));
        if (p->state == kPluginFailed) {
            // The fallback: the object's alternative text on its placeholder.
            Drawable* box = DrawListLockItem(list, i);
            std::string alt = box && box->text ? text_of(box->text) : "";
            DrawListUnlockItem(list, i);
            printf("T fallback %d %s\n", i, alt.c_str());
        }
        p->owner = 0;
    }
    fputs(browse_objects_audio_lines().c_str(), stdout);
    fputs(box_service_lines().c_str(), stdout);
    box_service_forget();
    GlueMemRelease(owner);
}
