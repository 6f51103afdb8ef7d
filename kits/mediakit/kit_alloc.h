// The kit's memory allocator: an object with allocate and free operations. The kit's default
// allocator takes kernel heap blocks; a component may be given another.
#pragma once

#include "ruda/port/types.h"

struct KitAllocator {
    void* (*allocate)(KitAllocator* self, u32 size); // null when there is no memory
    void (*release)(KitAllocator* self, void* block);
};

extern KitAllocator kit_heap_allocator;

// allocate, leaving KIT_LEAVE_NO_MEMORY when the allocator returns null.
void* kit_alloc_or_leave(KitAllocator* a, u32 size);
// Kit objects are made with these on the kernel heap (null when there is no memory).
void* kit_new_block(u32 size);
void kit_delete_block(void* block);

#define KIT_HEAP_OBJECT                                                                        \
    static void* operator new(unsigned long size) noexcept { return kit_new_block(u32(size)); } \
    static void* operator new(unsigned long, void* at) noexcept { return at; }                 \
    static void operator delete(void* p) { kit_delete_block(p); }
