// The handle space: reservation at start, the free list, growth after a collection, and the
// mark bits beside it.
#include <cstring>

#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

u32 gc_handleStart;
u32 gc_handleEnd;
u32 gc_markBits;
u32 gc_markBitBytes;
LockWord gc_heapLock;

namespace {

AddressSpace handle_range;
AddressSpace mark_range;
u32 free_head; // first free handle, linked through the second words
bool ready;

// Attributes of the first mappings (at the given address or not at all) and of growth.
constexpr u32 kMapFixed = 0x10F;
constexpr u32 kPageSize = 4096;

[[noreturn]] void out_of_memory() {
    panic("jvm/runtime/gc", __LINE__, "out of memory");
}

// A range of size bytes with its first block of first bytes mapped at the range's first page
// after the block header; answers the block's address.
u32 reserve(AddressSpace* range, u32 size, u32 first) {
    *range = {};
    range->size = size;
    range->lo = 0;
    range->hi = size;
    if (vmrange_alloc(range)) out_of_memory();
    u32 va = vmem_alloc(range->lo + kPageSize, first, range, kMapFixed);
    if (is_error(va)) out_of_memory();
    return va;
}

// Links the handles of [from, to) into the free list in address order, ahead of the list.
void link_free(u32 from, u32 to) {
    for (u32 h = from; h < to; h += kHandleSize) {
        auto* handle = word_ptr<ObjHandle>(h);
        handle->data = 0;
        handle->method_table = h + kHandleSize < to ? h + kHandleSize : free_head;
    }
    if (from < to) free_head = from;
}

ObjHandle* pop(u32 info, void* data) {
    if (!free_head) return nullptr;
    auto* h = word_ptr<ObjHandle>(free_head);
    free_head = h->method_table;
    vm_stats.handles_used++;
    h->data = ptr_word(data);
    h->method_table = info;
    return h;
}

} // namespace

void gc_initHandleSpace() {
    if (ready) return;
    // Placing a range writes the first-level page table: only privileged code can.
    if ((arm_cpsr_read() & PSR_MODE_MASK) == PSR_USR)
        panic("jvm/runtime/gc", __LINE__, "Java heap not reserved at start");
    gc_handleStart = reserve(&handle_range, kHandleRange, kHandleInitialBytes);
    gc_handleEnd = gc_handleStart + kHandleInitialBytes;
    gc_markBits = reserve(&mark_range, kMarkRange, kMarkInitialBytes);
    gc_markBitBytes = kMarkInitialBytes;
    memset(word_ptr<u8>(gc_markBits), 0, gc_markBitBytes);
    free_head = 0;
    link_free(gc_handleStart, gc_handleEnd);
    vm_stats.handles_used = 0;
    vm_stats.handles_total = kHandleInitialBytes / kHandleSize;
    ready = true;
}

bool gc_handleSpaceReady() {
    return ready;
}

void gc_clearMarks() {
    memset(word_ptr<u8>(gc_markBits), 0, (gc_handleEnd - gc_handleStart) / kHandleSize / 8);
}

bool gc_growMarkBits(u32 count) {
    constexpr u32 kStep = 8u << 10;
    u32 need = (count / 32 * 4 + kStep - 1) & ~(kStep - 1);
    u32 wanted;
    if (gc_markBitBytes >= need + 2 * kStep)
        wanted = need + kStep;
    else if (need > gc_markBitBytes)
        wanted = need;
    else
        return true;
    u32 size = wanted;
    if (is_error(vmem_resize(gc_markBits, &size, wanted, &mark_range)) || size < wanted)
        return false;
    gc_markBitBytes = wanted;
    return true;
}

u32 gc_freeHandleCount() {
    return vm_stats.handles_total - vm_stats.handles_used;
}

bool gc_growHandleSpace() {
    u32 mapped = gc_handleEnd - gc_handleStart;
    if (mapped + kHandleGrowth > kHandleRange - kPageSize) return false;
    u32 grown_pages = (mapped + kHandleGrowth) / kPageSize;
    u32 usable = vm_stats.total_pages - vm_stats.reserved_pages;
    if (vm_stats.free_pages <= 63 || usable / 4 < grown_pages) return false;
    u32 count = (mapped + kHandleGrowth) / kHandleSize;
    if (!gc_growMarkBits(count)) return false;
    u32 size = mapped + kHandleGrowth;
    if (is_error(vmem_resize(gc_handleStart, &size, mapped + kHandleGrowth, &handle_range)) ||
        size < mapped + kHandleGrowth)
        return false;
    link_free(gc_handleEnd, gc_handleEnd + kHandleGrowth);
    gc_handleEnd += kHandleGrowth;
    vm_stats.handles_total = count;
    return true;
}

u32 gc_handleLowWater() {
    // With a large live set a fixed number of free handles would mean a collection, marking
    // every live object, after each few thousand allocations.
    u32 half = vm_stats.handles_used / 2;
    return half > kHandleLowWater ? half : kHandleLowWater;
}

ObjHandle* gc_allocHandle(u32 info, void* data) {
    if (!data) return nullptr;
    if (ObjHandle* h = pop(info, data)) return h;
    if (!ready) {
        gc_initHandleSpace();
        return pop(info, data);
    }
    gc_collect(false);
    if (gc_freeHandleCount() < gc_handleLowWater()) gc_growHandleSpace();
    return pop(info, data);
}

ObjHandle* gc_allocHandleLocked(u32 info, void* data) {
    lock_acquire(&gc_heapLock);
    ObjHandle* h = gc_allocHandle(info, data);
    lock_release(&gc_heapLock);
    return h;
}

ObjHandle* gc_allocCountedHandleLocked(u32 info, void* data, u32 bytes) {
    lock_acquire(&gc_heapLock);
    ObjHandle* h = gc_allocHandle(info, data);
    // The process's counts are written under the heap lock, which every allocation of every
    // process takes: plain stores, no atomic adds.
    if (h) vm_countAllocationLocked(bytes);
    lock_release(&gc_heapLock);
    return h;
}

void gc_freeHandle(ObjHandle* h) {
    h->data = 0;
    h->method_table = free_head;
    free_head = ptr_word(h);
    vm_stats.handles_used--;
}

u32* gc_objectStorage(const ObjHandle* h) {
    // Kernel-heap blocks are 8-byte aligned: the data of a plain object lies 4 bytes into its
    // block, that of a finalizable one 8 bytes, so the storage is found without its class (which
    // a collection may be unloading at the same time).
    u32* data = word_ptr<u32>(h->data);
    return (h->data & 4) ? data - 1 : data - 2;
}

void gc_freeObject(ObjHandle* h) {
    u32* monitor = object_monitor(h);
    if (*monitor) mon_destroy(monitor);
    efree_fromgc(gc_objectStorage(h));
    gc_freeHandle(h);
}
