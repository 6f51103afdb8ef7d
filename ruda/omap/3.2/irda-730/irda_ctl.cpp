// The controller's power, rate and frame calls: power-up programs UART 3 for SIR at 9600 bit/s and
// starts the interrupt thread; frames go out through it and come back through its slots.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irda-730/irda_internal.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

IrdaController g_irda;

namespace {

constexpr s32 kIrqThreadPriority = 23;
constexpr u32 kPowerUpRate = 9600;

u32 hook_open(u32) {
    return u32(irda_poweron());
}
u32 hook_close(u32) {
    return u32(irda_poweroff());
}

DeviceDescriptor g_desc;

u32 window() {
    return dev_base(DEV_UART3) + IRDA_WINDOW;
}

void board_on() {
    u32 conf = dev_base(DEV_PINCONF), clocks = dev_base(DEV_CLOCKS);
    reg_clear32(conf + IRDA_CONF_PINMUX, IRDA_PINMUX_CLEAR);
    reg_set32(conf + IRDA_CONF_XCVR, IRDA_XCVR_SELECT | IRDA_XCVR_ENABLE);
    reg_set16(clocks + CLK_UART3_ENABLE, CLK_UART3_ON);
    reg_clear16(clocks + CLK_UART3_IDLE, CLK_UART3_IDLE_STOP);
}

bool make_sem(Semaphore** s) {
    if (*s) {
        irda_wake_all(*s);
        return true;
    }
    Semaphore* made = sem_create();
    if (is_error_ptr(made)) return false;
    *s = made;
    return true;
}

void program_fifos() {
    irda_wr(IRDA_LCR, IRDA_LCR_CONFIG_B);
    irda_wr(IRDA_EFR, IRDA_EFR_ENHANCED);
    irda_wr(IRDA_LCR, IRDA_LCR_8N1);
    irda_wr(IRDA_MCR, IRDA_MCR_TCR_TLR);
    irda_wr(IRDA_TLR, 0x11);
    irda_wr(IRDA_FCR, IRDA_FCR_ENABLE | IRDA_FCR_RX_CLEAR | IRDA_FCR_TX_CLEAR);
    irda_wr(IRDA_MCR, 0);
    irda_wr(IRDA_LCR, IRDA_LCR_CONFIG_B);
    irda_wr(IRDA_EFR, 0);
}

} // namespace

u8 irda_rd(u32 reg) {
    return reg_read8(window() + reg);
}
void irda_wr(u32 reg, u8 value) {
    reg_write8(window() + reg, value);
}

void irda_sleep_ms(u32 ms) {
    sleep_ticks(ticks_from_ms(ms));
}

void irda_wake_all(Semaphore* s) {
    if (s && s->count < 0) sem_set_count(s, 0);
}

u32 irda_divisor(u32 rate) {
    switch (rate) {
    case 2400:
    case 9600:
    case 19200:
    case 38400:
    case 57600:
    case 115200:
        return IRDA_CLOCK_HZ / 16 / rate;
    default:
        return 0;
    }
}

void irda_set_divisor(u32 divisor) {
    u8 mdr1 = irda_rd(IRDA_MDR1);
    irda_wr(IRDA_MDR1, IRDA_MDR1_DISABLE);
    u8 lcr = irda_rd(IRDA_LCR);
    irda_wr(IRDA_LCR, u8(lcr | IRDA_LCR_DIVISOR));
    irda_wr(IRDA_DLL, u8(divisor));
    irda_wr(IRDA_DLH, u8(divisor >> 8));
    irda_wr(IRDA_LCR, lcr);
    irda_wr(IRDA_MDR1, mdr1);
}

void irda_init() {
    g_irda.group = ptr_word(group_current());
    g_desc = DeviceDescriptor{};
    g_desc.id = IRDA_DEVICE_ID;
    g_desc.name = ptr_word("IRDA");
    g_desc.klass = 0x78;
    g_desc.open = fn_word(hook_open);
    g_desc.close = fn_word(hook_close);
    g_desc.level_change = fn_word(irda_level_hook);
    g_irda.device = deviceRegister(&g_desc, 0, IRDA_LEVEL_OFF, nullptr);
}

u32 irda_thread_group() {
    return g_irda.group;
}

Device* irda_device() {
    return g_irda.device;
}

u32 irda_level_hook(u32, s32 level) {
    deviceLevelChanged(g_irda.device, level);
    return 0;
}

s32 irda_poweron() {
    IrdaController& d = g_irda;
    if (d.device && d.device->level == IRDA_LEVEL_ON) return -1;
    d.tx_data = d.tx_end = nullptr;
    d.sending = false;
    d.rx_position = d.write_slot = d.read_slot = d.count = 0;
    for (u32& l : d.slot_length)
        l = 0;
    if (!make_sem(&d.rx_sem) || !make_sem(&d.tx_done_sem)) return -1;
    board_on();
    irda_wr(IRDA_SYSC, IRDA_SYSC_SOFTRESET);
    while (!(irda_rd(IRDA_SYSS) & IRDA_SYSS_RESETDONE))
        irda_sleep_ms(1);
    program_fifos();
    irda_wr(IRDA_SCR, u8(irda_rd(IRDA_SCR) | IRDA_SCR_TX_EMPTY_CTL));
    irda_wr(IRDA_MDR1, IRDA_MDR1_SIR);
    irda_wr(IRDA_RXFLL, u8(IRDA_SLOT_BYTES + 1));
    irda_wr(IRDA_RXFLH, u8((IRDA_SLOT_BYTES + 1) >> 8));
    irda_wr(IRDA_TXFLL, 0xFF);
    irda_wr(IRDA_TXFLH, 0x1F);
    irda_set_divisor(irda_divisor(kPowerUpRate));
    d.rate = kPowerUpRate;
    irda_wr(IRDA_LCR, IRDA_LCR_8N1);
    irda_wr(IRDA_BLR, 0);
    irda_wr(IRDA_EBLR, 11);
    irda_wr(IRDA_ACREG, 0x50);
    irda_wr(IRDA_IER, IRDA_INT_EOF | IRDA_INT_TX_STATUS | IRDA_INT_RX_OVERRUN | IRDA_INT_RX);
    if (!d.irq_thread) {
        KernelThread* t = thr_create(word_ptr<ThreadGroup>(d.group), irda_irq_thread, 0);
        if (!is_error_ptr(t)) {
            d.irq_thread = t;
            thr_joinable(t);
            thr_set_priority(t, kIrqThreadPriority);
        }
    }
    deviceChangeLevel(d.device, IRDA_LEVEL_ON);
    return 1;
}

s32 irda_poweroff() {
    IrdaController& d = g_irda;
    if (!d.device || d.device->level == IRDA_LEVEL_OFF) return -1;
    irda_wr(IRDA_IER, 0);
    irda_set_divisor(0);
    irda_wr(IRDA_LCR, u8(irda_rd(IRDA_LCR) & ~IRDA_LCR_DIVISOR));
    reg_clear32(dev_base(DEV_PINCONF) + IRDA_CONF_XCVR, IRDA_XCVR_ENABLE);
    deviceChangeLevel(d.device, IRDA_LEVEL_OFF);
    return 1;
}

s32 irda_setparms(u32 rate) {
    IrdaController& d = g_irda;
    u32 divisor = irda_divisor(rate);
    if (!divisor) {
        kprintf("%s Baud rate not supported\n", "irda_setparms");
        return -1;
    }
    if (rate == d.rate) return 0;
    for (;;) {
        irda_sleep_ms(2);
        lock_acquire(&d.tx_lock);
        if (!d.tx_data) break;
        lock_release(&d.tx_lock);
    }
    irda_set_divisor(divisor);
    lock_release(&d.tx_lock);
    d.rate = rate;
    return 0;
}

u32 irda_rate() {
    return g_irda.rate;
}

s32 irda_writeframe(const u8* data, u32 length) {
    IrdaController& d = g_irda;
    lock_acquire(&d.writer_lock);
    lock_acquire(&d.tx_lock);
    if (d.tx_data) kprintf("%s:tx_data != nil ?\n", "irda_writeframe");
    d.tx_data = data;
    d.tx_end = data + length;
    lock_release(&d.tx_lock);
    if (d.irq_sem) sem_signal_noyield(d.irq_sem);
    bool interrupted = false;
    for (;;) {
        u32 r = sem_wait(d.tx_done_sem);
        if (r == 0) break;
        if (r != ERR_INTERRUPTED) panic(__FILE__, __LINE__, "sem error?");
        interrupted = true;
    }
    lock_release(&d.writer_lock);
    if (interrupted) thr_interrupt(thr_current());
    return s32(length);
}

u32 irda_readframe(u8* buffer) {
    IrdaController& d = g_irda;
    if (d.count == 0 && d.rx_sem) {
        u32 r = sem_wait(d.rx_sem);
        if (r) return r;
    }
    if (s32(d.count) <= 0) return 0;
    u32 at = d.read_slot;
    lock_acquire(&d.slot_lock[at]);
    u32 n = d.slot_length[at];
    d.slot_length[at] = 0;
    for (u32 i = 0; i < n; i++)
        buffer[i] = d.slot[at][i];
    lock_release(&d.slot_lock[at]);
    d.read_slot = (at + 1) % IRDA_SLOTS;
    __atomic_fetch_sub(&d.count, 1, __ATOMIC_SEQ_CST);
    return n;
}

IrdaCounters irda_counters() {
    IrdaCounters c = g_irda.counters;
    c.queued = g_irda.count;
    return c;
}
