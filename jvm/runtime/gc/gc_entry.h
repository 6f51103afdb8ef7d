// The collector's entry points for the kernel, the natives and the VM.
#pragma once

#include "jvm/runtime/objhandle.h"

// Under the heap lock: one collection that clears soft references when asked, then always an
// ordinary one; counted.
void gc_collectGarbage(u32 clear_soft_references);
// A collection (clearing soft references when asked), then one that prints every root and
// reachable object.
void gc_dumpHeap(u32 clear_soft_references);
// With -1 at most every 10 seconds, else now: a collection when the memory manager finds one
// worthwhile; counted apart.
void gc_idleCollect(s32 now);
u64 gc_collectionCount();
u64 gc_idleCollectionCount();
void gc_resetCollectionCounts();
// Frees a class block's data under the heap lock.
void gc_freeClassDataLocked(ObjHandle* clazz);
// "JAVA handle name" of an instance, class or array.
void gc_printObject(ObjHandle* h);
// The kernel heap's memory-pressure hook.
void gc_memoryPressure(bool full);
