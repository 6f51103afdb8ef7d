// The uWire bus controller: start-up, per-device clock and edge settings, chip selects, word
// transfers that wait for the controller's interrupt at priority 23.
#include "ruda/omap/uwire/uwire.h"
#include "ruda/omap/uwire/uwire_regs.h"

#include "ruda/arm/regs.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kBaseClock = 6500000, kRxPolls = 131072, kPinReg = 9;
constexpr s32 kTransferPriority = 23;

bool g_started;
Semaphore* g_sem;
Device* g_device;
u16 g_saved_sr3;
DeviceDescriptor g_desc;

u32 reg(u32 off) {
    return dev_base(DEV_UWIRE) + off;
}
u16 rd(u32 off) {
    return reg_read16(reg(off));
}
void wr(u32 off, u16 v) {
    reg_write16(reg(off), v);
}

void wait_done() {
    do {
        sem_wait(g_sem);
        irq_ack(IRQ_UWIRE);
    } while (rd(UWIRE_CSR) & UWIRE_BUSY);
}

bool wait_rx() {
    for (u32 i = 0; i < kRxPolls; i++)
        if (rd(UWIRE_CSR) & UWIRE_READY) return true;
    return false;
}

// The running thread at the transfer priority until restored.
s32 raise_priority() {
    KernelThread* t = thr_current();
    if (!t) return -1;
    s32 was = t->priority;
    thr_set_priority(t, kTransferPriority);
    return was;
}
void restore_priority(s32 was) {
    if (was >= 0) thr_set_priority(thr_current(), was);
}

} // namespace

void uwire_init() {
    if (g_started) return;
    g_started = true;
    u32 pins = dev_base(DEV_PINCONF) + PINMUX_FIRST + 4 * kPinReg;
    reg_write32(pins, (reg_read32(pins) & ~(0x81000000u | 0x44000u)) | 0x80000000u | 0xAA000u);
    wr(UWIRE_SR3, u16((rd(UWIRE_SR3) & 0xF9) | 1));
    wr(UWIRE_SR4, 0);
    wr(UWIRE_SR5, 0);
    wr(UWIRE_SR5, 6);
    g_sem = sem_create();
    if (is_error_ptr(g_sem)) g_sem = nullptr;
    irq_set_edge(IRQ_UWIRE, IRQ_RISING);
    if (g_sem) irq_attach(g_sem, IRQ_UWIRE);
    g_desc = DeviceDescriptor{};
    g_desc.id = 0x8C;
    g_desc.name = ptr_word("MicroWire");
    g_desc.klass = 90;
    g_desc.suspend = fn_word(uwire_suspend);
    g_desc.resume = fn_word(uwire_resume);
    g_device = deviceRegister(&g_desc, 0, 100, deviceLookup(90));
}

u32 uwire_configure(const UwireConfig* c) {
    uwire_init();
    // The largest shift n with clock << n at most the base clock (none for a clock of 0 or one
    // above it), then whichever of base >> n and base >> (n + 1) lies nearer the wanted clock.
    u32 n = 0;
    while (n < 4 && c->clock_hz && (u64(c->clock_hz) << (n + 1)) <= kBaseClock)
        n++;
    u32 a = kBaseClock >> n, b = kBaseClock >> (n + 1);
    u32 da = a > c->clock_hz ? a - c->clock_hz : c->clock_hz - a;
    u32 db = b > c->clock_hz ? b - c->clock_hz : c->clock_hz - b;
    u32 shift = db < da ? n + 1 : n;
    u32 divider = shift ? (shift - 1) & 3 : 0;
    u32 field =
        (c->read_edge & 1) | (c->write_edge & 1) << 1 | (c->select_level & 1) << 2 | divider << 3;
    u32 cs = c->chip_select & 3, off = cs < 2 ? UWIRE_SR1 : UWIRE_SR2, at = (cs & 1) * 6;
    wr(off, u16((rd(off) & ~(0x3Fu << at)) | field << at));
    return 1;
}

u32 uwire_select(const UwireConfig* c, u32 on) {
    u16 v =
        u16((rd(UWIRE_CSR) & ~(0x3u << 10) & ~UWIRE_CS_CMD) | (c->chip_select & 3) << 10 | (on ? UWIRE_CS_CMD : 0));
    wr(UWIRE_CSR, v);
    return 1;
}

u32 uwire_write(const UwireConfig* c, u32 command, const u8* buffer, u32 length) {
    if (!g_sem) return 0;
    // The chip select's own completion is taken by the first word's wait (which waits on while
    // the controller is busy).
    if (c->select_each) uwire_select(c, 1);
    s32 was = raise_priority();
    u16 csr = u16((rd(UWIRE_CSR) & 0xF000) | (c->chip_select & 3) << 10 | (c->write_bits & 0x1F) << 5);
    bool two = c->data_width >= 9;
    u32 width = c->write_bits > c->data_width ? c->write_bits : c->data_width;
    if (width > 16) width = 16;
    u32 step = two ? 2 : 1, words = length / step, sent = 0;
    for (u32 i = 0; i < words; i++, sent++) {
        u32 word = two ? u32(buffer[2 * i]) | u32(buffer[2 * i + 1]) << 8 : buffer[i];
        wr(UWIRE_CSR, csr);
        sleep_ticks(130);
        wr(UWIRE_TDR, u16((word | command) << (16 - width)));
        wait_done();
    }
    restore_priority(was);
    if (c->select_each) uwire_select(c, 0);
    if (sent != words || words * step != length) {
        kprintf("uwire write failed\n");
        return 0;
    }
    return 1;
}

u32 uwire_read(const UwireConfig* c, u8* buffer, u32 length) {
    if (!g_sem) return 0;
    u16 base = u16((rd(UWIRE_CSR) & ~(0x1Fu | 0x3E0u | 0xC00u)) | (c->chip_select & 3) << 10 |
                   (c->read_bits & 0x1F));
    base &= u16(~UWIRE_START);
    if (c->select_each) {
        base |= UWIRE_CS_CMD;
        wr(UWIRE_CSR, base);
        wait_done();
    }
    bool two = c->read_bits >= 9;
    u32 step = two ? 2 : 1, ok = 1;
    for (u32 i = 0; i + step <= length; i += step) {
        wr(UWIRE_CSR, u16(base | UWIRE_START));
        wait_done();
        if (!wait_rx()) {
            ok = 0;
            break;
        }
        u16 word = rd(UWIRE_TDR);
        buffer[i] = u8(word);
        if (two) buffer[i + 1] = u8(word >> 8);
    }
    wr(UWIRE_CSR, base);
    if (c->select_each) wr(UWIRE_CSR, u16(base & ~UWIRE_CS_CMD));
    return ok;
}

u32 uwire_suspend(u32) {
    g_saved_sr3 = rd(UWIRE_SR3);
    wr(UWIRE_SR3, u16(g_saved_sr3 & ~1u));
    return 0;
}

u32 uwire_resume(u32) {
    wr(UWIRE_SR3, g_saved_sr3);
    return 0;
}
