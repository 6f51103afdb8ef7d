// Provisional zones until the real ones land: elements from the kernel heap, a free list per
// zone, an optional maximum.
#include "ruda/port/zone.h"

#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/port/heap.h"

struct Zone {
    u32 size;
    const char* name;
    void* free_list;
    u32 total, free, max;
};

namespace {
constexpr u32 kOutOfZoneNodes = 0x80144000u;
}

Zone* zone_create(u32 size, const char* name) {
    auto* z = static_cast<Zone*>(emallocz(sizeof(Zone)));
    if (is_error_ptr(z)) return z;
    z->size = size < 4 ? 4 : (size + 3) & ~3u;
    z->name = name;
    z->max = ~0u;
    return z;
}

void* zone_alloc_raw(Zone* z) {
    u32 psr = arm_irq_save();
    void* e = z->free_list;
    if (e) {
        z->free_list = *static_cast<void**>(e);
        z->free--;
        arm_irq_restore(psr);
        return e;
    }
    if (z->total >= z->max) {
        arm_irq_restore(psr);
        return word_ptr(kOutOfZoneNodes);
    }
    z->total++;
    arm_irq_restore(psr);
    return emalloc(z->size);
}

void* zone_alloc(Zone* z) {
    void* e = zone_alloc_raw(z);
    if (!is_error_ptr(e)) memset(e, 0, z->size);
    return e;
}

void zone_free(Zone* z, void* e) {
    u32 psr = arm_irq_save();
    *static_cast<void**>(e) = z->free_list;
    z->free_list = e;
    z->free++;
    arm_irq_restore(psr);
}

u32 zone_reserve(Zone*, u32) { return 0; }

u32 zone_set_max(Zone* z, u32 n) {
    if (z->total > n) return kOutOfZoneNodes;
    u32 old = z->max;
    z->max = n;
    return old;
}

void zone_destroy(Zone* z) { efree(z); }
