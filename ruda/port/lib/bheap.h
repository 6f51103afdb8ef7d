// Binary min-heap of (key, value) pairs on the kernel heap.
#pragma once

#include "ruda/port/types.h"

constexpr s32 HEAP_SENTINEL_KEY = -32767;

struct HeapEntry {
    s32 key;
    u32 value;
};

struct BinaryHeap {
    u32 capacity;
    u32 count;
    u32 entries; // HeapEntry[capacity + 1], 1-based; entry 0 is the sentinel
};

BinaryHeap* heap_create(u32 capacity);
void heap_clear(BinaryHeap* heap);
// 1, or 0 when the heap could not grow.
int heap_insert(s32 key, u32 value, BinaryHeap* heap);
bool heap_empty(const BinaryHeap* heap);
// The entry with the smallest key (removed / kept); the sentinel when the heap is empty.
HeapEntry heap_delete_min(BinaryHeap* heap);
HeapEntry heap_find_min(const BinaryHeap* heap);
void heap_destroy(BinaryHeap* heap);
