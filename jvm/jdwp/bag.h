// A growable array of fixed-size items: breakpoint tables, frame-pop requests, report bags,
// lists of signatures. Items are contiguous and their order is not kept across deletions. A bag
// has no lock of its own.
#pragma once

#include "ruda/port/types.h"

struct Bag {
    u8* items;
    u32 used;
    u32 allocated;
    u16 item_size; // rounded up to a multiple of 8
    u16 flag;      // a general-purpose switch, 1 at creation
};

// Null when memory is short or the sizes overflow.
Bag* bag_create(u32 item_size, u32 initial_count);
Bag* bag_dup(const Bag* bag);
void bag_destroy(Bag* bag);
void bag_deleteAll(Bag* bag);
// The first item whose first 32-bit word equals key, or null.
void* bag_find(const Bag* bag, u32 key);
// A new zeroed item at the end (the array doubles when full); null when memory is short, the bag
// then unchanged.
void* bag_add(Bag* bag);
// Moves the last item into the deleted item's place.
void bag_delete(Bag* bag, void* item);
u32 bag_size(const Bag* bag);
// Calls fn on each item in array order; stops at the first false result (and answers false).
bool bag_forEach(Bag* bag, bool (*fn)(void* item, void* argument), void* argument);
u16 bag_getFlag(const Bag* bag);
void bag_setFlag(Bag* bag, u16 flag);
