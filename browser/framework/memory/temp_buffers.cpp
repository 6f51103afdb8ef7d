// Short-lived buffers: four 128-byte slots, then heap blocks up to 4 KiB, then locked handles.
// Each buffer is preceded by {kind, back pointer}.
#include <cstring>

#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

namespace {

enum : uint32_t { kFree = 0, kSlot = 1, kHeap = 2, kHandle = 3 };
constexpr int32_t kSlotBytes = 128;
constexpr int32_t kHeapLimit = 4096;
constexpr int kSlots = 4;

struct TempHeader {
    uint32_t kind;
    uint32_t back; // the data, or the handle
};

struct alignas(8) NqTempSlot {
    TempHeader header;
    uint8_t data[kSlotBytes];
};

NqTempSlot gSlots[kSlots];
NqCriticalSection gTempLock;

TempHeader* header_of(void* data) {
    return reinterpret_cast<TempHeader*>(static_cast<uint8_t*>(data) - sizeof(TempHeader));
}

} // namespace

void nq_temp_start() {
    memset(gSlots, 0, sizeof gSlots);
}

void* NqTempAlloc(int32_t size, int32_t severity) {
    if (size < 0) return NqMemOutOfMemory(size, severity);
    if (size <= kSlotBytes) {
        gTempLock.enter();
        for (NqTempSlot& s : gSlots)
            if (s.header.kind == kFree) {
                s.header = {kSlot, ptr_word(s.data)};
                gTempLock.leave();
                return s.data;
            }
        gTempLock.leave();
    }
    if (size <= kHeapLimit) {
        int32_t sev = severity == kNqMemSeverityFatal ? 3 : severity;
        void* p = NqMallocEx(size + int32_t(sizeof(TempHeader)), sev);
        if (p) {
            TempHeader* h = static_cast<TempHeader*>(p);
            void* data = h + 1;
            *h = {kHeap, ptr_word(data)};
            return data;
        }
    }
    if (size > 0x7FFFFFFF - int32_t(sizeof(TempHeader))) return NqMemOutOfMemory(size, severity);
    NqMID* mid = NqMidAlloc(size + int32_t(sizeof(TempHeader)), severity);
    if (!mid) return nullptr;
    TempHeader* h = static_cast<TempHeader*>(NqMidLock(mid));
    *h = {kHandle, ptr_word(mid)};
    return h + 1;
}

void NqTempFree(void* data) {
    if (!data) return;
    gTempLock.enter();
    TempHeader* h = header_of(data);
    switch (h->kind) {
    case kSlot:
        h->kind = kFree;
        break;
    case kHeap:
        h->kind = kFree;
        NqFree(h);
        break;
    case kHandle: {
        NqMID* mid = word_ptr<NqMID>(h->back);
        h->kind = kFree;
        NqMidUnlock(mid);
        NqMidDelete(mid);
        break;
    }
    default:
        NqAssertFailed("not a temporary buffer", __FILE__, __LINE__);
        break;
    }
    gTempLock.leave();
}
