// Legacy pins: raw pointers for C code that cannot lock. A pinned block does not move until the
// pinning thread releases its pins; at most three threads hold pin records at once.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/mid_internal.h"
#include "browser/framework/memory/nq_heap.h"

using namespace nqmid;

namespace {

constexpr int kSlots = 4; // slot 0 is never handed out
constexpr int32_t kGrowth = 64;

struct NqMidLegacyRecord {
    uint32_t bit;
    int32_t step;
    int32_t count;
    int32_t capacity;
    NqMID** list;
    int32_t overflow;
};

NqMidLegacyRecord gLegacy[kSlots];
NqTLSKey gLegacyKey;

NqMidLegacyRecord* own_record() {
    return reinterpret_cast<NqMidLegacyRecord*>(NqTLSGetValue(gLegacyKey));
}

void squeeze(NqMidLegacyRecord* r) {
    int32_t n = 0;
    for (int32_t i = 0; i < r->count; i++)
        if (valid(r->list[i]) && (info_of(r->list[i]) & r->bit)) r->list[n++] = r->list[i];
    r->count = n;
}

} // namespace

namespace nqmid {

uint32_t own_pin_bit() {
    NqMidLegacyRecord* r = own_record();
    return r ? r->bit : 0;
}

void legacy_start() {
    for (NqMidLegacyRecord& r : gLegacy)
        r = {};
    gLegacyKey = NqTLSAlloc();
}

void legacy_stop() {
    for (NqMidLegacyRecord& r : gLegacy) {
        if (r.list) NqFree(r.list);
        r = {};
    }
    NqTLSFree(gLegacyKey);
}

} // namespace nqmid

void* NqMidLegacyGetData(NqMID* mid) {
    if (!NQ_CHECK_MSG(valid(mid), "Valid( mid )") || !NQ_CHECK_MSG(mid->data != 0, "mid->data"))
        return nullptr;
    NqMidLegacyRecord* r = own_record();
    if (!r) {
        Lock();
        for (int i = 1; i < kSlots && !r; i++)
            if (gLegacy[i].bit == 0) {
                r = &gLegacy[i];
                *r = {1u << (19 + i), kGrowth, 0, 0, nullptr, 0};
            }
        Unlock();
        if (!r) {
            NqAssertFailed("no free slots to accomodate legacy MIDs on the current thread",
                           __FILE__, __LINE__);
            return nullptr;
        }
        NqTLSSetValue(gLegacyKey, reinterpret_cast<uintptr_t>(r));
    }
    if (info_of(mid) & r->bit) return word_ptr(mid->data);
    if (r->count == r->capacity) squeeze(r);
    if (r->count == r->capacity) {
        void* grown = NqReallocSev(r->list, int32_t(sizeof(NqMID*)) * (r->capacity + r->step), 0);
        if (grown) {
            r->list = static_cast<NqMID**>(grown);
            r->capacity += r->step;
        }
    }
    if (r->count < r->capacity) {
        r->list[r->count++] = mid;
    } else if (r->capacity > 0) {
        r->overflow++;
        r->list[r->capacity - 1] = mid;
    } else {
        r->overflow++;
    }
    Lock();
    DevAtomicAdd(&mid->info, int32_t(r->bit));
    void* p = word_ptr(mid->data);
    Unlock();
    return p;
}

void NqMidLegacyReleaseAll() {
    NqMidLegacyRecord* r = own_record();
    if (!r || (r->count == 0 && r->overflow == 0)) return;
    Lock();
    if (r->overflow == 0) {
        for (int32_t i = 0; i < r->count; i++) {
            NqMID* m = r->list[i];
            if (valid(m) && (info_of(m) & r->bit)) DevAtomicAdd(&m->info, -int32_t(r->bit));
        }
        r->count = 0;
    } else {
        r->count += r->overflow;
        uint32_t bit = r->bit;
        int32_t* count = &r->count;
        NqMidLegacyForEach([&](NqMID* m) {
            if (*count > 0 && valid(m) && (info_of(m) & bit)) {
                DevAtomicAdd(&m->info, -int32_t(bit));
                (*count)--;
            }
        });
        r->overflow = 0;
        // Entries whose handles died meanwhile were counted but carry no bit any more.
        r->count = 0;
    }
    Unlock();
}

bool NqMidLegacyReleaseThread() {
    NqMidLegacyRecord* r = own_record();
    if (!r) return false;
    NqMidLegacyReleaseAll();
    if (r->list) NqFree(r->list);
    Lock();
    *r = {};
    Unlock();
    NqTLSSetValue(gLegacyKey, 0);
    return true;
}
