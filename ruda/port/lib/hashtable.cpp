// The hash table: prime sizes, probes at start + k*k, rehash into twice the size when half full.
#include "ruda/port/lib/hashtable.h"

#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

// Keeps size * sizeof(HashSlot) within 32 bits.
constexpr u32 kMaxSlots = 0x0FFFFFFF / sizeof(HashSlot);

HashSlot* slots_of(const HashTable* t) {
    return word_ptr<HashSlot>(t->slots);
}

bool has_divisor(u32 n) {
    for (u32 d = 3; u64(d) * d <= n; d += 2)
        if (n % d == 0) return true;
    return false;
}

void* heap_alloc(u32 n) {
    void* p = emalloc(n);
    return (!p || is_error_ptr(p)) ? nullptr : p;
}

} // namespace

HashTable* hash_create(u32 n) {
    if (n <= 9 || n > kMaxSlots) return nullptr;
    u32 size = (n & 1) ? n : n + 1;
    while (has_divisor(size))
        size += 2;
    if (size > kMaxSlots) return nullptr;
    auto* t = static_cast<HashTable*>(heap_alloc(sizeof(HashTable)));
    if (!t) return nullptr;
    auto* slots = static_cast<HashSlot*>(heap_alloc(size * u32(sizeof(HashSlot))));
    if (!slots) {
        efree(t);
        return nullptr;
    }
    for (u32 i = 0; i < size; i++)
        slots[i] = {0, 0, HASH_SLOT_EMPTY};
    t->size = size;
    t->count = 0;
    t->slots = ptr_word(slots);
    return t;
}

int hash_find_slot(u32 key, const HashTable* t) {
    HashSlot* slots = slots_of(t);
    u32 i = key % t->size;
    // A prime table at most half full always has the key or a free slot among its first
    // (size + 1) / 2 probes.
    for (u32 k = 1; k <= t->size; k++) {
        if (slots[i].state == HASH_SLOT_EMPTY || slots[i].key == key) return int(i);
        i += 2 * k - 1;
        while (i >= t->size)
            i -= t->size;
    }
    return -1;
}

namespace {

int store(HashTable* t, u32 key, u32 value, const char* duplicate_message) {
    int i = hash_find_slot(key, t);
    if (i < 0 || slots_of(t)[i].state == HASH_SLOT_USED) {
        kprintf("%s", duplicate_message);
        return 0;
    }
    slots_of(t)[i] = {key, value, HASH_SLOT_USED};
    t->count++;
    return 1;
}

} // namespace

int hash_insert(u32 key, u32 value, HashTable** ref) {
    HashTable* t = *ref;
    if (t->count >= t->size / 2) {
        HashTable* bigger = t->size <= kMaxSlots / 2 ? hash_create(t->size * 2) : nullptr;
        if (!bigger) return 0;
        HashSlot* old = slots_of(t);
        for (u32 i = 0; i < t->size; i++)
            if (old[i].state == HASH_SLOT_USED)
                store(bigger, old[i].key, old[i].value, "Unable to insert element in rehash!!\n");
        efree(old);
        efree(t);
        *ref = t = bigger;
    }
    return store(t, key, value, "Unable to insert element in hash!!\n");
}

bool hash_slot_empty(int index, const HashTable* t) {
    if (index < 0 || u32(index) >= t->size) return true;
    return slots_of(t)[index].state == HASH_SLOT_EMPTY;
}

HashEntry hash_get(int index, const HashTable* t) {
    if (index < 0 || u32(index) >= t->size) return {0, 0};
    const HashSlot& s = slots_of(t)[index];
    return {s.key, s.value};
}

int hash_next_used(int start, const HashTable* t) {
    for (u32 i = start < 0 ? 0 : u32(start); i < t->size; i++)
        if (slots_of(t)[i].state == HASH_SLOT_USED) return int(i);
    return -1;
}

void hash_destroy(HashTable* t) {
    if (!t) return;
    efree(slots_of(t));
    efree(t);
}
