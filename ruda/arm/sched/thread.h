// Kernel threads and the strict-priority scheduler: 32 FIFO run queues, the current thread, the
// exit context and the two words the virtual machine keeps per thread.
#pragma once

#include "ruda/arm/cpu.h"
#include "ruda/port/errors/errors.h"

struct ThreadGroup;

enum ThreadState : u32 {
    THR_STARTING = 0,
    THR_RUNNING = 1,
    THR_SUSPENDED = 2,
    THR_GRP_SUSPENDED = 3,
    THR_SEMWAIT = 4,
    THR_LOCKWAIT = 5,
    THR_MONENTER = 6,
    THR_MONWAIT = 7,
    THR_EXITING = 8,
    THR_ZOMBIE = 9,
};

constexpr s32 THR_PRIO_NEW = -32;
constexpr s32 THR_PRIO_EXITED = -33;
constexpr u32 THR_PRIORITIES = 32;
// Lock words a thread names among those it holds (ruda/arm/sync/lock.h).
constexpr u32 THR_HELD_LOCK_SLOTS = 8;

// Jump-buffer words of a thread record that the scheduler uses. On this processor the
// callee-saved registers and the resume address are pushed on the thread's own stack by
// arm_context_switch; the record keeps the stack pointer, status register and domain access.
enum : u32 { JB_SP = 8, JB_RESUME = 9, JB_PSR = 10, JB_DACR = 11, JB_WORDS = 12 };

// The bit of the Java exception word that marks a pending java/lang/ThreadDeath.
constexpr u32 VM_THREAD_DEATH_PENDING = 8;

struct KernelThread {
    u32 jmpbuf[JB_WORDS];
    s32 priority;
    u32 state;
    u32 queue_link; // KernelThread: run queue, lock waiters or monitor entry queue
    u32 stack_base;
    u32 abort_stack_top;
    u32 irq_stack_top;
    u32 group;      // ThreadGroup
    u32 home_group; // ThreadGroup
    u32 group_link; // KernelThread
    u32 vm_env;
    u32 vm_flags;
    u32 exit_callback; // void (*)(u32 arg)
    u32 exit_arg;
    u32 exit_code;
    u8 interrupted;
    u8 signalled;
    u8 mon_entry;
    u8 wait_prepared;  // what the last sem_wait_prepare did (semaphore code)
    u32 waited_on;     // Semaphore, or the monitor word waited on
    u32 sem_next;      // KernelThread
    u32 mon_next;      // KernelThread
    u32 wait_sem;      // Semaphore: private semaphore during a monitor wait
    u32 eh_frame;      // EhFrame: innermost kernel exception frame
    u32 last_error[2]; // last raised error code and its program counter
    u32 group_prev;    // KernelThread: the one before it on its group's list (0 for the first)
    u32 run_prev;      // KernelThread: the one before it on its run queue (0 for the head)
    u32 serial;        // counts creations, so two threads that held one record differ (0: boot)
    u32 tls;           // the device layer's thread-local record of this thread, 0 until it has one
    // The lock words it holds, as their fast paths note them: the first THR_HELD_LOCK_SLOTS by
    // address, all of them counted. (Addresses, not words: host programs running the kernel keep
    // some uncontended lock words outside the handset's 32-bit space.)
    u16 locks_held, locks_named;
    const volatile u32* held_locks[THR_HELD_LOCK_SLOTS];
};

struct RunQueue {
    u32 head, tail; // KernelThread
};

// Scheduler state.
extern u32 thr_current_word; // KernelThread: the running thread
extern RunQueue thr_run_queues[THR_PRIORITIES];
extern s32 thr_highest;           // highest non-empty run queue, -1 when all are empty
extern u32 group_current_word;    // ThreadGroup of the running thread
extern u32 domain_access_current; // mirror of the processor's domain-access register
extern u32 vm_current_env;        // the running thread's VM environment word
extern u32 vm_exception_word;     // the running thread's Java exception word
extern KernelThread thr_first;    // the boot context

inline KernelThread* thr_current() {
    return word_ptr<KernelThread>(thr_current_word);
}

using ThreadEntry = u32 (*)(u32 arg);
using ThreadExitCallback = void (*)(u32 arg);

// System-call slots of the scheduler.
enum : u32 {
    SWI_THR_CREATE = 0x04,
    SWI_THR_RECLAIM = 0x05,
    SWI_THR_YIELD = 0x06,
    SWI_THR_EXIT = 0x08,
    SWI_THR_SET_EXIT_CALLBACK = 0x09,
    SWI_THR_WAKE = 0x0a,
    SWI_THR_BLOCK = 0x0b,
    SWI_THR_SET_PRIORITY = 0x0c,
    SWI_THR_INTERRUPT = 0x0d,
};

void thr_init();
// The IRQ vector handler: runs irq_dispatch_hook, then yields (installed at the IRQ vector by
// whoever owns the interrupt controller, or by thr_init when no handler is installed yet).
void irq_entry(ArmTrapFrame* frame);
KernelThread* thr_create(ThreadGroup* group, ThreadEntry entry, u32 arg); // or an ErrorCode
void thr_set_priority(KernelThread* t, s32 priority);
void thr_yield();
void thr_block(KernelThread* t, u32 state);
u32 thr_wake(KernelThread* t);
void thr_interrupt(KernelThread* t);
[[noreturn]] void thr_exit(u32 code);
void thr_set_exit_callback(KernelThread* t, ThreadExitCallback callback, u32 arg);
void thr_reclaim(KernelThread* t);
u32 thr_joinable(KernelThread* t); // 0 or an ErrorCode
u32 thr_join(KernelThread* t);
s32 thr_highest_priority();
// The address just above the stack of a thread (its first frame lies below it), or 0 when the
// thread runs on a stack the kernel did not give it.
uptr thr_stack_top(const KernelThread* t);
u32 thr_ready_count();

// Turns of equal priorities: ready threads of one priority alternate at every interrupt, and
// while another thread of the running thread's priority is ready, the board's tick source
// brings one within a time slice (THR_SLICE_TICKS) even when nothing else is due. The scheduler
// calls the hook (with IRQs masked) whenever that becomes so: when it runs a thread with a
// neighbour of its priority ready, and when a thread is made ready beside one of its own
// priority. Null (no tick source): turns come only with the interrupts there are.
constexpr u64 THR_SLICE_TICKS = 65000; // 10 ms of the 6.5 MHz tick
extern void (*thr_slice_hook)();

// With IRQs masked (inside system calls and interrupt dispatch).
void thr_switch_to(KernelThread* t); // directed switch: t runs next
void thr_enqueue(KernelThread* t);
void thr_remove(KernelThread* t);
void thr_block_locked(KernelThread* t, u32 state);
u32 thr_wake_locked(KernelThread* t);
void thr_yield_locked();
