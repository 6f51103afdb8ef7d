// The network and request layers' callbacks on the engine's timer table.
#include "browser/engine/browser/timers/net_timers.h"

#include "browser/engine/browser/timers/timers.h"

namespace {

struct Record {
    EngineNetTimerProc proc;
    void* data;
    int32_t index;
    uint32_t id;  // the engine timer's
    uint32_t tag; // the argument the timer carries: record number and a use count
};

Record gRecords[kNetTimerRoom];
uint32_t gUses;

bool network_entry(int32_t index) {
    return index == kNetTimerTransaction || index == kNetTimerNetworkA ||
           index == kNetTimerNetworkB || index == kNetTimerRequest;
}

Record* by_tag(uint32_t tag) {
    uint32_t n = tag & 0xFF;
    if (n >= uint32_t(kNetTimerRoom) || !gRecords[n].proc || gRecords[n].tag != tag) return nullptr;
    return &gRecords[n];
}

} // namespace

uint32_t EngineNetTimerStart(int32_t index, int32_t delay, EngineNetTimerProc proc, void* data) {
    if (!network_entry(index) || !proc) return 0;
    for (int32_t n = 0; n < kNetTimerRoom; n++) {
        Record& r = gRecords[n];
        if (r.proc) continue;
        gUses = (gUses + 1) & 0xFFFFFF;
        uint32_t tag = gUses << 8 | uint32_t(n);
        uint32_t id = TimerStartFunc(delay, index, tag);
        if (!id) return 0;
        r = {proc, data, index, id, tag};
        return id;
    }
    return 0;
}

int32_t EngineNetTimerCancel(uint32_t id) {
    if (!id) return -1;
    for (Record& r : gRecords)
        if (r.proc && r.id == id) {
            TimerCancel(id);
            r = {};
            return 0;
        }
    return -1;
}

int32_t EngineNetTimerCount() {
    int32_t n = 0;
    for (const Record& r : gRecords)
        if (r.proc) n++;
    return n;
}

void EngineNetTimerFired(int32_t index, uint32_t argument) {
    Record* r = by_tag(argument);
    if (!r || r->index != index) return; // cancelled, or not this entry's
    Record fired = *r;
    *r = {}; // the callback may start the next one in its place
    fired.proc(fired.data);
}

void EngineNetTimerReset() {
    for (Record& r : gRecords)
        r = {};
}
