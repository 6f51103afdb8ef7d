// Commands through the MMC controller, and blocks and runs of blocks by DMA through the bounce
// buffer. Every completion is a semaphore signal from the controller's or a DMA channel's
// interrupt line.
#include "ruda/omap/sd/sdhost.h"

#include <cstring>

#include "ruda/arm/regs.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kTipb = 3;
constexpr u32 kUncached = 3;

u16 rd(SdHost* h, u32 reg) {
    return reg_read16(h->base + reg);
}
void wr(SdHost* h, u32 reg, u32 v) {
    reg_write16(h->base + reg, u16(v));
}

void set_con(SdHost* h, u32 divider) {
    wr(h, MMC_CON, divider | (u32(h->bus4) << 15) | (rd(h, MMC_CON) & 0x7C00u));
}

// Before a command: a late interrupt or an expired timer of the last one leaves neither a
// count on the semaphore nor the line masked.
void arm_wait(Semaphore* s, u32 line) {
    sem_set_count(s, 0);
    irq_ack(line);
}

// Waits for a semaphore signalled by its interrupt line or, after ticks, by its timer (an
// interrupted wait is repeated); the line is acknowledged.
void timed_wait(Semaphore* s, KernelTimer* t, u64 ticks, u32 line) {
    if (t) timer_start(t, ticks);
    while (sem_wait(s)) {
    }
    if (t) timer_disarm_read(t);
    irq_ack(line);
}

// Waits at most 2 s for the controller's interrupt and takes the status (0 when the controller
// stayed silent), clearing it.
u16 wait_status(SdHost* h) {
    timed_wait(h->command_sem, h->command_timer, kSdCommandTicks, h->line);
    u16 stat = rd(h, MMC_STAT);
    wr(h, MMC_STAT, stat);
    return stat;
}

// The error of a command's or data phase's status; a status without any bit is the 2 s limit.
ErrorCode status_error(u16 stat) {
    if (stat & (MMC_ST_DTO | MMC_ST_CTO | MMC_ST_BUSY_TO)) return kSdTimeout;
    if (stat & (MMC_ST_DCRC | MMC_ST_CCRC)) return kSdCrc;
    if (!stat) return kSdTimeout;
    return 0;
}

void short_response(SdHost* h, u32 index, u8* r) {
    u16 hi = rd(h, MMC_RSP0 + 14), lo = rd(h, MMC_RSP0 + 12);
    r[0] = u8(index & 0x3F);
    r[1] = u8(hi >> 8);
    r[2] = u8(hi);
    r[3] = u8(lo >> 8);
    r[4] = u8(lo);
    r[5] = 0xFF;
}

ErrorCode command(SdHost* h, u32 index, u32 arg, u32 type, u8* response, bool long_response) {
    set_con(h, h->divider);
    wr(h, MMC_STAT, 0x7FFF);
    arm_wait(h->command_sem, h->line);
    wr(h, MMC_IE, 0x51E1);
    wr(h, MMC_ARGL, arg & 0xFFFF);
    wr(h, MMC_ARGH, arg >> 16);
    wr(h, MMC_CMD, index | type << 8);
    u16 stat = wait_status(h);
    wr(h, MMC_IE, 0);
    set_con(h, 0);
    if (ErrorCode e = status_error(stat)) return e;
    if (!response) return 0;
    if (long_response) {
        response[0] = u8(index & 0x3F);
        for (u32 i = 0; i < 8; i++) {
            u16 v = rd(h, MMC_RSP0 + 2 * (7 - i));
            response[1 + 2 * i] = u8(v >> 8);
            response[2 + 2 * i] = u8(v);
        }
        response[17] = 0xFF;
    } else {
        short_response(h, index, response);
    }
    return 0;
}

// The card's R1 status: an error that the card reports for the transfer.
ErrorCode card_status_error(SdHost* h) {
    u32 status = u32(rd(h, MMC_RSP0 + 14)) << 16 | rd(h, MMC_RSP0 + 12);
    if (!((status & 0xFFFF0000u & ~0x02060000u) || (status & 8))) return 0;
    if (status & (1u << 26)) return kSdWriteProtect;
    if (status & ((1u << 21) | (1u << 23))) return kSdCrc;
    return kSdStatusError;
}

ErrorCode make_channel(u32* channel, s32* line, Semaphore** sem, KernelTimer** timer) {
    dma_alloc_channel(channel, line);
    if (*line < 0) return kSdError;
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return ptr_word(s);
    *sem = s;
    KernelTimer* t = timer_create(s);
    if (is_error_ptr(t)) return ptr_word(t);
    *timer = t;
    irq_attach(s, u32(*line));
    irq_enable(u32(*line));
    return 0;
}

void drop_channel(u32 channel, s32* line, Semaphore** sem, KernelTimer** timer) {
    if (*line < 0) return;
    irq_disable(u32(*line));
    if (*timer) {
        timer_disarm_read(*timer);
        timer_destroy(*timer);
        *timer = nullptr;
    }
    if (*sem) {
        irq_detach(*sem, u32(*line));
        sem_destroy(*sem);
        *sem = nullptr;
    }
    dma_free_channel(channel);
    *line = -1;
}

// The channel's block (the blocks of a run back to back), waited for at most 1 s; a channel
// that did not finish is stopped so that it cannot write into the bounce buffer later.
ErrorCode dma_block(SdHost* h, u32 count, bool write) {
    u32 ch = write ? h->tx_channel : h->rx_channel;
    Semaphore* s = write ? h->tx_sem : h->rx_sem;
    u32 line = u32(write ? h->tx_line : h->rx_line);
    u32 bytes = count * h->block_size;
    dma_status(ch); // a status left from before
    arm_wait(s, line);
    dma_set_counts(ch, bytes / 32, 16);
    if (write)
        dma_set_src(ch, h->bounce, bytes);
    else
        dma_set_dst(ch, h->bounce, bytes);
    dma_start(ch);
    timed_wait(s, write ? h->tx_timer : h->rx_timer, kSdDmaTicks, line);
    if (dma_status(ch) & DMA_CSR_BLOCK) return 0;
    dma_stop(ch);
    return kSdTimeout;
}

// The card back in the transfer state after a run, whatever became of its data: CMD12 with
// its busy wait. Its answer tells of a run that went past the card's end.
ErrorCode stop_transmission(SdHost* h) {
    u8 r[6];
    ErrorCode e = command(h, 12, 0, 0x19, r, false);
    if (!e) e = card_status_error(h);
    return e;
}

// One block (CMD17, CMD24) or a run of them (CMD18, CMD25, ended by CMD12) through the bounce
// buffer, which holds the whole run.
ErrorCode blocks(SdHost* h, u32 address, u32 count, void* buffer, bool write) {
    if (!h->bounce || !h->block_size || !count || count > kSdHostRunBlocks ||
        u64(count) * h->block_size > h->bounce_size)
        return kSdError;
    u32 bytes = count * h->block_size;
    bool run = count > 1;
    wr(h, MMC_BLEN, h->block_size - 1);
    wr(h, MMC_NBLK, count - 1);
    wr(h, MMC_STAT, 0x7FFF);
    arm_wait(h->command_sem, h->line);
    wr(h, MMC_IE, 0x51E9);
    wr(h, MMC_ARGL, address & 0xFFFF);
    wr(h, MMC_ARGH, address >> 16);
    wr(h, MMC_BUF, write ? 0x008F : 0x8F00);
    if (write) memcpy(h->bounce, buffer, bytes);
    set_con(h, h->divider);
    wr(h, MMC_CMD, write ? (run ? 0x3119 : 0x3118) : (run ? 0xB112 : 0xB111));
    ErrorCode e = status_error(wait_status(h));
    if (!e) e = card_status_error(h);
    if (!e) {
        e = dma_block(h, count, write);
        if (!e) {
            u16 stat = wait_status(h); // the data phase's end
            e = status_error(stat);
            if (!e && !(stat & MMC_ST_BRS)) e = kSdTimeout;
        }
    }
    wr(h, MMC_IE, 0);
    wr(h, MMC_BUF, 0);
    if (run) wr(h, MMC_NBLK, 0);
    if (run) { // also after a failed command: the card may have taken it
        ErrorCode stop = stop_transmission(h);
        if (!e) e = stop;
    }
    if (!e && !write) memcpy(buffer, h->bounce, bytes);
    set_con(h, 0);
    return e;
}

// The bounce buffer's pages go back to the page map with its mapping.
void free_bounce(SdHost* h) {
    if (h->bounce) vmem_free(ptr_word(h->bounce), word_ptr<AddressSpace>(sd_dma_group()->space));
    h->bounce = nullptr;
    h->bounce_size = 0;
}

} // namespace

u32 sdhost_setclock(SdHost* h, u32 hz) {
    u32 clock, divider;
    if (hz >= 24000000) {
        clock = 24000000;
        divider = 2;
    } else if (hz >= 16000000) {
        clock = 16000000;
        divider = 3;
    } else if (hz >= 400000) {
        clock = 400000;
        divider = 120;
    } else {
        return 0;
    }
    h->divider = u16(divider);
    wr(h, MMC_CTO, 72);
    wr(h, MMC_DTO, clock >> 10);
    wr(h, MMC_SDIO, rd(h, MMC_SDIO) | 0x20);
    wr(h, MMC_CON, divider | u32(h->bus4) << 15 | 0x800);
    return clock;
}

ErrorCode sdhost_init(SdHost* h, u32 registers, u32 line) {
    u32 pin17 = dev_base(DEV_PINCONF) + 17 * 4;
    reg_write32(pin17, reg_read32(pin17) | 4); // the MMC clock
    h->base = registers;
    h->line = line;
    h->ready = 0;
    h->count = 16;
    h->rx_line = h->tx_line = -1;
    wr(h, MMC_CON, 0x800);
    sleep_ticks(ticks_from_ms(100));
    wr(h, MMC_IE, 0);
    wr(h, MMC_SDIO, 0xFE40);
    wr(h, MMC_STAT, 0x7FFF);
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return ptr_word(s);
    h->command_sem = s;
    KernelTimer* t = timer_create(s);
    if (is_error_ptr(t)) return ptr_word(t);
    h->command_timer = t;
    irq_attach(s, line);
    irq_enable(line);
    sdhost_setclock(h, 400000);
    wr(h, MMC_IE, 0x41E1);
    wr(h, MMC_ARGL, 0);
    wr(h, MMC_ARGH, 0);
    wr(h, MMC_CMD, 0x80); // initialisation clocks
    sleep_ticks(ticks_from_ms(100));
    wait_status(h);
    wr(h, MMC_CMD, 0);
    wait_status(h);
    wr(h, MMC_IE, 0);
    set_con(h, 0);
    u32 data = devreg_ranges[DEV_7800].phys + MMC_DATA;
    if (ErrorCode e = make_channel(&h->rx_channel, &h->rx_line, &h->rx_sem, &h->rx_timer)) return e;
    dma_configure(h->rx_channel, u16(MMC_DMA_RX_REQUEST | DMA_CCR_FRAME_SYNC), DMA_DATA_16, kTipb,
                  0, 0, 0, 0, 0);
    dma_set_src_fixed(h->rx_channel, data);
    if (ErrorCode e = make_channel(&h->tx_channel, &h->tx_line, &h->tx_sem, &h->tx_timer)) return e;
    dma_configure(h->tx_channel, u16(MMC_DMA_TX_REQUEST | DMA_CCR_FRAME_SYNC), DMA_DATA_16, 0, 0, 0,
                  kTipb, 0, 0);
    dma_set_dst_fixed(h->tx_channel, data);
    h->ready = 1;
    h->count = 0;
    return 0;
}

void sdhost_release(SdHost* h) {
    h->ready = 0;
    h->count = 16;
    if (!h->base) return;
    wr(h, MMC_IE, 0);
    if (h->command_timer) {
        timer_disarm_read(h->command_timer);
        timer_destroy(h->command_timer);
        h->command_timer = nullptr;
    }
    if (h->command_sem) {
        irq_disable(h->line);
        irq_detach(h->command_sem, h->line);
        sem_destroy(h->command_sem);
        h->command_sem = nullptr;
    }
    wr(h, MMC_CON, 0);
    drop_channel(h->rx_channel, &h->rx_line, &h->rx_sem, &h->rx_timer);
    drop_channel(h->tx_channel, &h->tx_line, &h->tx_sem, &h->tx_timer);
    free_bounce(h);
    h->block_size = 0;
}

ErrorCode sdhost_cmd_noresp(SdHost* h, u32 index, u32 arg) {
    return command(h, index, arg, 0x00, nullptr, false);
}
ErrorCode sdhost_cmd(SdHost* h, u32 index, u32 arg, u8* r) {
    return command(h, index, arg, 0x11, r, false);
}
ErrorCode sdhost_cmd_busy(SdHost* h, u32 index, u32 arg, u8* r) {
    return command(h, index, arg, 0x19, r, false);
}
ErrorCode sdhost_cmd_r3(SdHost* h, u32 index, u32 arg, u8* r) {
    return command(h, index, arg, 0x13, r, false);
}
ErrorCode sdhost_cmd_r6(SdHost* h, u32 index, u32 arg, u8* r) {
    return command(h, index, arg, 0x16, r, false);
}
ErrorCode sdhost_cmd_long(SdHost* h, u32 index, u32 arg, u8* r) {
    return command(h, index, arg, 0x12, r, true);
}

ErrorCode sdhost_cmd_read(SdHost* h, u32 index, u32 count, u8* buffer) {
    wr(h, MMC_BLEN, count - 1);
    wr(h, MMC_NBLK, 0);
    wr(h, MMC_BUF, 0);
    if (ErrorCode e = command(h, index, 0, 0xB9, nullptr, false)) return e;
    if (ErrorCode e = card_status_error(h)) return e;
    for (u32 i = 0; i < count; i += 2) {
        u32 polls = 0;
        while (!(rd(h, MMC_STAT) & MMC_ST_AF)) {
            if (++polls > 1000) return kSdTimeout;
            sleep_ticks(650);
        }
        u16 v = rd(h, MMC_DATA);
        wr(h, MMC_STAT, 0x400);
        buffer[i] = u8(v);
        if (i + 1 < count) buffer[i + 1] = u8(v >> 8);
    }
    return 0;
}

namespace {

// A bounce buffer of at least bytes (rounded up to whole pages); a smaller one is freed first.
ErrorCode bounce_at_least(SdHost* h, u32 bytes) {
    if (h->bounce && h->bounce_size < bytes) free_bounce(h);
    if (h->bounce) return 0;
    u32 n = (bytes + 4095) & ~4095u;
    ThreadGroup* g = sd_dma_group();
    if (is_error_ptr(g)) return ptr_word(g);
    u32 pa = vm_allocphys(n);
    if (is_error(pa)) return pa;
    u32 va = vmem_map_physical_in(pa, n, word_ptr<AddressSpace>(g->space), kUncached);
    if (is_error(va)) {
        vm_freephys(pa, n);
        return va;
    }
    h->bounce = word_ptr<u8>(va);
    h->bounce_size = n;
    return 0;
}

} // namespace

ErrorCode sdhost_dmabuf(SdHost* h, s32 size) {
    if (size < 0) return kSdError;
    if (ErrorCode e = bounce_at_least(h, u32(size))) return e;
    wr(h, MMC_NBLK, 0);
    h->block_size = u32(size);
    return 0;
}

ErrorCode sdhost_dmabuf_run(SdHost* h, u32 count) {
    if (!h->block_size || !count || count > kSdHostRunBlocks) return kSdError;
    return bounce_at_least(h, count * h->block_size);
}

u32 sdhost_run_limit(const SdHost* h) {
    if (!h->bounce || !h->block_size) return 0;
    u32 n = h->bounce_size / h->block_size;
    return n < kSdHostRunBlocks ? n : kSdHostRunBlocks;
}

ErrorCode sdhost_read_blocks(SdHost* h, u32 address, void* buffer) {
    return blocks(h, address, 1, buffer, false);
}

ErrorCode sdhost_write_blocks(SdHost* h, u32 address, const void* buffer) {
    return blocks(h, address, 1, const_cast<void*>(buffer), true);
}

ErrorCode sdhost_read_run(SdHost* h, u32 address, u32 count, void* buffer) {
    return blocks(h, address, count, buffer, false);
}

ErrorCode sdhost_write_run(SdHost* h, u32 address, u32 count, const void* buffer) {
    return blocks(h, address, count, const_cast<void*>(buffer), true);
}
