// One collection and its entry points. A collection runs on the thread that needs memory, under
// the heap lock: it takes the collector's locks in their order, stops every other thread of the
// VM group while it marks and sorts the references, and sweeps with them running again at a
// raised priority.
#include "jvm/runtime/gc/gc_entry.h"

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/mmgr.h"
#include "ruda/port/print/print.h"

namespace {

constexpr s32 kSweepPriority = 12;
constexpr u64 kTicksPerMs = 6500;
// gc_idleCollect(-1) asks the memory manager at most this often.
constexpr u64 kIdleIntervalMs = 9999;

u64 collections, idle_collections;
u64 last_idle_question;
bool idle_asked;

bool held_by_me(volatile LockWord* word) {
    return lock_held_by_me(word);
}

// A lock word the collector takes unless the running thread holds it already (a collection
// that an allocation started inside that lock's region).
struct LockIfNeeded {
    volatile LockWord* word;
    bool taken;
    explicit LockIfNeeded(volatile LockWord* w) : word(w), taken(!held_by_me(w)) {
        if (taken) lock_acquire(word);
    }
    void release() {
        if (taken) lock_release(word);
        taken = false;
    }
};

ObjHandle* reference_lock() {
    u32* slot = gc_references.lock_slot;
    return slot && gc_isValidHandle(*slot) ? word_ptr<ObjHandle>(*slot) : nullptr;
}

// The pending list as it is: each of its references marked (their referents stay alive until
// the handler took them), its tail noted.
void mark_pending() {
    u32* slot = gc_references.pending_slot;
    if (!slot) return;
    for (u32 r = *slot; r && gc_isValidHandle(r); r = object_data(word_ptr<ObjHandle>(r))[2]) {
        gc_markRoot(r, kGcHandle);
        if (!object_data(word_ptr<ObjHandle>(r))[2]) gc_pendingTail = r;
    }
}

// Sticky classes, and every class of the boot loader (never unloaded).
void mark_classes() {
    u32 count;
    ObjHandle* const* all = vm_allClasses(&count);
    for (u32 i = 0; all && i < count; i++) {
        VmClass* c = class_of_handle(all[i]);
        if ((c->state & kClassPermanent) || !c->loader)
            gc_markRoot(ptr_word(all[i]), kGcStickyClass);
    }
}

// The per-process copies of the statics of classes about to be unloaded.
void gc_pruneProcessStatics(ThreadGroup* g) {
    u32 saved = group_record_open(g);
    auto* table = jproc_statics(g);
    u32 first_child = g->first_child;
    group_record_close(saved);
    if (table) {
        // Dropping unlinks the node being visited: collect the classes first.
        for (bool again = true; again;) {
            again = false;
            for (u32 head : table->buckets)
                for (u32 w = head; w; w = word_ptr<JProcStaticsNode>(w)->next)
                    if (!gc_isMarked(word_ptr<ObjHandle>(word_ptr<JProcStaticsNode>(w)->clazz))) {
                        vm_dropProcessStatics(
                            table, word_ptr<ObjHandle>(word_ptr<JProcStaticsNode>(w)->clazz));
                        again = true;
                        break;
                    }
        }
    }
    for (u32 c = first_child; c;) {
        auto* child = word_ptr<ThreadGroup>(c);
        gc_pruneProcessStatics(child);
        u32 s = group_record_open(child);
        c = child->next_sibling;
        group_record_close(s);
    }
}

u32 ms_of(u64 ticks) {
    return u32(ticks / kTicksPerMs);
}

u32 us_of(u64 ticks) {
    return u32(ticks * 1000 / kTicksPerMs);
}

} // namespace

void gc_collect(bool clear_soft_references) {
    vm_countStat(nullptr, kStatCollections);
    ObjHandle* ref_lock = reference_lock();
    if (ref_lock) mon_enter(object_monitor(ref_lock));
    LockIfNeeded link(&vm_linkLock);
    mon_enter(&vm_vmMonitor);
    LockIfNeeded classes(&vm_classTableLock);
    mon_enter(&jni_globalRefMonitor);

    u64 start = ticks_now();
    gc_clearMarks();
    ThreadGroup* root = vm_group;
    if (root) group_stop(root);

    gc_beginMarking(gc_dumping);
    gc_markRoot(ptr_word(gc_references.sentinel), kGcHandle);
    mark_pending();
    gc_markThreadGroups();
    mark_classes();
    gc_markReachable();
    bool pending = gc_processReferences(clear_soft_references);
    u64 stopped_end = ticks_now();

    KernelThread* self = thr_current();
    s32 priority = self->priority;
    if (priority < kSweepPriority) thr_set_priority(self, kSweepPriority);
    if (root) group_resume(root);

    if (root) gc_pruneProcessStatics(root);
    gc_pruneInternTable();
    gc_sweep();
    // Classes are unloaded once the tables they leave are free to be changed.
    classes.release();
    for (u32 c = gc_takeDeadClasses(); c;) {
        auto* clazz = word_ptr<ObjHandle>(c);
        c = class_of_handle(clazz)->initialising_thread;
        class_of_handle(clazz)->initialising_thread = 0;
        if (debugger_enabled) jvmdi_notifyClassUnload(clazz);
        gc_unloadClass(clazz);
    }

    if (pending && ref_lock) mon_notify(object_monitor(ref_lock), 1);
    heap_release_idle_pages();
    u64 end = ticks_now();
    vm_stats.gc_start_ms = ms_of(start);
    vm_stats.gc_stopped_us = us_of(stopped_end - start);
    vm_stats.gc_rest_us = us_of(end - stopped_end);
    vm_stats.jalloc_bytes_after_gc = vm_stats.jalloc_bytes;
    vm_stats.jalloc_count_after_gc = vm_stats.jalloc_count;
    mmgr_after_gc();

    mon_exit(&jni_globalRefMonitor);
    mon_exit(&vm_vmMonitor);
    link.release();
    if (self->priority != priority) thr_set_priority(self, priority);
    if (ref_lock) mon_exit(object_monitor(ref_lock));
}

void gc_collectGarbage(u32 clear_soft_references) {
    if (held_by_me(&gc_heapLock) || !gc_handleSpaceReady()) return;
    lock_acquire(&gc_heapLock);
    if (clear_soft_references) gc_collect(true);
    gc_collect(false);
    collections++;
    lock_release(&gc_heapLock);
}

void gc_dumpHeap(u32 clear_soft_references) {
    if (held_by_me(&gc_heapLock) || !gc_handleSpaceReady()) return;
    lock_acquire(&gc_heapLock);
    gc_collect(clear_soft_references);
    gc_dumping = true;
    gc_collect(false);
    gc_dumping = false;
    lock_release(&gc_heapLock);
}

void gc_idleCollect(s32 now) {
    if (now == -1) {
        u64 ms = ticks_now() / kTicksPerMs;
        if (idle_asked && ms - last_idle_question <= kIdleIntervalMs) return;
        idle_asked = true;
        last_idle_question = ms;
    }
    if (!mmgr_gc_worthwhile() || held_by_me(&gc_heapLock) || !gc_handleSpaceReady()) return;
    lock_acquire(&gc_heapLock);
    gc_collect(false);
    idle_collections++;
    lock_release(&gc_heapLock);
}

u64 gc_collectionCount() {
    return collections;
}

u64 gc_idleCollectionCount() {
    return idle_collections;
}

void gc_resetCollectionCounts() {
    collections = idle_collections = 0;
}

void gc_freeClassDataLocked(ObjHandle* clazz) {
    bool mine = held_by_me(&gc_heapLock);
    if (!mine) lock_acquire(&gc_heapLock);
    vm_freeClassData(clazz);
    if (!mine) lock_release(&gc_heapLock);
}

void gc_printObject(ObjHandle* h) {
    bool mine = held_by_me(&gc_heapLock);
    if (!mine) lock_acquire(&gc_heapLock);
    if (gc_isValidHandle(ptr_word(h)) && h) {
        u32 info = h->method_table;
        if (info & 0x1F) {
            static const char* const kNames[] = {"boolean", "char",  "float", "double",
                                                 "byte",    "short", "int",   "long"};
            u32 type = info & 0x1F;
            const char* element = type >= kTypeBoolean && type <= kTypeLong
                                      ? kNames[type - kTypeBoolean]
                                      : class_name(array_element_class(h));
            stdio_printf("JAVA %ux %s[%d]\n", ptr_word(h), element, int(info >> 5));
        } else {
            auto* clazz = info ? instance_class(h) : nullptr;
            bool is_class = !clazz || clazz == vm_classClass;
            const char* name =
                is_class ? word_ptr<const char>(class_of_handle(h)->name) : class_name(clazz);
            stdio_printf("JAVA %ux %s%s\n", ptr_word(h), is_class ? "Class:" : "",
                         name ? name : "?");
        }
    }
    if (!mine) lock_release(&gc_heapLock);
}

bool gc_holdsCollectorLocks() {
    if (held_by_me(&gc_heapLock) || held_by_me(&vm_linkLock) || held_by_me(&vm_classTableLock) ||
        util_namesLockedByMe())
        return true;
    // The collector drops nodes of every process's statics table; a thread only ever holds its
    // own process's.
    ThreadGroup* group = group_current();
    JProcStatics* table = group ? jproc_statics(group) : nullptr;
    return table && held_by_me(&table->lock);
}

void gc_memoryPressure(bool full) {
    // Not from inside a region of a lock the collection takes: it would wait for itself.
    if (gc_holdsCollectorLocks()) return;
    gc_collectGarbage(full ? 1 : 0);
    if (full) gc_awaitNativeFinalizers();
}
