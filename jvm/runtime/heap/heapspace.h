// The Java heap's handle space, its mark bits and the heap lock: what allocation and the
// collector share. Every object is reached through an 8-byte handle {data, method table or
// array info} in one contiguous handle space; a free handle has a null data word and links the
// free list through its second word. Object storage is one kernel-heap block per object from
// emalloc_fromgc: [finalizer word = 1, for finalizable instances] [monitor word] [data...].
#pragma once

#include "jvm/runtime/vmclass.h"
#include "ruda/arm/sync/lock.h"

// The handle space: a 64 MB range reserved at start, of which [gc_handleStart, gc_handleEnd)
// is mapped; it grows at its end in steps of kHandleGrowth bytes and never shrinks.
constexpr u32 kHandleRange = 64u << 20;
constexpr u32 kHandleInitialBytes = 640u << 10; // 81920 handles
constexpr u32 kHandleGrowth = 64u << 10;        // 8192 handles
constexpr u32 kHandleSize = sizeof(ObjHandle);
// Growth is considered only when a collection left fewer free handles than this, or than half
// the handles in use (gc_handleLowWater).
constexpr u32 kHandleLowWater = 16384;
// The mark bits: one bit per handle in a range of 4 MB, 16 KB mapped at start.
constexpr u32 kMarkRange = 4u << 20;
constexpr u32 kMarkInitialBytes = 16u << 10;

extern u32 gc_handleStart;
extern u32 gc_handleEnd;
extern u32 gc_markBits;     // address of the mark-bit words
extern u32 gc_markBitBytes; // bytes mapped for them

// The heap lock: guards the free list, the handle counts (vm_stats.handles_used and
// handles_total), the intern table and every collection.
extern LockWord gc_heapLock;

// Reserves the handle space and the mark bits and links the first handles into the free list;
// panics "out of memory" when the ranges or first mappings cannot be had. Runs once (the first
// allocation calls it when start did not).
void gc_initHandleSpace();
bool gc_handleSpaceReady();

// Mark bit of handle h: bit ((h - start) >> 3) & 31 of word (h - start) >> 8, so one mark word
// covers 256 bytes (32 handles) of handle space.
inline u32* gc_markWord(u32 h) {
    return word_ptr<u32>(gc_markBits) + ((h - gc_handleStart) >> 8);
}
inline u32 gc_markMask(u32 h) {
    return 1u << (((h - gc_handleStart) >> 3) & 31);
}
inline bool gc_isMarked(const ObjHandle* h) {
    return *gc_markWord(ptr_word(h)) & gc_markMask(ptr_word(h));
}
// Sets the mark; answers whether it was set already.
inline bool gc_setMark(const ObjHandle* h) {
    u32* w = gc_markWord(ptr_word(h));
    u32 m = gc_markMask(ptr_word(h));
    bool was = *w & m;
    *w |= m;
    return was;
}
// Clears every mark bit of the mapped handle space.
void gc_clearMarks();
// Sizes the mark bits for count handles: the need ((count / 32) * 4 bytes, rounded up to 8 KB)
// grows them; a mapping 16 KB or more above the need shrinks to the need + 8 KB. False when the
// kernel refused.
bool gc_growMarkBits(u32 count);

// Pops a free handle and binds it to data with the method table or array info; on an empty free
// list runs a collection, possibly grows the handle space, and tries once more. Null when there
// is still none, or when data is null. The caller holds the heap lock.
ObjHandle* gc_allocHandle(u32 info, void* data);
// The same, taking the heap lock itself.
ObjHandle* gc_allocHandleLocked(u32 info, void* data);
// The same for a new object or array of bytes: counted for the running thread's process while
// the lock is held.
ObjHandle* gc_allocCountedHandleLocked(u32 info, void* data, u32 bytes);
// Grows the handle space by one step when the memory statistics allow it; false otherwise. The
// caller holds the heap lock.
bool gc_growHandleSpace();
// Puts a handle whose storage is gone back on the free list (data word null) and counts it out
// of use. The caller holds the heap lock.
void gc_freeHandle(ObjHandle* h);

// Free handles: handles_total - handles_used.
u32 gc_freeHandleCount();
// The free handles below which a collection that ran out grows the handle space: kHandleLowWater,
// or half the handles in use when that is more, so that the collections of a program with a
// large live set come after allocations in proportion to it.
u32 gc_handleLowWater();

// Visits every handle of the mapped space in address order, free ones included (data null).
template <typename F> inline void gc_forEachHandle(F&& visit) {
    for (u32 h = gc_handleStart; h < gc_handleEnd; h += kHandleSize)
        visit(word_ptr<ObjHandle>(h));
}

// The class of an instance has a Java finalize method (not a native one): its instances carry
// the finalizer word before their monitor word and are registered with the Java finalizer.
inline bool gc_classHasJavaFinalizer(const VmClass* c) {
    if (!c->finalizer || (c->finalizer & 1)) return false;
    return !(word_ptr<VmMethod>(c->finalizer)->access & kAccNative);
}
// The start of the kernel-heap block that holds the object's storage (its finalizer word or
// monitor word): what efree_fromgc takes.
u32* gc_objectStorage(const ObjHandle* h);
// Frees an object's storage (the caller destroys its monitor first) and its handle. The caller
// holds the heap lock.
void gc_freeObject(ObjHandle* h);

// Removes from the intern table every String whose handle is not marked (interned Strings do
// not keep themselves alive). The caller holds the heap lock.
void gc_pruneInternTable();
// The number of interned Strings (for tests and statistics).
u32 gc_internedCount();
