#include "kits/mediakit/kit_alloc.h"

#include "kits/mediakit/kit_leave.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

namespace {

void* heap_allocate(KitAllocator*, u32 size) {
    return kit_new_block(size);
}

void heap_release(KitAllocator*, void* block) {
    kit_delete_block(block);
}

} // namespace

KitAllocator kit_heap_allocator = {heap_allocate, heap_release};

void* kit_new_block(u32 size) {
    void* p = emalloc(size ? size : 1);
    return is_error_ptr(p) ? nullptr : p;
}

void kit_delete_block(void* block) {
    if (block) efree(block);
}

void* kit_alloc_or_leave(KitAllocator* a, u32 size) {
    void* p = a->allocate(a, size);
    if (!p) kit_leave(KIT_LEAVE_NO_MEMORY);
    return p;
}
