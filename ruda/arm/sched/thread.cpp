// The scheduler: run queues, switches, create, block, wake, interrupt, exit and reclaim.
#include "ruda/arm/sched/thread.h"

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/irq_hook.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem_stack.h"
#include "ruda/port/board/debug_print.h"
#include "ruda/port/mem/zone.h"

KernelThread thr_first;
u32 thr_current_word = ptr_word(&thr_first);
RunQueue thr_run_queues[THR_PRIORITIES];
s32 thr_highest = -1;
u32 domain_access_current;
u32 vm_current_env;
u32 vm_exception_word;
void (*irq_dispatch_hook)(ArmTrapFrame* frame);
void (*thr_slice_hook)();

// The boot stack of the images' entry code (absent in host tools that run kernel code).
extern "C" char boot_stack[] __attribute__((weak));
extern "C" char boot_stack_top[] __attribute__((weak));

namespace {

constexpr u32 kSegAreaEnd = 0xF000;
constexpr u32 kSegEntry = 0xEFF0;
constexpr u32 kSegArg = 0xEFF4;
constexpr u32 kSegStackTop = 0xECF0;
// The banked exception stacks of a thread: a segment of their own whose four top pages are mapped
// for good. An exception frame holds the whole host register file with its floating-point
// state, and the handlers (the pager's wait, the crash path) run in it, so the few hundred bytes
// below the entry words would not hold one.
constexpr u32 kExcPages = 4;
constexpr u32 kExcIrqTop = 0xEFF0;
constexpr u32 kExcAbortTop = 0xDFF0;
constexpr u32 kExcBottom = 0xF000 - kExcPages * 0x1000;
constexpr u32 kAllDomainsClient = 0x55555555u;
constexpr u32 ERR_THREAD = 0x80120000u; // "JRM thread error"

Zone* thread_zone;
KernelThread exit_thread; // the exit context
u32 exit_stack;           // its stack segment
Semaphore* exit_sem;

// Give t a banked exception stack segment; 0 or an ErrorCode.
u32 exception_stacks_alloc(KernelThread* t) {
    u32 seg = vmem_stack_alloc(STACK_KIND_KERNEL, kExcPages);
    if (is_error(seg)) return seg;
    t->irq_stack_top = seg + kExcIrqTop;
    t->abort_stack_top = seg + kExcAbortTop;
    return 0;
}

u32 exception_segment(const KernelThread* t) {
    return t->abort_stack_top ? t->abort_stack_top - kExcAbortTop : 0;
}

// The processor's banked stack pointers for the thread about to run.
void load_exception_stacks(const KernelThread* t) {
    u32 seg = exception_segment(t);
    if (seg)
        arm_exception_stacks_set(t->irq_stack_top, t->abort_stack_top, seg + kExcBottom);
    else
        arm_exception_stacks_set(0, 0, 0);
}

KernelThread* T(u32 w) {
    return word_ptr<KernelThread>(w);
}
u32 W(const void* p) {
    return p ? ptr_word(p) : 0;
}
ThreadGroup* G(u32 w) {
    return word_ptr<ThreadGroup>(w);
}

void set_dacr(u32 v) {
    domain_access_current = v;
    if (cp15_read(CP15_DACR) != v) cp15_write(CP15_DACR, v);
}

// Dequeue the head of the highest non-empty queue.
KernelThread* dequeue_next() {
    if (thr_highest < 0) panic("ruda/arm/thread", 120, "no thread ready to run");
    RunQueue& q = thr_run_queues[thr_highest];
    KernelThread* t = T(q.head);
    q.head = t->queue_link;
    t->queue_link = 0;
    if (q.head) T(q.head)->run_prev = 0;
    if (!q.head) {
        q.tail = 0;
        s32 p = thr_highest - 1;
        while (p >= 0 && !thr_run_queues[p].head)
            p--;
        thr_highest = p;
    }
    return t;
}

// The running thread shares its priority with a ready one: a slice ends its turn.
inline void slice_check(const KernelThread* running) {
    if (thr_slice_hook && running->priority >= 0 && thr_run_queues[running->priority].head)
        thr_slice_hook();
}

// Make `to` the running thread and resume it; returns when `from` is resumed again. from may be
// 0 when its context is abandoned (the exit context).
void switch_to(KernelThread* from, KernelThread* to) {
    if (from) {
        from->vm_env = vm_current_env;
        from->vm_flags = vm_exception_word;
    }
    vm_current_env = to->vm_env;
    vm_exception_word = to->vm_flags;
    group_current_word = to->group;
    thr_current_word = ptr_word(to);
    slice_check(to);
    if (from == to) return;
    ArmContext dummy;
    ArmContext* save = reinterpret_cast<ArmContext*>(from ? &from->jmpbuf[JB_SP] : &dummy.sp);
    if (from) {
        from->jmpbuf[JB_PSR] = arm_cpsr_read();
        from->jmpbuf[JB_DACR] = domain_access_current;
    }
    load_exception_stacks(to);
    arm_context_switch(save, reinterpret_cast<ArmContext*>(&to->jmpbuf[JB_SP]));
    // Resumed: this thread's domain access and status register again.
    set_dacr(from->jmpbuf[JB_DACR]);
    arm_cpsr_write(from->jmpbuf[JB_PSR]);
}

bool group_is_stopped(KernelThread* t) {
    // The exit context finishes an exit whatever the group does: the group may even be gone
    // while the context waits for a lock word on the way.
    if (!t->group || t == &exit_thread) return false;
    u32 saved = group_record_open(G(t->group));
    bool stopped = G(t->group)->stopped;
    group_record_close(saved);
    return stopped;
}

// First code of every created thread.
void thread_start(u32 self_word) {
    KernelThread* self = T(self_word);
    set_dacr(self->jmpbuf[JB_DACR]);
    u32 base = self->stack_base;
    auto entry = word_fn<u32(u32)>(*word_ptr<u32>(base + kSegEntry));
    u32 arg = *word_ptr<u32>(base + kSegArg);
    arm_cpsr_write(PSR_USR); // user mode, IRQs enabled
    thr_exit(entry(arg));
}

// --- system-call handlers (IRQs masked) -------------------------------------------------------

u64 create_handler(u32 group_w, u32 entry, u32 arg, u32) {
    ThreadGroup* g = group_w ? G(group_w) : group_current();
    u32 saved = domain_access_current;
    set_dacr(kAllDomainsClient);
    ThreadGroup* cur = group_current();
    u32 dacr = g->access_bits | (saved & (cur ? cur->access_mask : ~0u));
    u32 base = vmem_stack_alloc(STACK_KIND_KERNEL, 2);
    if (is_error(base)) {
        set_dacr(saved);
        return base;
    }
    *word_ptr<u32>(base + kSegEntry) = entry;
    *word_ptr<u32>(base + kSegArg) = arg;
    auto* t = static_cast<KernelThread*>(zone_alloc(thread_zone));
    if (is_error_ptr(t)) {
        vmem_stack_trim(base, STACK_KIND_KERNEL, 0, 0);
        set_dacr(saved);
        return ptr_word(t);
    }
    u32 err = exception_stacks_alloc(t);
    if (err) {
        zone_free(thread_zone, t);
        vmem_stack_trim(base, STACK_KIND_KERNEL, 0, 0);
        set_dacr(saved);
        return err;
    }
    static u32 created;
    t->serial = ++created;
    t->priority = THR_PRIO_NEW;
    t->state = THR_STARTING;
    t->stack_base = base;
    lock_acquire(&g->lock);
    t->group_link = g->first_thread;
    t->group_prev = 0;
    t->run_prev = 0;
    if (g->first_thread) T(g->first_thread)->group_prev = ptr_word(t);
    g->first_thread = ptr_word(t);
    t->group = t->home_group = ptr_word(g);
    lock_release(&g->lock);
    t->jmpbuf[JB_DACR] = dacr;
    ArmContext ctx;
    arm_context_init(&ctx, base + kSegStackTop, thread_start, ptr_word(t));
    t->jmpbuf[JB_SP] = ctx.sp;
    set_dacr(saved);
    return ptr_word(t);
}

u64 set_priority_handler(u32 tw, u32 prio, u32, u32) {
    KernelThread* t = T(tw);
    s32 p = s32(prio);
    if (!t || p < 0 || p >= s32(THR_PRIORITIES)) return 0;
    if (t->priority == THR_PRIO_EXITED) return 0;
    if (t->priority == THR_PRIO_NEW) {
        t->priority = p;
        if (group_is_stopped(t)) {
            t->state = THR_GRP_SUSPENDED;
        } else {
            t->state = THR_RUNNING;
            thr_enqueue(t);
        }
    } else if (t == thr_current()) {
        t->priority = p;
        slice_check(t);
    } else if (t->priority >= 0) {
        if (t->state == THR_GRP_SUSPENDED) {
            t->priority = p;
        } else {
            thr_remove(t);
            t->priority = p;
            thr_enqueue(t);
        }
    } else {
        t->priority = -p;
    }
    return 0;
}

u64 yield_handler(u32, u32, u32, u32) {
    thr_yield_locked();
    return 0;
}

u64 block_handler(u32 tw, u32 state, u32, u32) {
    if (tw) thr_block_locked(T(tw), state);
    return 0;
}

u64 wake_handler(u32 tw, u32, u32, u32) {
    return tw ? thr_wake_locked(T(tw)) : 0;
}

u64 interrupt_handler(u32 tw, u32, u32, u32) {
    KernelThread* t = T(tw);
    if (!t || t->priority <= THR_PRIO_NEW) return 0;
    t->interrupted = 1;
    if (t->mon_entry) {
        if (t->vm_flags & VM_THREAD_DEATH_PENDING) mon_interrupt_entry_waiter(t);
    } else if (t->waited_on) {
        // Registered on a semaphore, blocked or still between prepare and complete.
        sem_interrupt_waiter(t);
        thr_wake_locked(t);
    }
    return 0;
}

u64 set_exit_callback_handler(u32 tw, u32 cb, u32 arg, u32) {
    if (!tw) return 0;
    T(tw)->exit_callback = cb;
    T(tw)->exit_arg = arg;
    return 0;
}

u64 reclaim_handler(u32 tw, u32, u32, u32) {
    KernelThread* t = T(tw);
    if (!t || t->priority != THR_PRIO_EXITED) return 0;
    ThreadGroup* g = G(t->group);
    u32 access = group_record_open(g);
    lock_acquire(&g->lock);
    // Off the group's list through its neighbours: an end costs the same however many threads
    // the group holds.
    if (t->group_prev)
        T(t->group_prev)->group_link = t->group_link;
    else if (g->first_thread == tw)
        g->first_thread = t->group_link;
    if (t->group_link) T(t->group_link)->group_prev = t->group_prev;
    t->group_link = t->group_prev = 0;
    bool empty = g->first_thread == 0;
    lock_release(&g->lock);
    if (t != &thr_first) { // the boot context owns neither a stack slot nor a zone record
        vmem_stack_trim(t->stack_base, STACK_KIND_KERNEL, 0, 0);
        vmem_stack_trim(exception_segment(t), STACK_KIND_KERNEL, 0, 0);
        zone_free(thread_zone, t);
    }
    if (empty) {
        // An exit context running for the group's last thread leaves it for the first group
        // before the group's end can unmap its record.
        if (exit_thread.group == ptr_word(g)) {
            exit_thread.group = exit_thread.home_group = ptr_word(&group_init_record);
            if (thr_current() == &exit_thread) group_current_word = exit_thread.group;
        }
        group_ended(g, 0);
    }
    group_record_close(access);
    return 0;
}

// The last part of every exit, on the exit context's stack, running as the exit context's record.
void exit_body(u32 tw) {
    KernelThread* t = T(tw);
    if (t->exit_callback)
        word_fn<void(u32)>(t->exit_callback)(t->exit_arg);
    else
        reclaim_handler(tw, 0, 0, 0);
    KernelThread* next = dequeue_next();
    sem_signal_noyield(exit_sem);
    switch_to(nullptr, next);
}

u64 exit_handler(u32 code, u32, u32, u32) {
    KernelThread* t = thr_current();
    t->state = THR_EXITING;
    t->exit_code = code;
    while (sem_wait(exit_sem) == ERR_INTERRUPTED) {
    }
    s32 prio = t->priority;
    t->priority = THR_PRIO_EXITED;
    t->state = THR_ZOMBIE;
    t->vm_env = vm_current_env;
    t->vm_flags = vm_exception_word;
    // Its stack is abandoned below: the record keeps no context to resume or to read (the one it
    // saved at its last switch lies in stack words it has used since).
    t->jmpbuf[JB_SP] = 0;
    // Continue as the exit context: a thread record of its own, so that a lock word taken on the
    // way may block and be handed on like any other thread's.
    exit_thread.priority = prio;
    exit_thread.state = THR_RUNNING;
    exit_thread.group = t->group;
    exit_thread.home_group = t->home_group;
    exit_thread.vm_env = exit_thread.vm_flags = 0;
    exit_thread.jmpbuf[JB_DACR] = domain_access_current;
    exit_thread.jmpbuf[JB_PSR] = arm_cpsr_read();
    ArmContext ctx;
    arm_context_init(&ctx, exit_stack + kSegStackTop, exit_body, ptr_word(t));
    exit_thread.jmpbuf[JB_SP] = ctx.sp;
    thr_current_word = ptr_word(&exit_thread);
    vm_current_env = vm_exception_word = 0;
    load_exception_stacks(&exit_thread);
    ArmContext abandoned;
    arm_context_switch(&abandoned, &ctx);
    panic("ruda/arm/thread", 400, "exited thread %p resumed", t);
}

void join_signal(u32 sem) {
    sem_signal_noyield(word_ptr<Semaphore>(sem));
}

} // namespace

// --- run queues -------------------------------------------------------------------------------

void thr_enqueue(KernelThread* t) {
    RunQueue& q = thr_run_queues[t->priority];
    t->queue_link = 0;
    t->run_prev = q.tail;
    if (q.tail)
        T(q.tail)->queue_link = ptr_word(t);
    else
        q.head = ptr_word(t);
    q.tail = ptr_word(t);
    if (thr_highest < t->priority) thr_highest = t->priority;
    KernelThread* running = thr_current();
    if (running != t && running->priority == t->priority) slice_check(running);
}

void thr_remove(KernelThread* t) {
    s32 p = t->priority;
    if (p < 0 || p >= s32(THR_PRIORITIES))
        panic("ruda/arm/thread", 170, "trying to remove thread %p that does not exist in run queue",
              t);
    // Off the queue through its neighbours: a directed switch costs the same however many
    // threads are ready beside it.
    RunQueue& q = thr_run_queues[p];
    u32 tw = ptr_word(t);
    u32 prev = t->run_prev;
    bool queued = prev ? T(prev)->queue_link == tw : q.head == tw;
    if (!queued)
        panic("ruda/arm/thread", 170, "trying to remove thread %p that does not exist in run queue",
              t);
    if (prev)
        T(prev)->queue_link = t->queue_link;
    else
        q.head = t->queue_link;
    if (t->queue_link)
        T(t->queue_link)->run_prev = prev;
    else
        q.tail = prev;
    t->queue_link = t->run_prev = 0;
    if (!q.head && p == thr_highest) {
        s32 h = p - 1;
        while (h >= 0 && !thr_run_queues[h].head)
            h--;
        thr_highest = h;
    }
}

void thr_yield_locked() {
    KernelThread* self = thr_current();
    if (self->priority >= 0) thr_enqueue(self);
    switch_to(self, dequeue_next());
}

void thr_switch_to(KernelThread* t) {
    KernelThread* self = thr_current();
    if (t == self) return;
    if (self->priority >= 0) thr_enqueue(self);
    thr_remove(t);
    switch_to(self, t);
}

void thr_block_locked(KernelThread* t, u32 state) {
    // Never started or exited; or priority 0, the idle thread's, which is never blocked.
    if (t->priority <= THR_PRIO_NEW || t->priority == 0) return;
    if (t == thr_current()) {
        t->state = state;
        if (t->priority > 0) t->priority = -t->priority;
        thr_yield_locked();
        return;
    }
    if (t->priority > 0) {
        if (t->state != THR_GRP_SUSPENDED) thr_remove(t);
        t->priority = -t->priority;
    }
    t->state = state;
}

u32 thr_wake_locked(KernelThread* t) {
    if (t->priority >= 0) return 1;
    if (t->priority <= THR_PRIO_NEW) return 0;
    t->priority = -t->priority;
    if (group_is_stopped(t)) {
        // Queued by the group's resume.
        t->state = THR_GRP_SUSPENDED;
        return 0;
    }
    t->state = THR_RUNNING;
    thr_enqueue(t);
    return 1;
}

// --- the interrupt entry ----------------------------------------------------------------------

void irq_entry(ArmTrapFrame* frame) {
    arm_cpsr_write((arm_cpsr_read() & ~PSR_MODE_MASK) | PSR_SYS | PSR_I);
    if (irq_dispatch_hook) irq_dispatch_hook(frame);
    if (thread_zone) thr_yield_locked();
}

// --- public calls -----------------------------------------------------------------------------

void thr_init() {
    con_debug_init(); // kprintf's system call and the %R, %r conversions
    memset(thr_run_queues, 0, sizeof thr_run_queues);
    thr_highest = -1;
    thread_zone = zone_create(sizeof(KernelThread), "threads");
    domain_access_current = cp15_read(CP15_DACR);
    thr_first.priority = 10;
    thr_first.state = THR_RUNNING;
    thr_first.group = thr_first.home_group = ptr_word(&group_init_record);
    thr_current_word = ptr_word(&thr_first);
    group_current_word = ptr_word(&group_init_record);
    if (!group_init_record.first_thread) group_init_record.first_thread = ptr_word(&thr_first);
    if (group_init_record.first_thread == ptr_word(&thr_first)) thr_first.group_prev = 0;
    exit_stack = vmem_stack_alloc(STACK_KIND_KERNEL, 2);
    if (is_error(exit_stack))
        panic("ruda/arm/thread", 300, "no stack for the exit context: %R", exit_stack);
    u32 err = exit_thread.abort_stack_top ? 0 : exception_stacks_alloc(&exit_thread);
    if (!err && !thr_first.abort_stack_top) err = exception_stacks_alloc(&thr_first);
    if (err) panic("ruda/arm/thread", 301, "no exception stacks for the boot context: %R", err);
    // The boot context runs on the boot stack when the image's entry code started it.
    uptr sp = arm_sp();
    if (boot_stack && sp > uptr(boot_stack) && sp <= uptr(boot_stack_top))
        thr_first.stack_base = ptr_word(boot_stack);
    load_exception_stacks(&thr_first);
    exit_sem = sem_create();
    if (is_error_ptr(exit_sem)) panic("ruda/arm/thread", 302, "no exit semaphore");
    sem_set_count(exit_sem, 1);
    swi_register(SWI_THR_CREATE, create_handler);
    swi_register(SWI_THR_RECLAIM, reclaim_handler);
    swi_register(SWI_THR_YIELD, yield_handler);
    swi_register(SWI_THR_EXIT, exit_handler);
    swi_register(SWI_THR_SET_EXIT_CALLBACK, set_exit_callback_handler);
    swi_register(SWI_THR_WAKE, wake_handler);
    swi_register(SWI_THR_BLOCK, block_handler);
    swi_register(SWI_THR_SET_PRIORITY, set_priority_handler);
    swi_register(SWI_THR_INTERRUPT, interrupt_handler);
}

KernelThread* thr_create(ThreadGroup* group, ThreadEntry entry, u32 arg) {
    return word_ptr<KernelThread>(
        swi_result_low(swi_call(SWI_THR_CREATE, create_handler, W(group), fn_word(entry), arg)));
}

void thr_set_priority(KernelThread* t, s32 priority) {
    swi_call(SWI_THR_SET_PRIORITY, set_priority_handler, W(t), u32(priority));
}

void thr_yield() {
    swi_call(SWI_THR_YIELD, yield_handler);
}

void thr_block(KernelThread* t, u32 state) {
    swi_call(SWI_THR_BLOCK, block_handler, W(t), state);
}

u32 thr_wake(KernelThread* t) {
    return swi_result_low(swi_call(SWI_THR_WAKE, wake_handler, W(t)));
}

void thr_interrupt(KernelThread* t) {
    swi_call(SWI_THR_INTERRUPT, interrupt_handler, W(t));
}

void thr_exit(u32 code) {
    swi_call(SWI_THR_EXIT, exit_handler, code);
    __builtin_unreachable();
}

void thr_set_exit_callback(KernelThread* t, ThreadExitCallback callback, u32 arg) {
    swi_call(SWI_THR_SET_EXIT_CALLBACK, set_exit_callback_handler, W(t), fn_word(callback), arg);
}

uptr thr_stack_top(const KernelThread* t) {
    if (t == &thr_first)
        return boot_stack && t->stack_base == ptr_word(boot_stack) ? uptr(boot_stack_top) : 0;
    return t->stack_base ? uptr(t->stack_base) + kSegStackTop : 0;
}

void thr_reclaim(KernelThread* t) {
    swi_call(SWI_THR_RECLAIM, reclaim_handler, W(t));
}

u32 thr_joinable(KernelThread* t) {
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return ptr_word(s);
    thr_set_exit_callback(t, join_signal, ptr_word(s));
    return 0;
}

u32 thr_join(KernelThread* t) {
    // Only a thread made joinable has the semaphore to wait on; anything else would wait forever.
    if (!t || t->exit_callback != fn_word(join_signal) || !t->exit_arg) return ERR_THREAD;
    auto* s = word_ptr<Semaphore>(t->exit_arg);
    while (sem_wait(s) == ERR_INTERRUPTED) {
    }
    sem_destroy(s);
    u32 code = t->exit_code;
    thr_reclaim(t);
    return code;
}

s32 thr_highest_priority() {
    return thr_highest;
}

u32 thr_ready_count() {
    u32 psr = arm_irq_save();
    u32 n = 0;
    for (auto& q : thr_run_queues)
        for (u32 t = q.head; t; t = T(t)->queue_link)
            n++;
    arm_irq_restore(psr);
    return n;
}
