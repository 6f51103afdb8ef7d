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
// The heap statistics for Java: an array of com/veltra/os/memTableStat rows, first ten
// com/veltra/os/memArrayStat {count, total length, element type} for element types 2 to 11, then
// one com/veltra/os/memObjectStat {instances, bytes, class} per loaded class in address order;
// null with an exception pending.
ObjHandle* gc_heapStatistics();
// Frees a class block's data under the heap lock.
void gc_freeClassDataLocked(ObjHandle* clazz);
// "JAVA handle name" of an instance, class or array.
void gc_printObject(ObjHandle* h);
// Whether the running thread holds a lock that a collection takes (the heap lock, the link and
// class-table locks, the names lock, its process's statics lock), even one others wait for.
bool gc_holdsCollectorLocks();
// The kernel heap's memory-pressure hook: a collection unless the running thread holds a lock
// that the collection takes.
void gc_memoryPressure(bool full);
