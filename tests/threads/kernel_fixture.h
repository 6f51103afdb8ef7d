// A booted scheduler for tests: memory map, system calls, lock words, semaphores, threads,
// groups, monitors, the IRQ entry and an idle thread at priority 0. The test body continues as
// the first thread (priority 10) in user mode.
#pragma once

#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/irq_hook.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/port/time/timer.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace kt {

inline u32 idle_body(u32) {
    thr_set_priority(thr_current(), 0);
    thr_yield();
    for (;;) {
        arm_wfi();
        u32 psr = arm_irq_save(); // take what is pending
        arm_irq_restore(psr);
    }
}

// with_timers: the interrupt controller and the kernel timers with their timer thread.
// privileged: runs last before the body turns to user mode (set-up that needs privilege).
// safe_pages: memory with the board's safe pages, as the RAM file system needs them.
inline void boot(bool with_timers = false, void (*privileged)() = nullptr,
                 bool safe_pages = false) {
    if (safe_pages)
        boot_memory_with_safe_pages();
    else
        boot_memory();
    swi_init();
    lock_init();
    sem_init();
    thr_init();
    group_init();
    mon_subsystem_init();
    vector_install(VEC_IRQ, fn_word(irq_entry));
    if (with_timers) {
        irq_init();
        timer_init();
    }
    KernelThread* idle = thr_create(nullptr, idle_body, 0);
    thr_set_priority(idle, 1);
    if (privileged) privileged();
    arm_cpsr_write(PSR_USR);
    thr_yield(); // nothing above 10 is ready: returns at once
}

inline KernelThread* spawn(ThreadEntry entry, u32 arg, s32 priority) {
    KernelThread* t = thr_create(nullptr, entry, arg);
    KCHECK(!is_error_ptr(t));
    thr_set_priority(t, priority);
    return t;
}

// A test timer device: raises the IRQ line at the given period; writing its register
// acknowledges. The period function picks each next period.
constexpr u32 kTestTimer = 0xFFFD0000u;
inline u64 (*g_next_period)();
inline volatile u32 g_timer_fires;

inline void timer_fire(void*) {
    g_timer_fires++;
    sim::set_irq_line(true);
    sim::schedule_event(sim::ticks() + g_next_period(), timer_fire, nullptr);
}
inline u32 timer_read(void*, u32, unsigned) {
    return g_timer_fires;
}
inline void timer_write(void*, u32, u32, unsigned) {
    sim::set_irq_line(false);
}
inline const sim::DeviceOps kTimerOps = {timer_read, timer_write};

// The timer's register: mapped like any device once the memory unit is on.
inline u32 g_test_timer_reg = kTestTimer;
inline u32 test_timer_reg() {
    return g_test_timer_reg;
}

inline void start_test_timer(u64 (*next_period)()) {
    g_next_period = next_period;
    sim::map_device(kTestTimer, 0x10, &kTimerOps, nullptr, "test timer");
    if (vm_paging_on) {
        g_test_timer_reg = vmem_map_physical(0, kTestTimer, 0x10, 3);
        KCHECK(!is_error(g_test_timer_reg));
    }
    sim::schedule_event(sim::ticks() + next_period(), timer_fire, nullptr);
}

// A seeded generator of timer periods: 650 + (step >> 8) % span ticks.
inline u32 g_timer_seed;
inline u32 g_timer_span = 6000;
inline u64 seeded_period() {
    g_timer_seed = g_timer_seed * 1103515245u + 12345u;
    return 650 + (g_timer_seed >> 8) % g_timer_span;
}
// The IRQ dispatcher for the test timer: acknowledge it, then dispatch the controller's lines
// (the kernel timers' among them).
inline void timer_dispatch(ArmTrapFrame*) {
    reg_write32(test_timer_reg(), 0);
    irq_dispatch();
}
// The test timer at seeded periods, with timer_dispatch as the IRQ dispatcher.
inline void start_seeded_timer(u32 seed, u32 span = 6000) {
    g_timer_seed = seed;
    g_timer_span = span;
    irq_dispatch_hook = timer_dispatch;
    start_test_timer(seeded_period);
}

} // namespace kt
