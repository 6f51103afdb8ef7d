// Zones: fixed-size records cut from page runs of an address space, on a free list linked
// through the records' first words. The zone of zones holds the zone records themselves.
#include "ruda/port/mem/zone.h"

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vmem.h"

namespace {

Zone zone_of_zones = {
    nullptr, nullptr, 0, (sizeof(Zone) + 3) & ~3u, 4096, 0, 0, 1024, "zone", nullptr, nullptr,
    0xF,     0,       0};
Zone* zone_list;
LockWord zone_list_lock;
u32 zone_wasted;

u32 grow(Zone* z) {
    u32 bytes = z->grow_size;
    u32 pages = bytes / PAGESIZE;
    if (z->reserve && vm_stats.free_pages - pages < z->reserve) return VM_E_HIT_LIMIT;
    if (!z->space) z->space = vm_kernel_space(); // the zone of zones
    u32 mem = vmem_alloc(0, bytes, z->space, z->flags);
    if (is_error(mem)) return mem;
    lock_acquire(&z->lock);
    u32 n = bytes / z->element_size;
    if (z->max != ~0u && z->total + n > z->max) n = z->max > z->total ? z->max - z->total : 0;
    for (u32 i = 0; i < n; i++) {
        u32 e = mem + i * z->element_size;
        *word_ptr<u32>(e) = ptr_word(z->free_list);
        z->free_list = word_ptr(e);
    }
    z->total += n;
    z->free += n;
    zone_wasted += bytes - n * z->element_size;
    vm_stats.zone_wasted_bytes = zone_wasted;
    vm_stats.zone_bytes += bytes;
    lock_release(&z->lock);
    return 0;
}

} // namespace

Zone* zone_create_in(u32 size, const char* name, AddressSpace* space, u32 flags) {
    if (size == 0 || size > (16u << 20)) return word_ptr<Zone>(VM_E_BAD_RANGE);
    auto* z = static_cast<Zone*>(zone_alloc(&zone_of_zones));
    if (is_error_ptr(z)) return z;
    z->element_size = size < 4 ? 4 : (size + 3) & ~3u;
    z->grow_size = (z->element_size + PAGESIZE - 1) & ~(PAGESIZE - 1);
    z->max = ~0u;
    z->name = name;
    z->space = space ? space : vm_current_space();
    z->flags = u8(flags);
    lock_acquire(&zone_list_lock);
    z->next = zone_list;
    if (zone_list) zone_list->prev = z;
    zone_list = z;
    lock_release(&zone_list_lock);
    return z;
}

Zone* zone_create(u32 size, const char* name) {
    return zone_create_in(size, name, nullptr, 0xF);
}

void* zone_alloc_raw(Zone* z) {
    if (!z || is_error_ptr(z)) return word_ptr(VM_E_BAD_RANGE);
    lock_acquire(&z->lock);
    for (;;) {
        if (z->total - z->free >= z->max) {
            lock_release(&z->lock);
            return word_ptr(ZONE_E_NODES);
        }
        if (void* e = z->free_list) {
            z->free_list = word_ptr(*static_cast<u32*>(e));
            z->free--;
            lock_release(&z->lock);
            return e;
        }
        if (z->total >= z->max) {
            lock_release(&z->lock);
            return word_ptr(ZONE_E_NODES);
        }
        lock_release(&z->lock);
        u32 err = grow(z);
        if (err) return word_ptr(err);
        lock_acquire(&z->lock);
    }
}

void* zone_alloc(Zone* z) {
    void* e = zone_alloc_raw(z);
    if (!is_error_ptr(e)) memset(e, 0, z->element_size);
    return e;
}

u32 zone_alloc_many(Zone* z, void** list, u32 n) {
    if (!list) return VM_E_BAD_RANGE;
    u32 have = 0;
    for (void* e = *list; e; e = word_ptr(*static_cast<u32*>(e)))
        have++;
    while (have < n) {
        void* e = zone_alloc_raw(z);
        if (is_error_ptr(e)) return ptr_word(e);
        *static_cast<u32*>(e) = ptr_word(*list);
        *list = e;
        have++;
    }
    return 0;
}

void zone_free(Zone* z, void* e) {
    if (!z || !e || is_error_ptr(e)) return;
    lock_acquire(&z->lock);
    // A record freed twice would be handed out twice later: stop here, where the fault is.
    if (z->free >= z->total || e == z->free_list) {
        lock_release(&z->lock);
        panic(__FILE__, __LINE__, "zone %s: record freed twice", z->name);
    }
    *static_cast<u32*>(e) = ptr_word(z->free_list);
    z->free_list = e;
    z->free++;
    lock_release(&z->lock);
}

void zone_free_list(Zone* z, void** list) {
    if (!list) return;
    void* e = *list;
    while (e) {
        void* next = word_ptr(*static_cast<u32*>(e));
        zone_free(z, e);
        e = next;
    }
    *list = nullptr;
}

u32 zone_reserve(Zone* z, u32 n) {
    for (;;) {
        lock_acquire(&z->lock);
        u32 free = z->free;
        bool capped = z->total >= z->max;
        lock_release(&z->lock);
        if (free >= n) return 0;
        if (capped) return ZONE_E_NODES;
        u32 err = grow(z);
        if (err) return err;
    }
}

u32 zone_set_max(Zone* z, u32 n) {
    lock_acquire(&z->lock);
    if (z->total > n) {
        lock_release(&z->lock);
        return ZONE_E_NODES;
    }
    u32 old = z->max;
    z->max = n;
    lock_release(&z->lock);
    return old;
}

u32 zone_set_max_bytes(Zone* z, u32 bytes) {
    u32 units = bytes / z->grow_size;
    return zone_set_max(z, units * (z->grow_size / z->element_size));
}

void zone_destroy(Zone* z) {
    if (!z || is_error_ptr(z)) return;
    lock_acquire(&zone_list_lock);
    if (z->prev)
        z->prev->next = z->next;
    else if (zone_list == z)
        zone_list = z->next;
    if (z->next) z->next->prev = z->prev;
    lock_release(&zone_list_lock);
    zone_free(&zone_of_zones, z);
}
