// Bags on the kernel heap.
#include "jvm/jdwp/bag.h"

#include <cstring>

#include "jvm/jdwp/jdwp_util.h"

namespace {

// The array size for count items, or false when it does not fit 32 bits.
bool array_bytes(u32 item_size, u32 count, u32* bytes) {
    u64 n = u64(item_size) * count;
    if (n > 0xFFFFFFF0u) return false;
    *bytes = u32(n);
    return true;
}

} // namespace

Bag* bag_create(u32 item_size, u32 initial_count) {
    if (item_size == 0 || item_size > 0xFFF8) return nullptr;
    u32 size = (item_size + 7) & ~7u;
    if (initial_count == 0) initial_count = 1;
    u32 bytes;
    if (!array_bytes(size, initial_count, &bytes)) return nullptr;
    auto* bag = static_cast<Bag*>(jdwp_allocZeroed(sizeof(Bag)));
    if (!bag) return nullptr;
    bag->items = static_cast<u8*>(jdwp_allocZeroed(bytes));
    if (!bag->items) {
        jdwp_free(bag);
        return nullptr;
    }
    bag->allocated = initial_count;
    bag->item_size = u16(size);
    bag->flag = 1;
    return bag;
}

Bag* bag_dup(const Bag* bag) {
    Bag* copy = bag_create(bag->item_size, bag->allocated);
    if (!copy) return nullptr;
    memcpy(copy->items, bag->items, size_t(bag->used) * bag->item_size);
    copy->used = bag->used;
    copy->flag = bag->flag;
    return copy;
}

void bag_destroy(Bag* bag) {
    if (!bag) return;
    jdwp_free(bag->items);
    jdwp_free(bag);
}

void bag_deleteAll(Bag* bag) {
    bag->used = 0;
}

void* bag_find(const Bag* bag, u32 key) {
    for (u32 i = 0; i < bag->used; i++) {
        u8* item = bag->items + size_t(i) * bag->item_size;
        u32 word;
        memcpy(&word, item, 4);
        if (word == key) return item;
    }
    return nullptr;
}

void* bag_add(Bag* bag) {
    if (bag->used == bag->allocated) {
        u32 count = bag->allocated * 2, bytes;
        if (count < bag->allocated || !array_bytes(bag->item_size, count, &bytes)) return nullptr;
        u8* items = static_cast<u8*>(jdwp_alloc(bytes));
        if (!items) return nullptr;
        memcpy(items, bag->items, size_t(bag->used) * bag->item_size);
        jdwp_free(bag->items);
        bag->items = items;
        bag->allocated = count;
    }
    u8* item = bag->items + size_t(bag->used++) * bag->item_size;
    memset(item, 0, bag->item_size);
    return item;
}

void bag_delete(Bag* bag, void* item) {
    u8* last = bag->items + size_t(bag->used - 1) * bag->item_size;
    if (static_cast<u8*>(item) != last) memcpy(item, last, bag->item_size);
    bag->used--;
}

u32 bag_size(const Bag* bag) {
    return bag->used;
}

bool bag_forEach(Bag* bag, bool (*fn)(void*, void*), void* argument) {
    for (u32 i = 0; i < bag->used; i++)
        if (!fn(bag->items + size_t(i) * bag->item_size, argument)) return false;
    return true;
}

u16 bag_getFlag(const Bag* bag) {
    return bag->flag;
}

void bag_setFlag(Bag* bag, u16 flag) {
    bag->flag = flag;
}
