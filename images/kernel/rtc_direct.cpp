// The real-time clock of the updater's and the loader's kernel: its registers are read and written
// by direct calls (no system call 0x4e), the control register takes 0x81, and the clock thread
// keeps the epoch base in step with the clock without calibrating it. The time of day is the
// epoch base plus the tick count; it goes back into the clock before a restart or a power-off.
#include "images/kernel/small_kernel.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/rtc/rtc_regs.h"
#include "ruda/port/threads/kthread.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u8 kControl = 0x81;

u32 rtc() {
    return dev_base(DEV_RTC);
}

// The clock's seconds as ticks since the epoch, less the kernel's ticks: the epoch base the
// clock gives.
s64 base_from_clock(u32 clock_seconds) {
    return s64(clock_seconds) * s64(TICKS_PER_SECOND) - s64(ticks_now());
}

} // namespace

u32 rtc_access(u32 request, void* argument) {
    rtc_wait_ready();
    u32 psr = arm_irq_save();
    rtc_registers(request, ptr_word(argument));
    arm_irq_restore(psr);
    return request;
}

void rtc_before_reset() {
    s64 now = s64(ticks_now()) + epoch_base_ticks;
    if (now > 0) rtc_set_seconds(u32(u64(now) / TICKS_PER_SECOND));
}

// When the clock's base differs from the kernel's by more than a millisecond either way, the
// clock's is taken; otherwise the kernel's moves halfway towards it.
void rtc_direct_second(u32 clock_seconds) {
    s64 candidate = base_from_clock(clock_seconds);
    s64 d = candidate - epoch_base_ticks;
    if (d > s64(TICKS_PER_MS) || d < -s64(TICKS_PER_MS))
        epoch_base_ticks = candidate;
    else
        epoch_base_ticks += d / 2;
    irq_ack(IRQ_RTC_SECOND);
}

u32 rtc_direct_thread(u32) {
    epoch_base_ticks = s64(rtc_build_seconds) * s64(TICKS_PER_SECOND) - s64(ticks_now());
    Semaphore* second = sem_create();
    irq_set_edge(IRQ_RTC_SECOND, IRQ_RISING);
    irq_attach(second, IRQ_RTC_SECOND);
    irq_ack(IRQ_RTC_SECOND);
    rtc_set_enables(rtc_enables() | RTC_ENABLE_SECOND);
    for (;;) {
        sem_wait(second);
        rtc_direct_second(rtc_get_seconds());
    }
}

void rtc_direct_init() {
    u8 status = reg_read8(rtc() + RTC_STATUS);
    rtc_alarm_flag = status & RTC_STATUS_ALARM;
    reg_write8(rtc() + RTC_STATUS, u8(RTC_STATUS_ALARM | RTC_STATUS_POWER_UP));
    reg_write8(rtc() + RTC_CONTROL, kControl);
    kernel_thread_start(rtc_direct_thread, RTC_THREAD_PRIORITY);
}
