// Zones: named pools of fixed-size records that grow a page run at a time and never shrink.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/errors/errors.h"

struct AddressSpace;

struct Zone {
    Zone* next;
    Zone* prev;
    LockWord lock;
    u32 element_size;
    u32 grow_size;
    u32 total, free, max;
    const char* name;
    void* free_list;
    AddressSpace* space;
    u8 flags;
    u8 policy;
    u16 reserve;
};

constexpr u32 ZONE_E_NODES = 0x80144000u; // "out of zone nodes"

Zone* zone_create(u32 size, const char* name);
Zone* zone_create_in(u32 size, const char* name, AddressSpace* space, u32 flags);
void* zone_alloc(Zone* zone);     // zeroed element or an ErrorCode
void* zone_alloc_raw(Zone* zone); // element without clearing it
u32 zone_alloc_many(Zone* zone, void** list, u32 n);
void zone_free(Zone* zone, void* element);
void zone_free_list(Zone* zone, void** list);
u32 zone_reserve(Zone* zone, u32 n);
u32 zone_set_max(Zone* zone, u32 n);
u32 zone_set_max_bytes(Zone* zone, u32 bytes);
void zone_destroy(Zone* zone);
