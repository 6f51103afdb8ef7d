// The collector's parts and what they share: the marking of roots and objects with its bounded
// recursion and work list, the discovered references, the sweep with the native-finalization
// queue, and the heap dump. Everything here runs under the heap lock.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/objhandle.h"
#include "ruda/arm/sync/mon.h"

struct VmClass;

// The reference roots read at start: the static fields lock and pending of
// java/lang/ref/Reference (the system process's copies) and the end of the discovered list.
struct GcReferenceRoots {
    u32* lock_slot;
    u32* pending_slot;
    ObjHandle* sentinel;
};
extern GcReferenceRoots gc_references;

// What a root or an object was reached as, for the heap dump.
enum GcKind : u8 {
    kGcHandle,
    kGcClassStatic,
    kGcConstantPool,
    kGcJavaFrame,
    kGcLocalVar,
    kGcJProc,
    kGcJProcClassRef,
    kGcThread,
    kGcNativeFrame,
    kGcReference,
    kGcStickyClass,
};

// One collection, run by handle allocation when the free list is empty; the caller holds the heap
// lock.
void gc_collect(bool clear_soft_references);

// --- marking (mark.cpp) ----------------------------------------------------------------------

// Starts a marking: no work queued, no reference discovered, the walk before the first handle.
void gc_beginMarking(bool dump);
// A word that may hold a handle (a conservative root): marked when it is a bound handle.
void gc_markRoot(u32 word, GcKind kind);
// Marks every word of [from, to) that holds a bound handle (4-byte steps).
void gc_markRange(const void* from, const void* to, GcKind kind);
// Marks a handle reached from referrer and traces it at once when the walk passed it already.
void gc_markChild(u32 word, u32 referrer, GcKind kind);
// Walks the handle space in address order tracing every marked object, again while the work
// list overflowed; after it, newly marked objects are traced at once.
void gc_markReachable();
// After marks made past the walk: walks again when the work list overflowed meanwhile.
void gc_completeMarking();
// Roots of the thread-group tree from root: processes, their statics, threads, frames and
// native stacks (of the running thread too).
void gc_markThreadGroups();
// The discovered references, linked through their word 2 and ending at the sentinel.
extern u32 gc_discovered;
// The tail of the pending list as the collection found it (its word 2 is null).
extern u32 gc_pendingTail;

// The class of an instance is a java.lang.ref.Reference.
bool gc_isReference(const ObjHandle* h);

// --- references (references.cpp) -------------------------------------------------------------

// Sorts the discovered references, clears the weak ones whose referents are unmarked, keeps the
// referents of the others, and makes the cleared and kept ones pending; true when any became
// pending.
bool gc_processReferences(bool clear_soft);

// --- sweep and native finalization (sweep.cpp) -----------------------------------------------

// Frees every bound handle that is not marked; answers the number of live handles.
u32 gc_sweep();
// Starts the native-finalization thread.
void gc_startNativeFinalizer();
// Dead classes left by the sweep (chained through their initialising-thread word), and their
// unloading once the class-table lock is released.
u32 gc_takeDeadClasses();
void gc_unloadClass(ObjHandle* clazz);
// The queue's monitor (held by the sweep).
extern volatile Monitor gc_nativeFinalizeMonitor;
// Dead objects waiting for their native finalizer.
u32 gc_nativeFinalizeQueued();
// Those and the one whose finalizer runs now.
u32 gc_nativeFinalizeOutstanding();
// Dead objects with a native finalize keep their storage (and often native memory) until the
// finalization thread has run them: a Java thread other than that one waits for it while it
// makes progress (it stops once nothing was finalized for 20 ms: the finalizer may wait for a
// lock the caller holds).
void gc_awaitNativeFinalizers();

// --- the heap dump (heapdump.cpp) ------------------------------------------------------------

// Set while a dump collection marks: every root and reached object is printed.
extern bool gc_dumping;
void gc_dumpLine(GcKind kind, u32 handle, u32 referrer);
void gc_dumpProcess(u32 jproc, u32 referrer);
