#include "ruda/omap/idle/idle.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/tick/mputimer_regs.h"
#include "ruda/port/threads/kthread.h"

namespace {

constexpr u32 kSdramClockControl = 0x0C, kSdramConfig = 0x20;
constexpr u32 kLine = 32;

void note_idle_start() {
    u32 c = ~reg_read32(dev_base(DEV_MPU_TIMERS) + MPU_TIMER1 + MPU_TIMER_COUNTER);
    idle_start_stamp = c ? c : 1;
}

u64 idle_wait_swi(u32, u32, u32, u32) {
    note_idle_start();
    arm_wfi();
    return 0;
}

u64 flush_swi(u32, u32, u32, u32) {
    cp15_write(CP15_DCACHE_CLEAN_INV_ALL, 0);
    cp15_write(CP15_DRAIN_WB, 0);
    return 0;
}

u64 clean_swi(u32, u32, u32, u32) {
    cp15_write(CP15_DCACHE_CLEAN_ALL, 0);
    cp15_write(CP15_DRAIN_WB, 0);
    return 0;
}

u64 invalidate_range_swi(u32 start, u32 length, u32, u32) {
    for (u32 a = start & ~(kLine - 1); a < start + length; a += kLine)
        cp15_write(CP15_DCACHE_INV_MVA, a);
    return 0;
}

// After code is written: the data cache is cleaned to memory and the instruction cache
// invalidated (the processor offers these as whole-cache operations here).
u64 code_written_swi(u32, u32 length, u32, u32) {
    if (length) {
        cp15_write(CP15_DCACHE_CLEAN_INV_ALL, 0);
        cp15_write(CP15_ICACHE_INV_ALL, 0);
    }
    cp15_write(CP15_DRAIN_WB, 0);
    return 0;
}

} // namespace

void idle_wait() {
    swi_call(SLOT_IDLE_WAIT, idle_wait_swi);
}

u32 deep_idle() {
    u32 psr = arm_irq_save();
    note_idle_start();
    u32 sdrc = dev_base(DEV_SDRAM_CTRL);
    u32 saved = reg_read32(sdrc + kSdramClockControl);
    cp15_write(CP15_DRAIN_WB, 0);
    reg_write32(sdrc + kSdramClockControl, 0xC);
    reg_set32(sdrc + kSdramConfig, 1);
    arm_wfi();
    reg_write32(sdrc + kSdramClockControl, saved);
    u32 r = reg_read32(sdrc + kSdramConfig);
    arm_irq_restore(psr);
    return r;
}

u32 idle_thread_body(u32) {
    thr_set_priority(thr_current(), 0);
    thr_yield();
    for (;;)
        idle_wait();
}

void idle_init() {
    swi_register(SLOT_IDLE_WAIT, idle_wait_swi);
    kernel_thread_start(idle_thread_body, 1);
}

void cache_ops_init() {
    swi_register(SLOT_DCACHE_FLUSH, flush_swi);
    swi_register(SLOT_DCACHE_CLEAN, clean_swi);
    swi_register(SLOT_DCACHE_INVALIDATE_RANGE, invalidate_range_swi);
    swi_register(SLOT_CODE_WRITTEN, code_written_swi);
}

void dcache_flush_all() {
    swi_call(SLOT_DCACHE_FLUSH, flush_swi);
}
void dcache_clean_all() {
    swi_call(SLOT_DCACHE_CLEAN, clean_swi);
}
void dcache_invalidate_range(u32 start, u32 length) {
    swi_call(SLOT_DCACHE_INVALIDATE_RANGE, invalidate_range_swi, start, length);
}
void cache_sync_code(u32 start, u32 length) {
    swi_call(SLOT_CODE_WRITTEN, code_written_swi, start, length);
}
void dcache_clean_invalidate_range(u32, u32 length) {
    u32 psr = arm_irq_save();
    if (length) cp15_write(CP15_DCACHE_CLEAN_INV_ALL, 0);
    cp15_write(CP15_DRAIN_WB, 0);
    arm_irq_restore(psr);
}
