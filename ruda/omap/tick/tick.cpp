#include "ruda/omap/tick/tick.h"
#include "ruda/omap/tick/mputimer_regs.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/port/threads/kthread.h"
#include "ruda/port/time/timer.h"

u64 timer_armed_expiry;
u32 tick_wrap;
Semaphore* timer_semaphore;
KernelThread* timer_thread;

namespace {


u32 timers() {
    return dev_base(DEV_MPU_TIMERS);
}

void arm_for(u64 now, u32 delta) {
    reg_write32(timers() + MPU_TIMER2 + MPU_TIMER_CONTROL, 0);
    reg_write32(timers() + MPU_TIMER2 + MPU_TIMER_LOAD, delta);
    reg_write32(timers() + MPU_TIMER2 + MPU_TIMER_CONTROL, MPU_TIMER_ONE_SHOT);
    timer_armed_expiry = now + delta;
}

// The tick at which timer 2 fires to end a time slice (0: never armed for one).
u64 slice_expiry;

// The scheduler's time slice (IRQs masked): timer 2 fires within a slice, earlier than the kernel
// timers need it. Its interrupt wakes the timer thread, which finds nothing due and programs
// their next deadline again; the interrupt's yield has meanwhile put the running thread behind
// its neighbours. A comparator already due within the slice (for a slice, or for a kernel
// timer) stays as it is.
void slice_start() {
    if (timer_armed_expiry == slice_expiry) return;
    u64 now = ticks_now();
    if (timer_armed_expiry <= now + THR_SLICE_TICKS) return;
    arm_for(now, u32(THR_SLICE_TICKS));
    slice_expiry = timer_armed_expiry;
}

} // namespace

void tick_source_start() {
    reg_write32(timers() + MPU_TIMER1 + MPU_TIMER_CONTROL, 0);
    reg_write32(timers() + MPU_TIMER1 + MPU_TIMER_LOAD, 0xFFFFFFFFu);
    reg_write32(timers() + MPU_TIMER1 + MPU_TIMER_CONTROL, MPU_TIMER_FREE_RUNNING);
    reg_write32(timers() + MPU_TIMER2 + MPU_TIMER_LOAD, 0);
    reg_write32(timers() + MPU_TIMER2 + MPU_TIMER_CONTROL, 0);
}

// The read, the comparison and the update of the wrap word happen with IRQs masked, so that a
// thread preempted in between cannot store a stale wrap word over a newer one.
u64 ticks_now() {
    u32 psr = arm_irq_save();
    u32 c = ~reg_read32(timers() + MPU_TIMER1 + MPU_TIMER_COUNTER);
    if ((c >> 31) != (tick_wrap & 1)) tick_wrap++;
    u64 t = u64(tick_wrap >> 1) << 32 | c;
    arm_irq_restore(psr);
    return t;
}

u64 timer_arm(u64 deadline) {
    u64 now = ticks_now();
    s64 delta = s64(deadline - now);
    if (delta > 0 && delta < (s64(1) << 32)) {
        arm_for(now, u32(delta));
        timer_armed_expiry = deadline;
        return 0;
    }
    arm_for(now, TIMER_ARM_LONG_TICKS);
    if (delta > 0) return 0;
    return now ? now : 1;
}

void timer_arm_max() {
    arm_for(ticks_now(), TIMER_ARM_MAX_TICKS);
}

void timer_signal() {
    if (timer_semaphore) sem_signal(timer_semaphore);
}

void timer_thread_start() {
    timer_semaphore = sem_create();
    timer_thread = kernel_thread_start(timer_thread_body, TIMER_THREAD_PRIORITY);
    timer_arm_max();
    thr_slice_hook = slice_start;
}
