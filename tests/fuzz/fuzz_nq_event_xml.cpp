// Event descriptions read from any text: the bytes are parsed into a read-only DOM (trimmed) and
// its root read as an event description; whatever event results is walked and deleted. The heap
// must stay sound and nothing may stay queued.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    uint16_t id;
    NqEvent::RegisterCustomType("fuzz", &id);
}

// Reads every parameter back, nested events included.
void walk(const NqEvent* e, int depth) {
    if (depth > NqRODom::kMaxDepth + 1) __builtin_trap();
    NqEvent::ParamIterator it(*e);
    NqEvent::ParamKind kind;
    while (const char* name = it.Next(&kind)) {
        int32_t v = 0, n = 0;
        const int32_t* values = nullptr;
        if (e->findScalar(name, &v, &n, &values))
            for (int32_t i = 0; i < n; i++)
                v ^= values[i];
        if (const char* s = e->findString(name)) v ^= int32_t(strlen(s));
        if (NqEvent* nested = e->findEvent(name)) walk(nested, depth + 1);
        (void)v;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        NqRODom dom(reinterpret_cast<const char*>(data), int32_t(size), nullptr, true);
        if (dom.valid()) {
            NqEvent* e = NqEvent::FromXML(&dom, dom.getRootNode());
            if (e) {
                walk(e, 0);
                delete e;
            }
        }
    }
    if (gMsgCount != 0) __builtin_trap();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
