// The sweep: every bound handle that marking left unmarked is freed, its storage returned to the
// kernel heap; an object whose class has a native finalize waits on the native-finalization
// queue instead, for the thread that calls finalize on a substitute handle and then frees it;
// an unmarked class is unloaded once the sweep is done.
#include <cstring>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/heap_batch.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

volatile Monitor gc_nativeFinalizeMonitor;
u32 gc_finalizingSubstitute;

namespace {

constexpr s32 kNativeFinalizerPriority = 16;
// The method-table word of the handle that stands for a dead object during its finalize.
constexpr u32 kSubstituteMethodTable = 0xcafe;

struct Finalization {
    Finalization* next;
    u32* storage;
    u32 data;
    VmMethod* finalize;
};
Finalization* queue_head;
Finalization** queue_tail = &queue_head;
u32 queued;

// Dead classes, chained through their initialising-thread word until the sweep is done.
u32 dead_classes;

// The native finalize of a class, or null: a bound stack native is marked by bit 0 of the
// finalizer word, a JNI one (bound on its first call) by its native flag.
VmMethod* native_finalizer(const VmClass* c) {
    if (!c->finalizer) return nullptr;
    auto* m = word_ptr<VmMethod>(c->finalizer & ~1u);
    return (c->finalizer & 1) || (m->access & kAccNative) ? m : nullptr;
}

void queue_finalization(ObjHandle* h, VmMethod* finalize) {
    auto* entry = static_cast<Finalization*>(emalloc_nogc(sizeof(Finalization)));
    u32* monitor = object_monitor(h);
    if (is_error_ptr(entry)) {
        gc_freeObject(h); // no room to wait: freed without its finalize
        return;
    }
    if (*monitor) mon_destroy(monitor);
    *entry = {nullptr, gc_objectStorage(h), h->data, finalize};
    *queue_tail = entry;
    queue_tail = &entry->next;
    queued++;
    gc_freeHandle(h);
}

volatile u32 running; // a finalizer runs now
KernelThread* finalizer_thread;

// The storage of dead objects, given back in batches: the kernel heap returns blocks that lie
// next to each other as one chunk.
constexpr u32 kFreeBatch = 256;
void* free_batch[kFreeBatch];
u32 batched;

void flush_frees() {
    efree_fromgc_blocks(free_batch, batched);
    batched = 0;
}

void free_batched(ObjHandle* h) {
    u32* monitor = object_monitor(h);
    if (*monitor) mon_destroy(monitor);
    free_batch[batched++] = gc_objectStorage(h);
    gc_freeHandle(h);
    if (batched == kFreeBatch) flush_frees();
}

void free_dead(ObjHandle* h) {
    u32 info = h->method_table;
    if (!(info & 0x1F) && info) {
        auto* clazz = word_ptr<ObjHandle>(word_ptr<u32>(info)[0]);
        if (clazz == vm_classClass) {
            VmClass* c = class_of_handle(h);
            c->initialising_thread = dead_classes;
            dead_classes = ptr_word(h);
            return;
        }
        if (clazz) {
            if (VmMethod* finalize = native_finalizer(class_of_handle(clazz))) {
                queue_finalization(h, finalize);
                return;
            }
        }
    }
    free_batched(h);
}

// Calls the finalize of one dead object: the substitute handle {data, 0xcafe} as the receiver,
// on the native-finalization thread's own Java stack.
void run_finalization(ExecEnv* env, Finalization* entry) {
    ObjHandle substitute = {entry->data, kSubstituteMethodTable};
    JavaFrame* frame = env_frame(env);
    u32* args = word_ptr<u32>(frame->top);
    args[0] = ptr_word(&substitute);
    frame->top = ptr_word(args + 1);
    gc_finalizingSubstitute = ptr_word(&substitute);
    VmMethod* m = entry->finalize;
    word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(m->invoker)(&substitute, m, args, env);
    gc_finalizingSubstitute = 0;
    env->current_frame = ptr_word(frame);
    frame->top = ptr_word(args);
    vm_clearException();
    efree_fromgc(entry->storage);
    efree(entry);
}

u32 gc_runNativeFinalizers(u32) {
    static ExecEnv env;
    if (!InitializeExecEnv(&env, 0)) return 0;
    env.kernel_thread = ptr_word(thr_current());
    vm_current_env = ptr_word(&env);
    thr_current()->vm_env = ptr_word(&env);
    for (;;) {
        mon_enter(&gc_nativeFinalizeMonitor);
        while (!queue_head)
            mon_wait(&gc_nativeFinalizeMonitor, -1);
        Finalization* entry = queue_head;
        queue_head = entry->next;
        if (!queue_head) queue_tail = &queue_head;
        queued--;
        running = 1;
        mon_exit(&gc_nativeFinalizeMonitor);
        run_finalization(&env, entry);
        running = 0;
    }
}

} // namespace

u32 gc_nativeFinalizeQueued() {
    return queued;
}

u32 gc_nativeFinalizeOutstanding() {
    return queued + running;
}

void gc_awaitNativeFinalizers() {
    KernelThread* self = thr_current();
    if (self == finalizer_thread || !self->vm_env) return;
    u32 last = gc_nativeFinalizeOutstanding();
    for (u32 still = 0; last && still < 20; still++) {
        sleep_ticks(ticks_from_ms(1));
        u32 now = gc_nativeFinalizeOutstanding();
        if (now < last) still = 0;
        last = now;
    }
}

void gc_startNativeFinalizer() {
    mon_init(&gc_nativeFinalizeMonitor);
    KernelThread* t = thr_create(nullptr, gc_runNativeFinalizers, 0);
    if (is_error_ptr(t)) panic("jvm/runtime/gc", __LINE__, "out of memory");
    finalizer_thread = t;
    thr_set_priority(t, kNativeFinalizerPriority);
}

u32 gc_sweep() {
    mon_enter(&gc_nativeFinalizeMonitor);
    u32 before = queued;
    u32 live = 0;
    dead_classes = 0;
    for (u32 stretch = gc_handleStart; stretch < gc_handleEnd; stretch += 256) {
        u32 marks = *gc_markWord(stretch);
        if (marks == 0xFFFFFFFFu) {
            live += 32;
            continue;
        }
        for (u32 i = 0; i < 32; i++) {
            auto* h = word_ptr<ObjHandle>(stretch + i * kHandleSize);
            if (!h->data) continue;
            if (marks & (1u << i))
                live++;
            else
                free_dead(h);
        }
    }
    flush_frees();
    if (queued != before) mon_notify(&gc_nativeFinalizeMonitor, 0);
    mon_exit(&gc_nativeFinalizeMonitor);
    return live;
}

u32 gc_takeDeadClasses() {
    u32 list = dead_classes;
    dead_classes = 0;
    return list;
}

void gc_unloadClass(ObjHandle* h) {
    vm_freeClassData(h);
    gc_freeObject(h);
}
