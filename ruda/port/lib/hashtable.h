// Open-addressing hash table from 32-bit keys to 32-bit values on the kernel heap, with
// quadratic probing and no removal.
#pragma once

#include "ruda/port/types.h"

struct HashSlot {
    u32 key;
    u32 value;
    u32 state; // HASH_SLOT_EMPTY or HASH_SLOT_USED
};

constexpr u32 HASH_SLOT_USED = 0;
constexpr u32 HASH_SLOT_EMPTY = 1;

struct HashTable {
    u32 size;  // number of slots, a prime
    u32 count; // used slots
    u32 slots; // HashSlot array
};

struct HashEntry {
    u32 key;
    u32 value;
};

// A table of at least n slots (n made odd, then raised to a prime), or 0 when n <= 9 or memory
// runs out.
HashTable* hash_create(u32 n);
// 1 when stored; 0 when the key is present or the table could not grow. The table grows (and
// *table changes) when it is half full.
int hash_insert(u32 key, u32 value, HashTable** table);
// The slot holding key, or the empty slot where it would go.
int hash_find_slot(u32 key, const HashTable* table);
bool hash_slot_empty(int index, const HashTable* table);
HashEntry hash_get(int index, const HashTable* table);
// The first used slot at or after start, or -1.
int hash_next_used(int start, const HashTable* table);
void hash_destroy(HashTable* table);
