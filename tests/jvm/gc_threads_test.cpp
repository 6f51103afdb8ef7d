// The collector's scan of other threads' stacks: a collection started by a thread that is not a
// Java thread reads every other thread's saved context, whatever state that thread is in.
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/vmclass.h"
#include "tests/jvm/vm_boot.h"

namespace {

using vmtest::run;

// Kept apart from the handle word, so that the image's data holds no root of it.
constexpr u32 kHidden = 0x5A5A5A5Au;
volatile u32 g_hidden_handle;
Semaphore* g_release;

u32 holds_array_while_blocked(u32) {
    volatile u32 keep = ptr_word(gc_newArray(kTypeInt, 4));
    g_hidden_handle = keep ^ kHidden;
    while (sem_wait(g_release) == ERR_INTERRUPTED) {
    }
    return keep == (g_hidden_handle ^ kHidden) ? 0 : 1;
}

// Switched away deep in its stack, then that part of the stack is overwritten with words that
// are no address at all, and the thread ends shallow: the words at its last switch are gone.
__attribute__((noinline)) void yield_deep() {
    volatile u8 pad[6000];
    pad[0] = 1;
    thr_yield();
    pad[sizeof pad - 1] = pad[0];
}

__attribute__((noinline)) void scribble() {
    volatile u64 words[1536];
    for (volatile u64& w : words)
        w = 0x8000DEAD8000DEADull;
}

u32 yields_then_scribbles(u32) {
    yield_deep();
    scribble();
    return 7;
}

TEST(CollectorThreadScan, ABlockedThreadsStackKeepsItsObjects) {
    run([] {
        g_release = sem_create();
        KernelThread* t = thr_create(nullptr, holds_array_while_blocked, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        thr_set_priority(t, 11);
        thr_yield(); // t allocates and blocks
        u32 h = g_hidden_handle ^ kHidden;
        KCHECK(gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data);
        gc_collectGarbage(1);
        KCHECK(gc_isValidHandle(h) && word_ptr<ObjHandle>(h)->data);
        sem_signal(g_release);
        KCHECK(thr_join(t) == 0);
    });
}

TEST(CollectorThreadScan, AnExitedThreadNotYetJoinedIsNoContextToRead) {
    run([] {
        KernelThread* t = thr_create(nullptr, yields_then_scribbles, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        thr_set_priority(t, 10);
        thr_yield(); // t switches away deep in its stack
        thr_yield(); // t overwrites that part of its stack and exits
        KCHECK(t->state == THR_ZOMBIE);
        gc_collectGarbage(1);
        ArmContext ctx = {t->jmpbuf[JB_SP]};
        u32 regs[16];
        KCHECK(!arm_context_regs(&ctx, regs) && !arm_context_trap_frame(&ctx));
        KCHECK(thr_join(t) == 7);
    });
}

} // namespace
