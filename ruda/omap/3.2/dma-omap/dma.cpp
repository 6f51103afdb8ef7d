// The system DMA controller's channels: allocation under one lock word, and the programming
// calls of a channel's owner.
#include "ruda/omap/3.2/dma-omap/dma.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/devregs.h"

namespace {
u16 free_mask;
bool initialised;
LockWord mask_lock;

u16 rd(u32 ch, u32 reg) {
    return reg_read16(dma_channel_reg(ch, reg));
}
void wr(u32 ch, u32 reg, u32 v) {
    reg_write16(dma_channel_reg(ch, reg), u16(v));
}
u32 size_shift(u32 ch) {
    return rd(ch, DMA_CSDP) & 3;
}

// The start address of a transfer whose indexes may run backwards through the buffer.
u32 start_address(u32 ch, u32 p, u32 ei_reg, u32 fi_reg) {
    s32 e = s16(rd(ch, ei_reg)), f = s16(rd(ch, fi_reg));
    if (e >= 0 && f >= 0) return p;
    s32 s = 1 << size_shift(ch), l = s + e;
    s32 cen = rd(ch, DMA_CEN), cfn = rd(ch, DMA_CFN);
    s32 m = (l - 1) * (cen - 1), h = s + m + f - 1;
    if (l - 1 >= 0 && h >= 0) return p;
    return u32(s32(l < 1 ? p - u32(m) : p) + (h < 0 ? h * (1 - cfn) : 0));
}

void set_pair(u32 ch, u32 low_reg, u32 address) {
    wr(ch, low_reg, address & 0xFFFF);
    wr(ch, low_reg + 2, address >> 16);
}
} // namespace

u32 dma_channel_reg(u32 ch, u32 reg) {
    return dev_base(DEV_ED800) + ch * 0x40 + reg;
}

void dma_init() {
    u32 gscr = dev_base(DEV_ED800) + DMA_GSCR;
    reg_write16(gscr, u16(reg_read16(gscr) | 8));
    if (!(reg_read16(gscr) & 8)) panic("ruda/omap/dma", 47, "wrong dma register mapping enabled");
    lock_acquire(&mask_lock);
    free_mask = 0xFFFF;
    initialised = true;
    lock_release(&mask_lock);
}

void dma_alloc_channel(u32* channel, s32* line) {
    if (!initialised) panic("ruda/omap/dma", 64, "DMA not initialized");
    lock_acquire(&mask_lock);
    for (u32 ch = 2; ch < 16; ch++) {
        if (!(free_mask & (1u << ch))) continue;
        free_mask = u16(free_mask & ~(1u << ch));
        lock_release(&mask_lock);
        *channel = ch;
        *line = s32(ch < 6 ? ch + 19 : ch + 79);
        return;
    }
    lock_release(&mask_lock);
    *channel = 0;
    *line = -1;
}

void dma_free_channel(u32 ch) {
    wr(ch, DMA_CCR, 0);
    wr(ch, DMA_CLNK_CTRL, 0);
    lock_acquire(&mask_lock);
    free_mask = u16(free_mask | 1u << ch);
    lock_release(&mask_lock);
}

void dma_configure(u32 ch, u16 ccr_bits, u32 data_type, u32 src_port, u32 src_burst, u32 src_pack,
                   u32 dst_port, u32 dst_burst, u32 dst_pack) {
    wr(ch, DMA_CSDP,
       data_type | src_port << 2 | src_pack << 6 | src_burst << 7 | dst_port << 9 | dst_pack << 13 |
           dst_burst << 14);
    wr(ch, DMA_CCR, ccr_bits | 0xF400);
    wr(ch, DMA_LCH_CTRL, 2);
    wr(ch, DMA_CICR, 0x23);
    wr(ch, DMA_CSEI, 1);
    wr(ch, DMA_CSFI, 1);
    wr(ch, DMA_CDEI, 1);
    wr(ch, DMA_CDFI, 1);
    wr(ch, DMA_CEN, 0);
    wr(ch, DMA_CFN, 0);
    wr(ch, 0x20, 0);
    wr(ch, 0x22, 0);
    wr(ch, 0x24, 0);
}

void dma_set_high_priority(u32 ch) {
    wr(ch, DMA_CCR, rd(ch, DMA_CCR) | DMA_CCR_HIGH_PRIORITY);
}

// The channel sees physical addresses: the buffer must be physically contiguous.
void dma_set_src(u32 ch, const void* buffer, u32) {
    u32 pa = vm_virt_to_phys(ptr_word(buffer));
    set_pair(ch, DMA_CSSA_L, start_address(ch, pa, DMA_CSEI, DMA_CSFI));
}
void dma_set_dst(u32 ch, void* buffer, u32) {
    u32 pa = vm_virt_to_phys(ptr_word(buffer));
    set_pair(ch, DMA_CDSA_L, start_address(ch, pa, DMA_CDEI, DMA_CDFI));
}
void dma_set_src_fixed(u32 ch, u32 pa) {
    set_pair(ch, DMA_CSSA_L, pa);
    wr(ch, DMA_CCR, rd(ch, DMA_CCR) & ~0x3000u);
}
void dma_set_dst_fixed(u32 ch, u32 pa) {
    set_pair(ch, DMA_CDSA_L, pa);
    wr(ch, DMA_CCR, rd(ch, DMA_CCR) & ~0xC000u);
}
void dma_set_counts(u32 ch, u32 frames, u32 elements) {
    wr(ch, DMA_CFN, frames);
    wr(ch, DMA_CEN, elements);
}
void dma_set_src_index(u32 ch, s32 e, s32 f) {
    u32 sh = size_shift(ch);
    wr(ch, DMA_CSEI, u32((e - 1) << sh) + 1);
    wr(ch, DMA_CSFI, u32((f - 1) << sh) + 1);
}
void dma_set_dst_index(u32 ch, s32 e, s32 f) {
    u32 sh = size_shift(ch);
    wr(ch, DMA_CDEI, u32((e - 1) << sh) + 1);
    wr(ch, DMA_CDFI, u32((f - 1) << sh) + 1);
}
void dma_start(u32 ch) {
    wr(ch, DMA_CCR, rd(ch, DMA_CCR) | DMA_CCR_ENABLE);
}
void dma_stop(u32 ch) {
    wr(ch, DMA_CCR, rd(ch, DMA_CCR) & ~u32(DMA_CCR_ENABLE));
}
u32 dma_status(u32 ch) {
    return rd(ch, DMA_CSR);
}

u32 dma_position(u32 ch) {
    u32 ccden = rd(ch, DMA_CCDEN);
    if (ccden) return ccden;
    bool src = ((rd(ch, DMA_CCR) >> 12) & 3) != 0;
    u32 start = rd(ch, src ? DMA_CSSA_L : DMA_CDSA_L), now = rd(ch, src ? DMA_CSAC : DMA_CDAC);
    s16 ei = s16(rd(ch, src ? DMA_CSEI : DMA_CDEI));
    s32 step = (1 << size_shift(ch)) + ei - 1;
    u32 distance = step < 0 ? (start - now) & 0xFFFF : (now - start) & 0xFFFF;
    return distance >> size_shift(ch);
}

bool dma_ready() {
    return initialised;
}

bool dma_is_reserved_channel(u32 ch) {
    return ch < 2;
}
