// The binary heap: entries climb from the last position on insertion; the root's hole sinks
// along the smaller children on deletion.
#include "ruda/port/lib/bheap.h"

#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kMaxCapacity = 0x0FFFFFFF / sizeof(HeapEntry) - 1;

HeapEntry* entries_of(const BinaryHeap* h) {
    return word_ptr<HeapEntry>(h->entries);
}

} // namespace

BinaryHeap* heap_create(u32 capacity) {
    if (capacity > kMaxCapacity) return nullptr;
    void* h = emalloc(sizeof(BinaryHeap));
    if (!h || is_error_ptr(h)) return nullptr;
    void* e = emalloc((capacity + 1) * u32(sizeof(HeapEntry)));
    if (!e || is_error_ptr(e)) {
        efree(h);
        return nullptr;
    }
    auto* heap = static_cast<BinaryHeap*>(h);
    heap->capacity = capacity;
    heap->count = 0;
    heap->entries = ptr_word(e);
    entries_of(heap)[0] = {HEAP_SENTINEL_KEY, 0};
    return heap;
}

void heap_clear(BinaryHeap* h) {
    h->count = 0;
}

bool heap_empty(const BinaryHeap* h) {
    return h->count == 0;
}

int heap_insert(s32 key, u32 value, BinaryHeap* h) {
    if (h->count == h->capacity) {
        // Twice the count; a heap created empty grows to one entry.
        u32 capacity = h->count ? 2 * h->count : 1;
        if (capacity > kMaxCapacity) return 0;
        void* e = erealloc(entries_of(h), (capacity + 1) * u32(sizeof(HeapEntry)));
        if (!e || is_error_ptr(e)) return 0;
        h->entries = ptr_word(e);
        h->capacity = capacity;
    }
    HeapEntry* e = entries_of(h);
    u32 i = ++h->count;
    for (; i > 1 && e[i / 2].key > key; i /= 2)
        e[i] = e[i / 2];
    e[i] = {key, value};
    return 1;
}

HeapEntry heap_find_min(const BinaryHeap* h) {
    return entries_of(h)[h->count ? 1 : 0];
}

HeapEntry heap_delete_min(BinaryHeap* h) {
    HeapEntry* e = entries_of(h);
    if (!h->count) return e[0];
    HeapEntry min = e[1], last = e[h->count--];
    u32 hole = 1;
    for (u32 child; (child = 2 * hole) <= h->count; hole = child) {
        if (child < h->count && e[child + 1].key < e[child].key) child++;
        if (e[child].key >= last.key) break;
        e[hole] = e[child];
    }
    e[hole] = last;
    return min;
}

void heap_destroy(BinaryHeap* h) {
    if (!h) return;
    efree(entries_of(h));
    efree(h);
}
