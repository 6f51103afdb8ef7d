// Service requests to the browser application from fuzzed parameter lists: the message, the
// action and any of the request's parameters with any type (integers, booleans, texts,
// handles of any size) or missing, handed to handleServiceRequest over an engine whose queue
// may be full. The engine double gives back what it takes; after the application is released
// every engine handle must be gone.
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/arm/cpu.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

// The glue's neighbours this target leaves out.
void EngineStandinLog(const char*, ...) {}
bool TVTextIsSpace(uint32_t c) {
    return c == ' ';
}
int32_t TVReadTextWrapSetting() {
    return 1;
}
void TVWmlUaPushStart() {}
void TVHistoryCommit() {}
void TVWmlUaPushStop() {}

namespace {

std::deque<std::pair<uint16_t, uint32_t>> gQueue;
bool gFull;

void drop(std::pair<uint16_t, uint32_t> e) {
    NqMID* mid = word_ptr<NqMID>(e.second);
    int32_t words = e.first == kEvTaskRecord ? 3 : 4;
    if (e.first == kEvOpenUrlTask8) {
        GlueMemRelease(mid);
    } else if (e.first == kEvRequestRecord || e.first == kEvTaskRecord || e.first == kEvOpenChild) {
        if (GlueGetMIDSize(mid) != words * 4) __builtin_trap(); // the record's size
        uint32_t w[4] = {};
        memcpy(w, GlueMemLock(mid), size_t(words) * 4);
        GlueMemUnlock(mid);
        for (int32_t i = 1; i < words; i++)
            GlueMemRelease(word_ptr<NqMID>(w[i]));
        GlueMemRelease(mid);
    }
}

int32_t step() {
    if (!gQueue.empty()) {
        drop(gQueue.front());
        gQueue.pop_front();
    }
    return gQueue.empty() ? 1 : 0;
}

int16_t post(uint16_t type, uint32_t code) {
    if (gFull) return -1;
    gQueue.emplace_back(type, code);
    return 0;
}

const TVEngineOps kDouble = {
    [](int32_t, int32_t, const char*) {}, [] {}, step, post,
    [] { return int32_t(gQueue.empty()); }, [] { return int32_t(0); }};

// Once, before the first input: the suite's core and its events, the glue (the
// engine's region is made by the first application and kept).
void start() {
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    TVGlueStart(); // no settings service: every setting reads as absent
    if (NqApplication* app = NqTovaroApp::Create()) app->Release();
    while (NqEvent_DispatchOne()) {
    }
}

const char* const kNames[] = {
    "NqTovaroAction",         "NqTovaroUrl",        "NqTovaroResetState",
    "NqTovaroTitle",          "NqTovaroProviderIdMID", "NqTovaroAppIdMID",
    "NqTovaroSoftkeyReceiver", "NqTovaroWMLVars",   "NqTovaroPostData",
    "NqTovaroSpawn",          "NqTovaroPostMultipart", "viewMessage",
};
constexpr uint32_t kNameCount = sizeof kNames / sizeof kNames[0];

} // namespace

const TVEngineOps* TVEngineOwnOps() {
    return &kDouble;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    int32_t live = glue_standin_live_handles();
    NqApplication* made = NqTovaroApp::Create();
    auto* app = static_cast<NqTovaroApp*>(made);
    if (!app) __builtin_trap();
    gFull = data[0] & 0x80;
    uint16_t message = data[0] & 3;
    auto* e = new NqServiceEvent(message == 3 ? NqServiceEvent::kNoMessage : message,
                                 (data[0] & 4) ? new NqEvent(kNotify_NqEvent, 0) : nullptr, 0,
                                 app->getSinkID());
    if (!(data[0] & 8)) e->addInt("NqTovaroAction", data[1] % 8);
    // Parameters: kind, name, length, bytes.
    size_t at = 2;
    while (at + 3 <= size) {
        uint8_t kind = data[at] % 4;
        const char* name = kNames[data[at + 1] % kNameCount];
        size_t n = data[at + 2];
        at += 3;
        if (n > size - at) n = size - at;
        const uint8_t* bytes = data + at;
        at += n;
        int32_t value = 0;
        memcpy(&value, bytes, n < 4 ? n : 4);
        switch (kind) {
        case 0:
            e->addInt(name, value);
            break;
        case 1:
            e->addBool(name, value & 1);
            break;
        case 2: {
            char text[256];
            memcpy(text, bytes, n);
            text[n] = 0;
            e->addString(name, text);
            break;
        }
        default: {
            NqMID* mid = GlueMemNewFromBytes(bytes, int32_t(n));
            e->addMid(name, mid);
            GlueMemRelease(mid);
            break;
        }
        }
    }
    app->handleServiceRequest(e);
    delete e;
    gFull = false;
    while (!gQueue.empty())
        step();
    while (NqEvent_DispatchOne()) {
    }
    app->Release();
    while (!gQueue.empty())
        step();
    while (NqEvent_DispatchOne()) {
    }
    if (glue_standin_live_handles() != live) __builtin_trap(); // a handle left behind
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
